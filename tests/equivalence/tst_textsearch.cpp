// The text search answered from memory gives exactly the rows of the plain query: the same rows
// in the same order with the same values, for many texts (quotes, wildcards, letter case,
// characters beyond ASCII, texts found nowhere), also when a search narrows the rows of the
// search for a shorter text; the rows kept on disk and mapped back give them too.
#include "TestCatalogue.h"
#include "common/ScriptedToolkit.h"

#include "catalogue/generator/CatalogueGenerator.h"
#include "finder/FinderQueries.h"
#include "finder/KeptIndex.h"
#include "finder/TextSearchIndex.h"
#include "finder/qsg.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// Parts whose order rests on ties (equal type and description) and on folding letter case,
// with fields the search must treat as the query does: Null, empty, and characters whose case
// folding is ASCII (the Kelvin sign and the long s) or longer than one character.
const char* const kTieFixture = R"SQL(
INSERT INTO ObPartsCat (ItemBase, ProdType, Cat, Sort) VALUES
    ('A', 1, -1, 1), ('B', 2, -1, 2), ('C', 3, 0, 3), ('D', 99, -1, 4), ('E', 2, 1, 5);
INSERT INTO ObParts (Item, ItemBase, Description, P_Sell, Sq, BoxStock, ProdGrp) VALUES
    ('T-9', 'B', 'Isolator 4-20mA', 10, -1, 1, 1),
    ('T-1', 'B', 'isolator 4-20MA', 10, -1, 1, 1),
    ('T-5', 'A', 'Isolator 4-20mA', 10, -1, 1, 1),
    ('T-3', 'B', 'Isolator 4-20mA', 10, -1, 1, 1),
    ('T-2', 'E', 'ISOLATOR 4-20mA', 10, -1, 1, 1),
    ('K-1', 'A', 'Range 0-500 K (Kelvin sign)', 10, -1, 1, 1),
    ('S-1', 'A', 'Maſs flow, Straße, İzmir', 10, -1, 1, 1),
    ('Q-1''', 'B', 'Cable 6'' long, 50% off_cut [set] *star* ?mark?', 10, -1, 1, 1),
    ('U-1', 'B', 'Ω ±10V µA °C ½ ® 𝄞 clef', 10, -1, 1, 1),
    ('N-1', 'B', NULL, 10, -1, 1, 1),
    (NULL, 'B', 'Part without a number', 10, -1, 1, 1),
    ('E-1', 'B', '', 10, -1, 1, 1),
    ('X-1', 'C', 'Isolator not in the catalogue', 10, -1, 1, 1),
    ('X-2', 'D', 'Isolator discontinued', 10, -1, 1, 1),
    ('X-3', 'A', 'Isolator not searchable', 10, 0, 1, 1),
    ('X-4', 'Z', 'Isolator without a category', 10, -1, 1, 1);
)SQL";

// Texts that a user might type, and texts made to trip up a search of its own.
const char* const kFixedTexts[] = {
    "Isolator", "isOLATOR", "4-20", "mA",    "T-",   "k",    "K",         "s",
    "ss",       "SS",       "ß",    "ſ",     "i",    "İ",    "izm",       "6'",
    "'",        "''",       "%",    "50%",   "_",    "off_", "*",         "*star*",
    "?",        "?mark?",   "[",    "[set]", "Ω",    "ω",    "µa",        "μA",
    "°c",       "½",        "®",    "𝄞",     "clef", "Part", "without a", "nothing at all",
    "  ",       "-",        "Q-1'", "n-1",   "e-1"};

QStringList Rows(catalogue::Recordset& rs) {
    QStringList rows;
    if (rs.RowCount() == 0)
        return rows;
    for (rs.MoveFirst(); !rs.EOF_(); rs.MoveNext()) {
        QStringList fields;
        for (const QString& column : rs.ColumnNames()) {
            const catalogue::Variant& v = rs.Fields(column);
            fields << QString::number(static_cast<int>(v.kind())) +
                          (v.IsNull() ? QStringLiteral("<null>") : v.ToText());
        }
        rows << fields.join(u'|');
    }
    return rows;
}

// Texts taken from the catalogue's own words: parts of part numbers and descriptions, with
// their letter case changed here and there.
QStringList SampledTexts(catalogue::Database& db, int count, uint64_t seed) {
    auto rs =
        db.OpenRecordset(QStringLiteral("SELECT ObParts.Item, ObParts.Description FROM ObParts;"));
    QStringList words;
    if (rs->RowCount() > 0) {
        for (rs->MoveFirst(); !rs->EOF_(); rs->MoveNext()) {
            for (const char* column : {"Item", "Description"}) {
                const catalogue::Variant& v = rs->Fields(QString::fromLatin1(column));
                if (!v.IsNull() && !v.ToText().isEmpty())
                    words << v.ToText();
            }
        }
    }
    catalogue::SplitMix64 rng(seed);
    QStringList texts;
    const QString odd = QStringLiteral("'\"%_*?[]#!-,.µ°Ω±ßſK ");
    while (texts.size() < count && !words.isEmpty()) {
        const QString& word = words.at(static_cast<int>(rng.Between(0, words.size() - 1)));
        const int length = static_cast<int>(rng.Between(2, 8));
        const int from = static_cast<int>(rng.Between(0, std::max<qsizetype>(0, word.size() - 1)));
        QString text = word.mid(from, length);
        for (QChar& c : text) {
            if (rng.Percent(30))
                c = rng.Percent(50) ? c.toUpper() : c.toLower();
        }
        if (rng.Percent(15))
            text.insert(static_cast<int>(rng.Between(0, text.size())),
                        odd.at(static_cast<int>(rng.Between(0, odd.size() - 1))));
        texts << text;
    }
    return texts;
}

}  // namespace

class TestTextSearch final : public QObject {
    Q_OBJECT

private:
    // The rows as read, and as kept on disk and mapped back, against the query.
    void Compare(const QString& folder, const QStringList& texts) {
        const auto db = OpenCatalogueDatabase(folder);
        const QString sql = finder::TextSearchSql();
        const auto built = std::make_shared<const finder::TextSearchIndex>(*db, sql);
        Compare(*db, built, texts);
        QTemporaryDir cache;
        QVERIFY(cache.isValid());
        QCOMPARE(finder::kept::Keep(cache.path(), *db, *built), QString());
        const auto kept = finder::kept::Load(cache.path(), *db, sql);
        QVERIFY(kept);
        QCOMPARE(kept->RowCount(), built->RowCount());
        Compare(*db, kept, texts);
    }

    void Compare(catalogue::Database& database,
                 const std::shared_ptr<const finder::TextSearchIndex>& index,
                 const QStringList& texts) {
        catalogue::Database* const db = &database;
        const QString sql = index->Sql();
        int nonEmpty = 0;
        int narrowedCount = 0;
        // Scanned a slice at a time, as the window scans, in slices of several sizes; slices
        // split in two halves scanned at once (every slice of two rows or more, a small slice
        // split at odd places, the whole index split once), or not split.
        struct Pass {
            uint32_t slice, split;
        };
        const Pass passes[] = {{1, finder::TextSearch::kSplitRows},
                               {7, 2},
                               {100000, 2},
                               {64, 3},
                               {100000, finder::TextSearch::kSplitRows}};
        size_t pass = 0;
        for (const QString& text : texts) {
            auto plain = db->OpenRecordset(sql, catalogue::dbOpenDynaset, {text, text});
            const QStringList expected = Rows(*plain);
            const auto [slice, split] = passes[pass++ % std::size(passes)];
            finder::TextSearch search(index, text);
            while (!search.Continue(slice, split)) {
            }
            const QStringList found = Rows(*search.ToRecordset());
            QVERIFY2(found == expected,
                     qPrintable(QStringLiteral("text \"%1\": %2 rows in memory, %3 from the query")
                                    .arg(text)
                                    .arg(found.size())
                                    .arg(expected.size())));
            nonEmpty += expected.isEmpty() ? 0 : 1;
            // Typed on from a shorter text (a letter more at the end, or at the start): only
            // the shorter text's rows are scanned, with the same result.
            const QString shorter =
                texts.indexOf(text) % 2 == 0 ? text.chopped(text.isEmpty() ? 0 : 1) : text.mid(1);
            finder::TextSearch wider(index, shorter);
            while (!wider.Continue(slice, split)) {
            }
            finder::TextSearch narrowed(index, text, &wider);
            narrowedCount += narrowed.Narrowed() ? 1 : 0;
            while (!narrowed.Continue(slice, split)) {
            }
            QVERIFY2(
                Rows(*narrowed.ToRecordset()) == expected,
                qPrintable(QStringLiteral("text \"%1\" narrowed from \"%2\"").arg(text, shorter)));
        }
        QVERIFY2(narrowedCount * 10 >= texts.size() * 9,
                 qPrintable(QString::number(narrowedCount)));
        // The texts must exercise the search, not only miss.
        QVERIFY2(nonEmpty * 3 >= texts.size(), qPrintable(QString::number(nonEmpty)));
    }

private slots:
    void tiesCaseAndOddCharacters() {
        // A description with more characters beyond ASCII than the folded copy has bytes for.
        QString many;
        for (char16_t c = 0x0410; c < 0x0450; ++c)
            many += QChar(c);
        for (char16_t c = 0x4E00; c < 0x4E00 + 150; ++c)
            many += QChar(c);
        const QString folder = MakeCatalogueFolder(
            QString::fromUtf8(kTieFixture) +
            QStringLiteral("INSERT INTO ObParts (Item, ItemBase, Description, P_Sell, Sq, "
                           "BoxStock, ProdGrp) VALUES ('W-1', 'A', '%1', 10, -1, 1, 1);")
                .arg(many));
        QStringList texts;
        for (const char* text : kFixedTexts)
            texts << QString::fromUtf8(text);
        for (const int at : {0, 10, 40, 63, 64, 120, 200})
            texts << many.mid(at, 2) << many.mid(at, 3).toLower() << many.mid(at, 1) + u'a';
        const auto db = OpenCatalogueDatabase(folder);
        texts << SampledTexts(*db, 300, 5);
        Compare(folder, texts);
    }

    void generatedCatalogue() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        catalogue::GenerateDataFolder(dir.path(), 3000, 11, false);
        const auto db = OpenCatalogueDatabase(dir.path());
        QStringList texts = SampledTexts(*db, 400, 23);
        for (const char* text : kFixedTexts)
            texts << QString::fromUtf8(text);
        Compare(dir.path(), texts);
    }

    // The finder searches the rows of the catalogue open now, read in the background or on
    // its own thread; a search typed before the background read ends waits for it.
    void finderSearchesTheOpenCatalogue() {
        const ScriptedToolkit toolkit;
        const QString first = MakeCatalogueFolder(QString::fromUtf8(kTieFixture));
        const QString second = MakeCatalogueFolder(QStringLiteral(
            "INSERT INTO ObPartsCat (ItemBase, ProdType, Cat, Sort) VALUES ('A', 1, -1, 1);"
            "INSERT INTO ObParts (Item, ItemBase, Description, P_Sell, Sq, BoxStock, ProdGrp) "
            "VALUES ('Z-1', 'A', 'Isolator', 1, -1, 1, 1);"));
        finder::qsg form;
        auto search = [&](const QString& text) {
            form.Filter.Text = text;
            form.RunTextSearch();
            return form.List1.AllItems();
        };
        OpenTestCatalogue(first);
        form.PrepareTextSearch();
        const QStringList typedEarly = search(QStringLiteral("isolator"));
        if (form.TextSearchReading()) {
            QVERIFY(typedEarly.isEmpty());
            QVERIFY(form.SearchPending);
            QVERIFY(form.Timer1.Enabled);
        }
        form.WaitForTextSearchRows();
        form.Timer1_Timer();
        QVERIFY(!form.SearchPending);
        QCOMPARE(form.List1.ListCount(), 5);
        QVERIFY(form.List1.List(0).startsWith(QStringLiteral("T-5\t")));
        QCOMPARE(search(QStringLiteral("Z-1")), QStringList());
        QCOMPARE(form.ReportStatus.Caption, QStringLiteral("No products match \"Z-1\""));

        OpenTestCatalogue(second);
        QCOMPARE(search(QStringLiteral("Z-1")).size(), 1);
        QCOMPARE(search(QStringLiteral("isolator")).size(), 1);
        form.PrepareTextSearch();
        form.WaitForTextSearchRows();
        QCOMPARE(search(QStringLiteral("isolator")).size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestTextSearch)
#include "tst_textsearch.moc"
