/*
 * Feeds one fuzz input to the find-criteria parser, the row matcher and the term comparer, then to
 * the dialect translator and Like matching. The input splits at its first 0x01 byte into criteria
 * text and a second text. That second text becomes a row value, part of a query and a Like
 * subject. Engine errors from parsing and matching are expected and are swallowed, while anything
 * else reaches the fuzzer.
 */
#include "FuzzHarness.h"

#include "catalogue/EngineError.h"
#include "catalogue/FindCriteria.h"
#include "catalogue/JetDialect.h"
#include "catalogue/Variant.h"

#include <QString>
#include <QStringList>

namespace fuzz {

void RunCriteria(const uint8_t* data, size_t size) {
    const QString all =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // Only the first 0x01 splits the input; later ones stay inside other, and with no 0x01 at all
    // other is empty.
    const qsizetype cut = all.indexOf(QChar(1));
    const QString text = cut < 0 ? all : all.left(cut);
    const QString other = cut < 0 ? QString() : all.mid(cut + 1);

    // A wizard row as the find criteria see it.
    const QStringList names{"SWRec", "Switch", "Typ", "SWCode", "Grp", "SWValue", "Ns"};
    // The values line up with names by index, so the input's second text is what an SWCode column
    // reads.
    const std::vector<catalogue::Variant> values{
        catalogue::Variant::Int32(12),      catalogue::Variant::Int16(3),
        catalogue::Variant::Text("ZZZ"),    catalogue::Variant::Text(other),
        catalogue::Variant::Null(),         catalogue::Variant::Double(-65.5),
        catalogue::Variant::Currency(12500)};
    try {
        const catalogue::FindCriteria criteria = catalogue::ParseFindCriteria(text);
        // Column names match case-insensitively; an unknown name yields nullptr.
        criteria.Matches([&](const QString& column) -> const catalogue::Variant* {
            for (qsizetype i = 0; i < names.size(); ++i) {
                if (names[i].compare(column, Qt::CaseInsensitive) == 0)
                    return &values[static_cast<size_t>(i)];
            }
            return nullptr;
        });
        // Every term is compared against every value type, Null and Currency included, whether or
        // not the term's column names that value.
        for (const catalogue::Comparison& term : criteria.terms) {
            for (const catalogue::Variant& value : values)
                catalogue::CompareTerm(term, value);
        }
    } catch (const catalogue::EngineError&) {
        // 3077 for criteria it cannot read, 3070 for an unknown column.
    }

    // Translation runs outside the try, so any exception it throws reaches the fuzzer.
    catalogue::TranslateJetSql(text);
    // The second text is spliced inside a quoted Like literal, so any quotes and wildcards in it
    // reach the translator there.
    catalogue::TranslateJetSql(QStringLiteral("SELECT * FROM ObParts WHERE Item Like '") + other +
                               QStringLiteral("' ORDER BY Item;"));
    // Like patterns come from the program's own queries: short ones.
    catalogue::JetLike(other, text.left(64));
}

}  // namespace fuzz
