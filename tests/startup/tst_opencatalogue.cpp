/*
 * Tests modsqg::OpenCatalogueRecordset and modsqg::FieldToText against a catalogue folder built
 * once from the two-row insert script below. initTestCase opens that catalogue and checks the
 * shared modsqg globals it sets, and every later test reads those globals. Before each test, init
 * clears the scripted message boxes. Each test then checks a query's return value, the error text
 * handed back, and whether a box was shown. Calls flagged quiet are expected to show none.
 * noCatalogueOpen empties the shared database pointer and puts it back, so the tests after it
 * still find the catalogue.
 */
#include "TestCatalogue.h"
#include "catalogue/EngineError.h"
#include "common/ScriptedToolkit.h"
#include "startup/modsqg.h"

#include <QTest>

namespace {

// The two rows feed the field tests. ZX100 has a price that needs a thousands separator, Sq -1 and
// a stock of 3. ZX200 has a price of 99.995, Sq 0 and a NULL stock, and its description holds a
// doubled quote, the SQL escape for one apostrophe.
const char* const kFixture = R"sql(
INSERT INTO ObParts (Item, ItemBase, Description, P_Sell, Sq, BoxStock) VALUES
    ('ZX100', 'ZX100', 'Loop indicator', 1234.5, -1, 3),
    ('ZX200', 'ZX200', 'It''s a trip amplifier', 99.995, 0, NULL);
)sql";

}  // namespace

class tst_OpenCatalogue final : public QObject {
    Q_OBJECT

    ScriptedToolkit toolkit;  // the scripted services of every test
    // This reference is valid because toolkit is declared above it and so is constructed first.
    ui::ScriptedServices& services = toolkit.services();

private slots:
    void initTestCase() {
        OpenTestCatalogue(MakeCatalogueFolder(QString::fromUtf8(kFixture)));
        QVERIFY(modsqg::CatalogueDatabase);
        // The workspace name and database file name come from the folder MakeCatalogueFolder
        // builds.
        QCOMPARE(modsqg::CatalogueWorkspace->Name(), QStringLiteral("ZELT"));
        QVERIFY(modsqg::DatabasePath.endsWith(QStringLiteral("/ZELT2019-1.mdb")));
        // DataFolder is kept without a trailing slash, so joining it with "/" gives a single
        // separator.
        QVERIFY(!modsqg::DataFolder.endsWith(u'/'));
    }
    // Boxes pile up across tests; clearing them here lets each test count only its own.
    void init() { services.messageBoxes.clear(); }

    void opensAndCounts() {
        std::unique_ptr<catalogue::Recordset> rs;
        const QString sql = QStringLiteral("SELECT Item FROM ObParts ORDER BY Item;");
        // moveLast leaves the cursor on the last row in sort order. ZX100 sorts before ZX200, so
        // Item reads ZX200 and the count is 2.
        QVERIFY(modsqg::OpenCatalogueRecordset(rs, sql, {.moveFirst = true, .moveLast = true}));
        QCOMPARE(rs->RecordCount(), 2L);
        QCOMPARE(rs->Fields(QStringLiteral("Item")).ToText(), QStringLiteral("ZX200"));
        QVERIFY(services.messageBoxes.empty());
    }

    void quoteInBoundPartNumber() {
        std::unique_ptr<catalogue::Recordset> rs;
        const QString sql = QStringLiteral(
            "SELECT Item FROM ObParts WHERE ObParts.Description Like '*' & ? & '*';");
        // The apostrophe in "it's" goes in as a bound parameter, not spliced into the SQL. With
        // '*' on both sides, Like is expected to match "It's a trip amplifier" despite the capital
        // letter.
        QVERIFY(
            modsqg::OpenCatalogueRecordset(rs, sql, {.moveFirst = true}, {QStringLiteral("it's")}));
        QCOMPARE(rs->Fields(QStringLiteral("Item")).ToText(), QStringLiteral("ZX200"));
    }

    void emptyResult_data() {
        QTest::addColumn<bool>("moveFirst");
        QTest::addColumn<bool>("moveLast");
        QTest::addColumn<bool>("opened");
        // With no moves, an empty result still opens and sits at EOF. A move first or move last on
        // no rows makes the call return false and fill the error. quiet keeps all three rows free
        // of boxes.
        QTest::newRow("no moves: empty is no error") << false << false << true;
        QTest::newRow("move first fails") << true << false << false;
        QTest::newRow("move last fails") << false << true << false;
    }
    void emptyResult() {
        QFETCH(bool, moveFirst);
        QFETCH(bool, moveLast);
        QFETCH(bool, opened);
        std::unique_ptr<catalogue::Recordset> rs;
        const QString query = QStringLiteral("SELECT Item FROM ObParts WHERE ObParts.Item=?;");
        QString error;
        QCOMPARE(modsqg::OpenCatalogueRecordset(
                     rs, query, {.moveFirst = moveFirst, .moveLast = moveLast, .quiet = true},
                     {QStringLiteral("NONE")}, &error),
                 opened);
        if (opened) {
            QVERIFY(rs->EOF_());
            QVERIFY(error.isEmpty());
        } else {
            QVERIFY(!error.isEmpty());
        }
        QVERIFY(services.messageBoxes.empty());
    }

    void failureShowsCriticalBox() {
        std::unique_ptr<catalogue::Recordset> rs;
        const QString query = QStringLiteral("SELECT Nothing FROM NoSuchTable;");
        QString error;
        // Without quiet, the failure both returns false and shows a box.
        QVERIFY(!modsqg::OpenCatalogueRecordset(rs, query, {.moveFirst = true, .moveLast = true},
                                                {}, &error));
        QCOMPARE(services.messageBoxes.size(), std::size_t(1));
        const auto& box = services.messageBoxes.front();
        QCOMPARE(box.buttons, 16);
        QCOMPARE(box.title, QString());
        // The prompt is the error text, a blank line made of two CRLFs, then the query. The check
        // on the next line makes sure the error part before them is not empty.
        QVERIFY2(box.prompt.endsWith(QStringLiteral("\r\n\r\n") + query), qPrintable(box.prompt));
        QVERIFY(!box.prompt.startsWith(QStringLiteral("\r\n")));
        QCOMPARE(box.prompt, error + QStringLiteral("\r\n\r\n") + query);
    }

    void quietFailureText() {
        std::unique_ptr<catalogue::Recordset> rs;
        const QString sql = QStringLiteral("SELECT Item FROM ObParts WHERE ObParts.Item=?;");
        QString error;
        QVERIFY(!modsqg::OpenCatalogueRecordset(rs, sql, {.moveLast = true, .quiet = true},
                                                {QStringLiteral("NONE")}, &error));
        try {
            // A recordset with one column and no rows is built directly, so MoveLast raises the
            // engine's own error. The quiet failure text above must equal that error's
            // description.
            catalogue::Recordset empty(QStringList{QStringLiteral("Item")}, {});
            empty.MoveLast();
            QFAIL("no error on an empty recordset");
        } catch (const catalogue::EngineError& failure) {
            QCOMPARE(failure.Number(), catalogue::err::NoCurrentRecord);
            QCOMPARE(error, failure.Description());
        }
    }

    void fieldKindsToText() {
        std::unique_ptr<catalogue::Recordset> rs;
        const QString sql =
            QStringLiteral("SELECT P_Sell, Sq, BoxStock, Description FROM ObParts ORDER BY Item;");
        QVERIFY(modsqg::OpenCatalogueRecordset(rs, sql, {.moveFirst = true}));
        QCOMPARE(modsqg::FieldToText(rs->Fields(QStringLiteral("P_Sell"))),
                 QStringLiteral("$1,234.50"));
        // Sq -1 reads Yes and 0 reads No.
        QCOMPARE(modsqg::FieldToText(rs->Fields(QStringLiteral("Sq"))), QStringLiteral("Yes"));
        QCOMPARE(modsqg::FieldToText(rs->Fields(QStringLiteral("BoxStock"))), QStringLiteral("3"));
        rs->MoveNext();
        QCOMPARE(modsqg::FieldToText(rs->Fields(QStringLiteral("P_Sell"))),
                 QStringLiteral("$100.00"));
        QCOMPARE(modsqg::FieldToText(rs->Fields(QStringLiteral("Sq"))), QStringLiteral("No"));
        // A NULL field gives an empty string.
        QCOMPARE(modsqg::FieldToText(rs->Fields(QStringLiteral("BoxStock"))), QString());
    }

    void noCatalogueOpen() {
        // Before start-up has opened the catalogue a query fails like any other.
        auto saved = modsqg::CatalogueDatabase;
        // The shared pointer is copied first and restored at the end, so later tests still have
        // the catalogue.
        modsqg::CatalogueDatabase.reset();
        std::unique_ptr<catalogue::Recordset> rs;
        QString error;
        QVERIFY(!modsqg::OpenCatalogueRecordset(rs, QStringLiteral("SELECT Item FROM ObParts;"),
                                                {.quiet = true}, {}, &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(services.messageBoxes.empty());
        modsqg::CatalogueDatabase = saved;
    }
};

QTEST_GUILESS_MAIN(tst_OpenCatalogue)
#include "tst_opencatalogue.moc"
