// The text search answered from memory gives exactly the rows of the plain query: the same rows
// in the same order with the same values, for many texts (quotes, wildcards, letter case,
// characters beyond ASCII, texts found nowhere), also when a search narrows the rows of the
// search for a shorter text, and when the rows are found from the rows' words; the rows kept on
// disk and mapped back give them too. A single
// search's rows read unsorted and sorted here are the query's, line for line.
#include "TestCatalogue.h"
#include "common/ScriptedToolkit.h"

#include "catalogue/generator/CatalogueGenerator.h"
#include "finder/FinderQueries.h"
#include "finder/KeptIndex.h"
#include "finder/SingleSearch.h"
#include "finder/TextSearchIndex.h"
#include "finder/TextSearchWords.h"
#include "finder/qsg.h"
#include "startup/modsqg.h"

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
        int fromWordsCount = 0;
        const finder::TextSearchWords words(index);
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
            // Found from the words (ahead of the narrowed rows), or scanned when it holds a
            // space.
            finder::TextSearch fromWords(index, text, &wider, &words);
            fromWordsCount += fromWords.FromWords() ? 1 : 0;
            while (!fromWords.Continue(slice, split)) {
            }
            QVERIFY2(Rows(*fromWords.ToRecordset()) == expected,
                     qPrintable(QStringLiteral("text \"%1\" from the words").arg(text)));
        }
        QVERIFY2(fromWordsCount * 2 >= texts.size(), qPrintable(QString::number(fromWordsCount)));
        QVERIFY2(narrowedCount * 10 >= texts.size() * 9,
                 qPrintable(QString::number(narrowedCount)));
        // The texts must exercise the search, not only miss.
        QVERIFY2(nonEmpty * 3 >= texts.size(), qPrintable(QString::number(nonEmpty)));
    }

    // The lines of a single search's rows against the query's rows made into lines, as bytes.
    // Each text must be served by the single search, not left to the query.
    void CompareSingle(catalogue::Database& db, const QStringList& texts) {
        for (const QString& text : texts) {
            auto plain =
                db.OpenRecordset(finder::TextSearchSql(), catalogue::dbOpenDynaset, {text, text});
            QByteArrayList expected;
            if (plain->RowCount() > 0) {
                for (plain->MoveFirst(); !plain->EOF_(); plain->MoveNext()) {
                    auto field = [&](const char* name) {
                        return modsqg::FieldToText(plain->Fields(QString::fromLatin1(name)));
                    };
                    expected << finder::ProductLine(field("Item"), field("PartDes"), field("PT"))
                                    .toUtf8();
                }
            }
            const auto rows = finder::SingleSearchRows::Read(db, text);
            QVERIFY2(rows, qPrintable(QStringLiteral("text \"%1\" left to the query").arg(text)));
            QByteArrayList found;
            for (size_t i = 0; i < rows->Count(); ++i) {
                const auto row = rows->At(i);
                QByteArray line;
                if (!finder::AppendProductLine(row.item, row.description, row.type, line)) {
                    auto text = [](std::string_view v) {
                        return QString::fromUtf8(v.data(), static_cast<qsizetype>(v.size()));
                    };
                    line =
                        finder::ProductLine(text(row.item), text(row.description), text(row.type))
                            .toUtf8();
                }
                found << line;
            }
            QVERIFY2(
                found == expected,
                qPrintable(QStringLiteral("text \"%1\": %2 rows sorted here, %3 from the query")
                               .arg(text)
                               .arg(found.size())
                               .arg(expected.size())));
        }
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
        CompareSingle(*db, texts);
    }

    // Rows whose order the sort here could not promise are left to the query: a description
    // holding a zero byte (the collation stops there), a type that is not a whole number.
    void singleSearchLeavesOddRowsToTheQuery_data() {
        QTest::addColumn<QString>("row");
        QTest::newRow("zero byte") << "('Z-1', 'A', CAST(X'49736F00626172' AS TEXT), 1, -1, 1, 1)";
        QTest::newRow("type 1.5") << "('Z-2', 'F', 'Isolator', 1, -1, 1, 1)";
        QTest::newRow("blob description") << "('Z-3', 'A', X'49736F', 1, -1, 1, 1)";
        QTest::newRow("blob part") << "(X'5A', 'A', 'Isolator', 1, -1, 1, 1)";
    }
    void singleSearchLeavesOddRowsToTheQuery() {
        QFETCH(QString, row);
        const QString folder = MakeCatalogueFolder(
            QString::fromUtf8(kTieFixture) +
            QStringLiteral("INSERT INTO ObPartsCat (ItemBase, ProdType, Cat, Sort) VALUES "
                           "('F', 1.5, -1, 6);"
                           "INSERT INTO ObParts (Item, ItemBase, Description, P_Sell, Sq, "
                           "BoxStock, ProdGrp) VALUES %1;")
                .arg(row));
        const auto db = OpenCatalogueDatabase(folder);
        QVERIFY(!finder::SingleSearchRows::Read(*db, QStringLiteral("Iso")));
        QVERIFY(finder::SingleSearchRows::Read(*db, QStringLiteral("Kelvin")));
    }

    // The line made from UTF-8 is ProductLine's, byte for byte, or left to it.
    void productLineFromUtf8_data() {
        QTest::addColumn<QByteArray>("part");
        QTest::addColumn<QByteArray>("description");
        QTest::addColumn<bool>("made");
        const QByteArray clef = "\xF0\x9D\x84\x9E";  // two UTF-16 units
        QTest::newRow("short") << QByteArray("T-1") << QByteArray("Isolator") << true;
        QTest::newRow("empty") << QByteArray() << QByteArray() << true;
        QTest::newRow("60 exactly") << QByteArray("T-1") << QByteArray(60, 'x') << true;
        QTest::newRow("61 cut") << QByteArray("T-1") << QByteArray(61, 'x') << true;
        QTest::newRow("letters beyond ASCII cut")
            << QByteArray("\xC2\xB5-1") << QByteArray("\xC2\xB5\xE2\x84\xA6").repeated(40) << true;
        QTest::newRow("pair before the cut")
            << QByteArray("T") << QByteArray(58, 'x') + clef + "yz" << true;
        QTest::newRow("pair across the cut")
            << QByteArray("T") << QByteArray(59, 'x') + clef + "yz" << false;
        QTest::newRow("pair after the cut")
            << QByteArray("T") << QByteArray(60, 'x') + clef << true;
        QTest::newRow("stray byte") << QByteArray("T")
                                    << QByteArray(
                                           "a\xFF"
                                           "b")
                                    << false;
        QTest::newRow("stray byte in the part") << QByteArray("T\x80") << QByteArray("a") << false;
        QTest::newRow("byte order mark") << QByteArray("T")
                                         << QByteArray(
                                                "\xEF\xBB\xBF"
                                                "ab")
                                         << false;
        QTest::newRow("zero byte") << QByteArray("T\0U", 3) << QByteArray("a\0b", 3) << true;
    }
    void productLineFromUtf8() {
        QFETCH(QByteArray, part);
        QFETCH(QByteArray, description);
        QFETCH(bool, made);
        QByteArray line = "before";
        auto view = [](const QByteArray& b) {
            return std::string_view(b.constData(), static_cast<size_t>(b.size()));
        };
        QCOMPARE(finder::AppendProductLine(view(part), view(description), "20", line), made);
        if (made) {
            QCOMPARE(line, "before" + finder::ProductLine(QString::fromUtf8(part),
                                                          QString::fromUtf8(description),
                                                          QStringLiteral("20"))
                                          .toUtf8());
        } else {
            QCOMPARE(line, QByteArray("before"));
        }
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
        CompareSingle(*db, texts);
    }

    // Making the words stops when asked (a server's issue replaced meanwhile).
    void wordsStopWhenAsked() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        catalogue::GenerateDataFolder(dir.path(), 200, 5, false);
        const auto db = OpenCatalogueDatabase(dir.path());
        const auto index =
            std::make_shared<const finder::TextSearchIndex>(*db, finder::TextSearchSql());
        std::stop_source stop;
        stop.request_stop();
        QVERIFY_THROWS_EXCEPTION(finder::TextSearchWords::Stopped,
                                 finder::TextSearchWords(index, stop.get_token()));
        QVERIFY(finder::TextSearchWords(index).WordCount() > 0);
    }

    // Enough rows that SQLite's sorter writes sorted runs and merges them, with many ties.
    void singleSearchOnALargerCatalogue() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        catalogue::GenerateDataFolder(dir.path(), 40000, 3, false);
        const auto db = OpenCatalogueDatabase(dir.path());
        QStringList texts = SampledTexts(*db, 12, 31);
        texts << QStringLiteral("in") << QStringLiteral("SUPPLY") << QStringLiteral("µ")
              << QStringLiteral("°c") << QStringLiteral("nothing at all");
        CompareSingle(*db, texts);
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
