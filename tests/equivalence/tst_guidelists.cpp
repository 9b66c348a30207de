// The guide's function and output lists, read one row per group when that gives the same rows,
// equal the lists the full queries give, row by row and message box by message box; group
// titles whose order or text would tell the two apart are read from the full queries. The
// product list, read in a fixed join order (from the parts the three groups share, or from the
// function's parts on a catalogue without the indexes that needs, or from the parts the kept
// group lists give), equals the full query's too, ties in its sort included; a kept lists file
// that is damaged or stale is made again, never read.
#include "TestCatalogue.h"
#include "common/ScriptedToolkit.h"

#include "catalogue/generator/CatalogueGenerator.h"
#include "finder/FinderQueries.h"
#include "finder/GroupLists.h"
#include "finder/qsg.h"
#include "startup/modsqg.h"

#include <QTemporaryDir>
#include <QtTest>

#include <optional>

namespace {

// Parts of three types over two inputs, three functions and two outputs; `extra` adds rows.
QString Fixture(const QString& extra) {
    // The statements run as one script, and `extra` is appended after the last one, so a row can
    // add rows, change them or drop indexes. P1 sits in functions 20 and 21 and outputs 40 and 41,
    // and P4 in inputs 1 and 2. The same part therefore reaches several groups of one list, and
    // the lists must still match the full queries.
    return QStringLiteral(
               "INSERT INTO ObPartsCat (ItemBase, ProdType, Cat, Sort) VALUES ('A', 1, -1, 1), "
               "('B', 2, -1, 2), ('C', 3, -1, 3);"
               "INSERT INTO ObParts (Item, ItemBase, Description, P_Sell, Sq, BoxStock, ProdGrp) "
               "VALUES ('P1', 'A', 'one', 1, -1, 2, 1), ('P2', 'B', 'two', 1, -1, 1, 1), "
               "('P3', 'C', 'three', 1, -1, 1, 1), ('P4', 'A', 'four', 1, -1, 1, 2), "
               "('P5', 'B', 'five', 1, -1, 1, 1), ('P6', 'A', 'six', 1, -1, 1, 1);"
               "INSERT INTO CatIn (Item, FunGrp, Title) VALUES ('P1', 1, 'Volts'), "
               "('P2', 1, 'Volts'), ('P3', 1, 'Volts'), ('P4', 2, 'Amps'), ('P5', 2, 'Amps'), "
               "('P6', 1, 'Volts'), ('P4', 1, 'Volts');"
               "INSERT INTO CatFun (Item, FunGrp, Title) VALUES ('P1', 20, 'Isolator'), "
               "('P2', 21, 'Converter'), ('P3', 22, 'Display'), ('P4', 20, 'Isolator'), "
               "('P5', 21, 'Converter'), ('P6', 22, 'Display'), ('P1', 21, 'Converter');"
               "INSERT INTO CatOut (Item, FunGrp, Title) VALUES ('P1', 40, 'Relay'), "
               "('P2', 40, 'Relay'), ('P3', 41, 'Analogue'), ('P4', 41, 'Analogue'), "
               "('P5', 40, 'Relay'), ('P6', 41, 'Analogue'), ('P1', 41, 'Analogue');"
               "INSERT INTO CatProdSearchTilles (FunGrp, Title, Typ) VALUES (1, 'Volts', 'I'), "
               "(2, 'Amps', 'I');") +
           extra;
}

}  // namespace

// Each test gets a fresh toolkit from init, and cleanup drops it. Check fills the three counters,
// and the slots read them after it returns.
class TestGuideLists final : public QObject {
    Q_OBJECT

    std::optional<ScriptedToolkit> toolkit;  // fresh for each test
    // Points into the toolkit built by init and is nulled by cleanup, so it is valid only while a
    // test runs.
    ui::ScriptedServices* services = nullptr;

    // The list and the message boxes the full query gives, filled as the guide fills it.
    std::pair<QStringList, int> Expected(finder::qsg& form, const QString& sql,
                                         const QString& keyColumn, const QString& titleColumn) {
        // Boxes are counted before the query opens, so the difference returned at the end holds
        // only the boxes raised while this query was read.
        const int boxes = static_cast<int>(services->messageBoxes.size());
        std::unique_ptr<catalogue::Recordset> rs;
        QStringList rows;
        // If the query cannot be opened, the expected list is empty and no boxes are counted, so
        // the guide must then show an empty list too.
        if (!modsqg::OpenCatalogueRecordset(rs, sql, {.moveFirst = true, .quiet = true}))
            return {rows, 0};
        QString last;
        // Rows collapse only while the key stays the same as the row before, so the query's sort
        // decides which rows merge. For example, keys 20, 20, 21, 20 give three rows. Each row
        // keeps the title of the first record of its run.
        for (; !rs->EOF_(); rs->MoveNext()) {
            const QString key = modsqg::FieldToText(rs->Fields(keyColumn));
            if (key != last) {
                // The row has the same shape as the guide's items: decoded title, a tab, then the
                // key. Check takes the key back with section(u'\t', 1).
                rows << form.ConvertHTMLtoText(modsqg::FieldToText(rs->Fields(titleColumn))) +
                            QLatin1Char('\t') + key;
                last = key;
            }
        }
        return {rows, static_cast<int>(services->messageBoxes.size()) - boxes};
    }

    // The product list the full query gives, filled as the guide fills it (rows and the whole
    // descriptions of cut rows).
    static std::pair<QStringList, QStringList> ExpectedProducts(const QString& sql) {
        std::unique_ptr<catalogue::Recordset> rs;
        ui::ListBox list;
        // A query that cannot be opened gives two empty lists.
        if (!modsqg::OpenCatalogueRecordset(rs, sql, {.moveFirst = true, .quiet = true}))
            return {};
        QString last;
        // Products collapse on a change of ITEM, as the groups do in Expected. Each row is the
        // part, the padded description and the type, each followed by a tab.
        for (; !rs->EOF_(); rs->MoveNext()) {
            const QString item = modsqg::FieldToText(rs->Fields(QStringLiteral("ITEM")));
            if (item != last) {
                const QString desc = modsqg::FieldToText(rs->Fields(QStringLiteral("Desc")));
                list.AddItem(
                    item + QLatin1Char('\t') + finder::PadDescription(desc) + QLatin1Char('\t') +
                        modsqg::FieldToText(rs->Fields(QStringLiteral("PT"))) + QLatin1Char('\t'),
                    desc, desc.size() > 60);
                last = item;
            }
        }
        return {list.Items, list.LongText};
    }

    // A query's rows as texts of the full product query's columns, sorted: the rows whatever
    // their order.
    static QStringList RowSet(const QString& sql, const QStringList& parameters = {}) {
        // The nine columns of the full product query. Every query compared here must return all of
        // them under these names.
        static const QStringList columns = {
            QStringLiteral("InFG"),  QStringLiteral("Input"), QStringLiteral("InFF"),
            QStringLiteral("InFun"), QStringLiteral("OutFF"), QStringLiteral("OutFun"),
            QStringLiteral("Item"),  QStringLiteral("Desc"),  QStringLiteral("PT")};
        std::unique_ptr<catalogue::Recordset> rs;
        QStringList rows;
        if (!modsqg::OpenCatalogueRecordset(rs, sql, {.moveFirst = true, .quiet = true},
                                            parameters))
            return {QStringLiteral("the query failed")};
        for (; !rs->EOF_(); rs->MoveNext()) {
            QStringList row;
            for (const QString& column : columns) {
                const catalogue::Variant& value = rs->Fields(column);
                // Null is written as "<null>" so that it is told apart from an empty text.
                row << (value.IsNull() ? QStringLiteral("<null>") : value.ToText());
            }
            rows << row.join(QLatin1Char('|'));
        }
        rows.sort();
        return rows;
    }

    static bool FromGroups(const finder::qsg& form) {
        // A list counts as read one row per group when the form's current list has a LastTitle
        // column. No current list counts as not.
        return form.CurrentList && form.CurrentList->HasField(QStringLiteral("LastTitle"));
    }

    // Chooses every input and up to `functionLimit` functions of each list under the type choices
    // and compares the lists; returns how many of them were read one row per group. With
    // `listsFolder`, the product lists read their parts from the group lists kept there.
    int Check(const QString& folder, const QList<QList<int>>& typeChoices, int functionLimit,
              const QString& listsFolder = QString()) {
        // A new form is built for each call, so nothing read by an earlier call reaches this one
        // except through listsFolder.
        OpenTestCatalogue(folder);
        finder::qsg form;
        form.Form_Load();
        std::shared_ptr<const finder::GroupLists> lists;
        if (!listsFolder.isEmpty()) {
            // The wait comes before Read so that Read sees the finished lists. listsMade records
            // whether the catalogue let them be made.
            form.PrepareGroupLists(listsFolder);
            form.WaitForGroupLists();
            lists = finder::GroupLists::Read(*modsqg::CatalogueDatabase);
            listsMade = lists != nullptr;
        }
        int fromGroups = 0;
        for (const QList<int>& ticked : typeChoices) {
            // Ticked indices set their box to 1 and every other box to 0. StartQSG then fills the
            // input list, and AndCatProductType gives the same type condition to the expected
            // queries.
            for (int i = 0; i < 8; ++i)
                form.chkProdTypes[i].Value = ticked.contains(i) ? 1 : 0;
            form.StartQSG();
            const QString types = form.AndCatProductType();
            for (int in = 0; in < form.lstQSG[0].ListCount(); ++in) {
                // The selection is set before each click so that the click handler works on this
                // row.
                form.lstQSG[0].ListIndex = in;
                const QString input = form.lstQSG[0].Items.at(in).section(u'\t', 1);
                const auto [functions, boxes] =
                    Expected(form, finder::FunctionsSql(input, types), QStringLiteral("InFF"),
                             QStringLiteral("InFun"));
                // Boxes are counted after Expected has run, so only the boxes raised by the click
                // are compared with the query's.
                const size_t before = services->messageBoxes.size();
                form.lstQSG_Click(0);
                // QCOMPARE returns from the function it sits in on failure, which an int function
                // cannot do. Each group of checks therefore runs in a lambda, and
                // currentTestFailed then ends Check.
                [&] {
                    QCOMPARE(form.lstQSG[1].Items, functions);
                    QCOMPARE(static_cast<int>(services->messageBoxes.size() - before), boxes);
                }();
                if (QTest::currentTestFailed())
                    return 0;
                fromGroups += FromGroups(form) ? 1 : 0;
                // functionLimit caps both the functions and the outputs visited per list. std::min
                // stops the loop at shorter lists.
                for (int fn = 0; fn < std::min(functionLimit, form.lstQSG[1].ListCount()); ++fn) {
                    form.lstQSG[1].ListIndex = fn;
                    const QString function = form.lstQSG[1].Items.at(fn).section(u'\t', 1);
                    const auto [outputs, outBoxes] =
                        Expected(form, finder::OutputsSql(input, function, types),
                                 QStringLiteral("OutFF"), QStringLiteral("OutFun"));
                    const size_t outBefore = services->messageBoxes.size();
                    form.lstQSG_Click(1);
                    [&] {
                        QCOMPARE(form.lstQSG[2].Items, outputs);
                        QCOMPARE(static_cast<int>(services->messageBoxes.size() - outBefore),
                                 outBoxes);
                    }();
                    if (QTest::currentTestFailed())
                        return 0;
                    fromGroups += FromGroups(form) ? 1 : 0;
                    for (int out = 0; out < std::min(functionLimit, form.lstQSG[2].ListCount());
                         ++out) {
                        form.lstQSG[2].ListIndex = out;
                        const QString output = form.lstQSG[2].Items.at(out).section(u'\t', 1);
                        bool number = false;
                        output.toLongLong(&number);
                        if (!number)
                            continue;  // a row without a group lists no products
                        // The two fixed join orders and the kept-lists query are compared as
                        // sorted row sets, which ignore order. The form's product list is compared
                        // in order and with its cut descriptions.
                        const QString full = finder::ProductsSql(input, function, output, types);
                        // Both fixed join orders give the full query's rows.
                        [&] {
                            QCOMPARE(
                                RowSet(finder::ProductsByGroupsSql(input, function, output, types)),
                                RowSet(full));
                            QCOMPARE(RowSet(finder::ProductsByFunctionSql(input, function, output,
                                                                          types)),
                                     RowSet(full));
                        }();
                        if (QTest::currentTestFailed())
                            return 0;
                        // The parts the lists give, read in the fixed join order, too.
                        const auto shared =
                            lists ? lists->Shared(input.toLongLong(), function.toLongLong(),
                                                  output.toLongLong())
                                  : std::nullopt;
                        if (shared && !shared->empty()) {
                            [&] {
                                // The part numbers go as the only parameter of ProductsOfPartsSql.
                                const auto json = lists->PartsJson(*shared);
                                QVERIFY2(json, "the lists' part numbers");
                                QCOMPARE(RowSet(finder::ProductsOfPartsSql(input, function, output,
                                                                           types),
                                                {*json}),
                                         RowSet(full));
                            }();
                            if (QTest::currentTestFailed())
                                return 0;
                            ++productsByLists;
                        }
                        // The expected products are read before the click, like the groups above.
                        const auto [products, whole] = ExpectedProducts(full);
                        form.lstQSG_Click(2);
                        [&] {
                            QCOMPARE(form.lstQSG[3].Items, products);
                            QCOMPARE(form.lstQSG[3].LongText, whole);
                        }();
                        if (QTest::currentTestFailed())
                            return 0;
                        // A product list counts as read in the fixed join order when the current
                        // list has a TieSort column.
                        productsByFunction += form.CurrentList && form.CurrentList->HasField(
                                                                      QStringLiteral("TieSort"))
                                                  ? 1
                                                  : 0;
                    }
                }
            }
        }
        // Counts only the input and function clicks read per group. Any failed comparison returns
        // 0 early.
        return fromGroups;
    }
    int productsByFunction = 0;  // product lists read in the fixed join order (Check)
    int productsByLists = 0;     // of them, parts given by the group lists
    bool listsMade = false;      // whether the catalogue allowed the group lists (Check)

private slots:
    void init() {
        // The counters add up across Check calls within a test, so each test starts them from zero
        // here.
        productsByFunction = 0;
        productsByLists = 0;
        listsMade = false;
        // A new toolkit for each test, with services taken from it.
        services = &toolkit.emplace().services();
    }
    void cleanup() {
        // The toolkit is dropped first, then the pointer into it.
        toolkit.reset();
        services = nullptr;
    }

    void sameListsAsTheFullQueries_data() {
        QTest::addColumn<QString>("extra");
        // Every row expects some list to be read one row per group. Only the bytes and fraction
        // rows expect the group lists to fail.
        QTest::addColumn<bool>("byGroups");  // whether any list may be read one row per group
        QTest::addColumn<bool>("lists");     // whether the group lists can be made
        QTest::newRow("one title per group") << QString() << true << true;
        QTest::newRow("a function title in two letter cases")
            << "INSERT INTO CatFun (Item, FunGrp, Title) VALUES ('P2', 20, 'ISOLATOR');" << true
            << true;
        QTest::newRow("two function groups under one title")
            << "INSERT INTO CatFun (Item, FunGrp, Title) VALUES ('P5', 23, 'converter'), "
               "('P2', 23, 'Converter');"
            << true << true;
        QTest::newRow("an input group with two titles")
            << "INSERT INTO CatIn (Item, FunGrp, Title) VALUES ('P5', 1, 'Voltage');" << true
            << true;
        QTest::newRow("titles missing and rows without a group")
            << "INSERT INTO CatFun (Item, FunGrp, Title) VALUES ('P2', 24, NULL), "
               "('P3', 25, NULL), ('P5', 20, NULL);"
               "INSERT INTO CatOut (Item, FunGrp, Title) VALUES ('P1', NULL, 'Relay');"
            << true << true;
        QTest::newRow("entities, known and unknown")
            << "INSERT INTO CatFun (Item, FunGrp, Title) VALUES ('P2', 26, 'Amps &gt; 20'), "
               "('P5', 27, 'R &amp; D'), ('P1', 28, 'Open &gt');"
               "INSERT INTO CatOut (Item, FunGrp, Title) VALUES ('P2', 42, 'Pulse &lt; 1'), "
               "('P1', 43, 'Pulse &gt; 1');"
            << true << true;
        QTest::newRow("products whose sort keys tie")
            << "INSERT INTO ObParts (Item, ItemBase, Description, P_Sell, Sq, BoxStock, ProdGrp) "
               "VALUES ('P7', 'B', 'seven', 1, -1, 1, 1);"
               "INSERT INTO CatIn (Item, FunGrp, Title) VALUES ('P7', 1, 'Volts');"
               "INSERT INTO CatFun (Item, FunGrp, Title) VALUES ('P7', 21, 'CONVERTER');"
               "INSERT INTO CatOut (Item, FunGrp, Title) VALUES ('P7', 40, 'Relay');"
            << true << true;
        QTest::newRow("a part twice in a group, descriptions cut")
            << "INSERT INTO CatOut (Item, FunGrp, Title) VALUES ('P1', 40, 'RELAY');"
               "UPDATE ObParts SET Description = 'a description longer than the list shows, "
               "cut at sixty characters and then some more' WHERE Item IN ('P2', 'P6');"
            << true << true;
        QTest::newRow("part numbers in two letter cases")
            << "INSERT INTO ObParts (Item, ItemBase, Description, P_Sell, Sq, BoxStock, ProdGrp) "
               "VALUES ('p1', 'C', 'one again', 1, -1, 1, 1);"
               "INSERT INTO CatIn (Item, FunGrp, Title) VALUES ('p4', 1, 'Volts');"
               "INSERT INTO CatFun (Item, FunGrp, Title) VALUES ('p1', 20, 'Isolator');"
               "INSERT INTO CatOut (Item, FunGrp, Title) VALUES ('p4', 41, 'Analogue');"
            << true << true;
        // Without these indexes, the product list reads from the function's parts and must still
        // equal the full query.
        QTest::newRow("an older catalogue without the groups' part-number indexes")
            << "DROP INDEX CatIn_FunGrpItem; DROP INDEX CatFun_FunGrpItem; "
               "DROP INDEX CatOut_FunGrpItem;"
            << true << true;
        QTest::newRow("product types beyond the codes of the type boxes")
            << "INSERT INTO ObPartsCat (ItemBase, ProdType, Cat, Sort) VALUES ('A', 99, -1, 4), "
               "('B', 1.5, -1, 5), ('C', NULL, -1, 6);"
            << true << true;
        // A part number stored as bytes stops the group lists from being made, but the guide's
        // lists must still match.
        QTest::newRow("a part number stored as bytes")
            << "INSERT INTO CatOut (Item, FunGrp, Title) VALUES (X'5032', 41, 'Analogue');" << true
            << false;
        QTest::newRow("a group stored as a fraction")
            << "INSERT INTO CatIn (Item, FunGrp, Title) VALUES ('P5', 1.5, 'Volts');" << true
            << false;
        // -3 is below zero, 2147483648 is one past the largest 32-bit signed integer, and '21' is
        // a key stored as text.
        QTest::newRow("group keys beyond the guide's numbers")
            << "INSERT INTO CatFun (Item, FunGrp, Title) VALUES ('P1', -3, 'Negative'), "
               "('P2', 2147483648, 'Large'), ('P4', '21', 'Text key');"
            << true << true;
    }
    void sameListsAsTheFullQueries() {
        QFETCH(QString, extra);
        QFETCH(bool, byGroups);
        QFETCH(bool, lists);
        const QString folder = MakeCatalogueFolder(Fixture(extra));
        // Three type choices: boxes 0 and 1, box 2 alone, and all eight.
        const QList<QList<int>> types = {QList<int>{0, 1}, QList<int>{2},
                                         QList<int>{0, 1, 2, 3, 4, 5, 6, 7}};
        // A limit of 100 is more than any list in the fixture holds, so every function and output
        // is visited.
        const int fromGroups = Check(folder, types, 100);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(fromGroups > 0, byGroups);
        QVERIFY(productsByFunction > 0);
        // Again with the product lists' parts from the kept group lists.
        QTemporaryDir cache;
        QVERIFY(cache.isValid());
        // productsByFunction is reset so that the second count is the second pass's own.
        // productsByLists is still zero from init, because the first pass read no lists.
        productsByFunction = 0;
        Check(folder, types, 100, cache.path());
        if (QTest::currentTestFailed())
            return;
        // Whether lists were made must match the row's expectation, and product lists must have
        // used them exactly when they were made.
        QCOMPARE(listsMade, lists);
        QVERIFY(productsByFunction > 0);
        QCOMPARE(productsByLists > 0, lists);
    }

    // A kept lists file that is damaged, or made from another catalogue or issue, is not read:
    // the lists are read from the catalogue again, kept anew, and the product lists stay equal.
    void keptListsDamagedOrStale_data() {
        QTest::addColumn<QString>("damage");
        QTest::newRow("none") << "none";
        QTest::newRow("a byte changed") << "byte";
        QTest::newRow("cut short") << "cut";
        QTest::newRow("empty") << "empty";
        QTest::newRow("another catalogue's file in its place") << "other";
        QTest::newRow("a new issue of the catalogue") << "issue";
    }
    void keptListsDamagedOrStale() {
        QFETCH(QString, damage);
        const QString folder = MakeCatalogueFolder(Fixture(QString()));
        // The same fixture with two more input rows, so its lists differ from the first
        // catalogue's.
        const QString other = MakeCatalogueFolder(
            Fixture(QStringLiteral("INSERT INTO CatIn (Item, FunGrp, Title) VALUES ('P5', 1, "
                                   "'Volts'), ('P2', 2, 'Amps');")));
        QTemporaryDir cache, otherCache;
        QVERIFY(cache.isValid() && otherCache.isValid());
        OpenTestCatalogue(folder);
        // The lists are made and kept first, then loaded once to show the undamaged file reads
        // before any damage is done.
        QVERIFY(finder::kept::LoadOrReadGroupLists(*modsqg::CatalogueDatabase, {}, cache.path()));
        const QString path = finder::kept::GroupListsPath(cache.path(), *modsqg::CatalogueDatabase);
        QVERIFY(finder::kept::LoadGroupLists(cache.path(), *modsqg::CatalogueDatabase));
        QFile file(path);
        if (damage == QLatin1String("byte")) {
            QVERIFY(file.open(QIODevice::ReadWrite));
            // The byte in the middle has bit 0x10 flipped. For example, in a 1000-byte file, byte
            // 500 changes. The second seek is needed because getChar moves the position forward.
            QVERIFY(file.seek(file.size() / 2));
            char byte = 0;
            QVERIFY(file.getChar(&byte));
            QVERIFY(file.seek(file.size() / 2));
            QVERIFY(file.putChar(static_cast<char>(byte ^ 0x10)));
            file.close();
        } else if (damage == QLatin1String("cut")) {
            // Drops the last 8 bytes.
            QVERIFY(file.resize(file.size() - 8));
        } else if (damage == QLatin1String("empty")) {
            QVERIFY(file.resize(0));
        } else if (damage == QLatin1String("other")) {
            // The other catalogue's lists are kept in their own folder and copied over this
            // catalogue's file. The first catalogue is then reopened, so the checks below run
            // against it.
            OpenTestCatalogue(other);
            QVERIFY(finder::kept::LoadOrReadGroupLists(*modsqg::CatalogueDatabase, {},
                                                       otherCache.path()));
            QVERIFY(QFile::remove(path));
            QVERIFY(QFile::copy(
                finder::kept::GroupListsPath(otherCache.path(), *modsqg::CatalogueDatabase), path));
            OpenTestCatalogue(folder);
        } else if (damage == QLatin1String("issue")) {
            // The open catalogue is released before its file is replaced with the other folder's
            // file of the same name.
            modsqg::CatalogueDatabase.reset();
            const QString name = QStringLiteral("/ZELT2019-1.mdb");
            QVERIFY(QFile::remove(folder + name));
            QVERIFY(QFile::copy(other + name, folder + name));
            OpenTestCatalogue(folder);
        }
        // Only the undamaged file loads. Every damaged or stale file is refused.
        QCOMPARE(finder::kept::LoadGroupLists(cache.path(), *modsqg::CatalogueDatabase) != nullptr,
                 damage == QLatin1String("none"));
        // Check remakes the lists from the catalogue. The product lists then use them, and the
        // file must load again afterwards, which shows the lists were kept anew.
        Check(folder, {QList<int>{0, 1, 2}}, 100, cache.path());
        if (QTest::currentTestFailed())
            return;
        QVERIFY(productsByLists > 0);
        QVERIFY(finder::kept::LoadGroupLists(cache.path(), *modsqg::CatalogueDatabase));
    }

    // A single command takes kept lists only: it never reads them from the catalogue.
    void keptListsOnlyWhenKept() {
        const QString folder = MakeCatalogueFolder(Fixture(QString()));
        QTemporaryDir cache;
        QVERIFY(cache.isValid());
        OpenTestCatalogue(folder);
        // Each call builds a new form. Input 1, function 20 and output 41 are shared by P1 and P4
        // in the fixture, so the product lines are not empty.
        const auto products = [&] {
            finder::qsg form;
            form.Form_Load();
            form.Form_Activate();
            form.LoadKeptGroupLists(cache.path());
            form.ChooseGuideKey(finder::GuideStep::Input, QStringLiteral("1"));
            form.ChooseGuideKey(finder::GuideStep::Function, QStringLiteral("20"));
            form.ChooseGuideKey(finder::GuideStep::Output, QStringLiteral("41"));
            return form.GuideLines(finder::GuideStep::Products);
        };
        const QStringList read = products();
        QVERIFY(!read.isEmpty());
        // The folder is still empty, so loading kept lists neither read the lists from the
        // catalogue nor wrote any.
        QVERIFY(QDir(cache.path()).isEmpty());
        QVERIFY(finder::kept::LoadOrReadGroupLists(*modsqg::CatalogueDatabase, {}, cache.path()));
        // Once the lists are kept, the same choices give the same lines.
        QCOMPARE(products(), read);
    }

    void generatedCatalogue() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        catalogue::GenerateDataFolder(dir.path(), 1500, 3, false);
        // A limit of 3 keeps the run short. The thresholds below show that reading per group and
        // the fixed join order were both used often.
        const int fromGroups = Check(dir.path(), {QList<int>{0, 1}, QList<int>{3, 5}}, 3);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(fromGroups > 100, qPrintable(QString::number(fromGroups)));
        QVERIFY2(productsByFunction > 20, qPrintable(QString::number(productsByFunction)));
        QTemporaryDir cache;
        QVERIFY(cache.isValid());
        // productsByFunction is not reset here. It was checked before this pass, and only
        // listsMade and productsByLists are checked after it.
        Check(dir.path(), {QList<int>{0, 1}, QList<int>{3, 5}}, 3, cache.path());
        if (QTest::currentTestFailed())
            return;
        QVERIFY(listsMade);
        QVERIFY2(productsByLists > 20, qPrintable(QString::number(productsByLists)));
    }
};

// Runs the tests without a GUI application.
QTEST_GUILESS_MAIN(TestGuideLists)
#include "tst_guidelists.moc"
