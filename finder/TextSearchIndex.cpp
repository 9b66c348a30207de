#include "finder/TextSearchIndex.h"

#include <QChar>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace finder {

namespace {

int ColumnOf(const QStringList& columns, const QString& name) {
    for (int i = 0; i < columns.size(); ++i)
        if (columns.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    throw std::invalid_argument("the search query lacks a column");
}

bool IsAscii(const QString& text) {
    for (const QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

// One byte per UTF-16 unit: the unit's case folding when that is ASCII, else 0x80. An ASCII
// text is found in the field, letter case ignored, exactly where its lower-case bytes stand in
// this (the case-insensitive comparison folds each character and compares the foldings).
void AppendFolded(QByteArray& out, const catalogue::Variant& field) {
    if (field.kind() == catalogue::Variant::Kind::Text) {
        const QString text = field.ToText();
        for (const QChar c : text) {
            const char16_t unit = c.unicode();
            if (QChar::isSurrogate(unit)) {
                out.append(static_cast<char>(0x80));
                continue;
            }
            const char32_t folded = QChar::toCaseFolded(static_cast<char32_t>(unit));
            out.append(folded < 0x80 ? static_cast<char>(folded) : static_cast<char>(0x80));
        }
    } else if (!field.IsNull()) {
        throw std::invalid_argument("a searched field is not text");
    }
    out.append(static_cast<char>(0x80));
}

bool Contains(const catalogue::Variant& field, const QString& text) {
    return field.kind() == catalogue::Variant::Kind::Text &&
           field.ToText().contains(text, Qt::CaseInsensitive);
}

}  // namespace

QString TextSearchSql() {
    return QStringLiteral(
        "SELECT ObParts.Item, ObParts.Description AS PartDes, ObPartsCat.ProdType as PT "
        "FROM ObParts INNER JOIN ObPartsCat ON ObParts.ItemBase = ObPartsCat.ItemBase "
        "Where (ObParts.Sq = True And ObPartsCat.ProdType <> 99 And ObPartsCat.Cat = True)"
        "AND (ObParts.Item Like '*' & ? & '*' OR ObParts.Description Like '*' & ? & '*') "
        "ORDER BY ObPartsCat.ProdType, ObParts.Description;");
}

TextSearchIndex::TextSearchIndex(const std::shared_ptr<catalogue::Database>& database,
                                 const QString& sql)
    : database_(database), sql_(sql) {
    const auto rs = database->OpenRecordset(sql, catalogue::dbOpenDynaset, {QString(), QString()});
    columns_ = rs->ColumnNames();
    item_ = ColumnOf(columns_, QStringLiteral("Item"));
    description_ = ColumnOf(columns_, QStringLiteral("PartDes"));
    const long count = rs->RowCount();
    const size_t width = static_cast<size_t>(columns_.size());
    std::vector<catalogue::Variant> fields;
    fields.reserve(static_cast<size_t>(count) * width);
    rowStart_.reserve(static_cast<size_t>(count) + 1);
    if (count > 0)
        rs->MoveFirst();
    for (long r = 0; r < count; ++r, rs->MoveNext()) {
        for (const QString& column : columns_)
            fields.push_back(rs->Fields(column));
        const catalogue::Variant* row = fields.data() + static_cast<size_t>(r) * width;
        rowStart_.push_back(folded_.size());
        AppendFolded(folded_, row[item_]);
        AppendFolded(folded_, row[description_]);
    }
    rowStart_.push_back(folded_.size());
    rowCount_ = static_cast<size_t>(count);
    fields_ = std::make_shared<const std::vector<catalogue::Variant>>(std::move(fields));
}

bool TextSearchIndex::Serves(const std::shared_ptr<catalogue::Database>& database,
                             const QString& sql) const {
    return database && database_.lock() == database && sql == sql_;
}

std::unique_ptr<catalogue::Recordset> TextSearchIndex::Search(const QString& text) const {
    // The value travels to the query as UTF-8, so that is the text it looks for.
    const QString part = QString::fromUtf8(text.toUtf8());
    std::vector<uint32_t> found;
    if (IsAscii(part)) {
        const QByteArray needle = part.toLatin1().toLower();
        const char* const begin = folded_.constData();
        const char* const end = begin + folded_.size();
        const char* p = begin;
        while (p < end) {
            const void* hit = needle.isEmpty()
                                  ? p
                                  : memmem(p, static_cast<size_t>(end - p), needle.constData(),
                                           static_cast<size_t>(needle.size()));
            if (hit == nullptr)
                break;
            const qsizetype at = static_cast<const char*>(hit) - begin;
            const auto next = std::upper_bound(rowStart_.begin(), rowStart_.end(), at);
            found.push_back(static_cast<uint32_t>(next - rowStart_.begin()) - 1);
            p = begin + *next;
        }
    } else {
        // Each character of the text matches a character with the same case folding, so the
        // longest run of characters that fold to ASCII stands in the folded copy wherever the
        // text matches: only rows holding it are tested in full.
        QByteArray run, longest;
        for (const QChar c : part) {
            const char32_t folded =
                c.isSurrogate() ? 0x80 : QChar::toCaseFolded(char32_t(c.unicode()));
            if (folded < 0x80) {
                run.append(static_cast<char>(folded));
            } else {
                if (run.size() > longest.size())
                    longest = run;
                run.clear();
            }
        }
        if (run.size() > longest.size())
            longest = run;
        const size_t width = static_cast<size_t>(columns_.size());
        auto test = [&](size_t r) {
            const catalogue::Variant* row = fields_->data() + r * width;
            if (Contains(row[item_], part) || Contains(row[description_], part))
                found.push_back(static_cast<uint32_t>(r));
        };
        if (longest.size() >= 2) {
            const char* const begin = folded_.constData();
            const char* const end = begin + folded_.size();
            for (const char* p = begin; p < end;) {
                const void* hit = memmem(p, static_cast<size_t>(end - p), longest.constData(),
                                         static_cast<size_t>(longest.size()));
                if (hit == nullptr)
                    break;
                const qsizetype at = static_cast<const char*>(hit) - begin;
                const auto next = std::upper_bound(rowStart_.begin(), rowStart_.end(), at);
                test(static_cast<size_t>(next - rowStart_.begin()) - 1);
                p = begin + *next;
            }
        } else {
            for (size_t r = 0; r < rowCount_; ++r)
                test(r);
        }
    }
    return std::make_unique<catalogue::Recordset>(columns_, fields_, std::move(found));
}

}  // namespace finder
