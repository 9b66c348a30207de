#include "TestCatalogue.h"
#include "catalogue/EngineError.h"
#include "startup/modsqg.h"
#include "ui/ScriptedServices.h"

#include <QTest>

namespace {

const char* const kFixture = R"sql(
INSERT INTO ObParts (Item, ItemBase, Description, P_Sell, Sq, BoxStock) VALUES
    ('ZX100', 'ZX100', 'Loop indicator', 1234.5, -1, 3),
    ('ZX200', 'ZX200', 'It''s a trip amplifier', 99.995, 0, NULL);
)sql";

}  // namespace

class tst_OpenCatalogue final : public QObject {
    Q_OBJECT

    ui::ScriptedServices services;

private slots:
    void initTestCase() {
        ui::SetToolkit(&services);
        OpenTestCatalogue(MakeCatalogueFolder(QString::fromUtf8(kFixture)));
        QVERIFY(modsqg::CatalogueDatabase);
        QCOMPARE(modsqg::CatalogueWorkspace->Name(), QStringLiteral("ZELT"));
        QVERIFY(modsqg::DatabasePath.endsWith(QStringLiteral("/ZELT2019-1.mdb")));
        QVERIFY(!modsqg::DataFolder.endsWith(u'/'));
    }
    void cleanupTestCase() { ui::SetToolkit(nullptr); }
    void init() { services.messageBoxes.clear(); }

    void opensAndCounts() {
        std::unique_ptr<catalogue::Recordset> rs;
        QString sql = QStringLiteral("SELECT Item FROM ObParts ORDER BY Item;");
        QVERIFY(modsqg::OpenCatalogueRecordset(rs, sql, true, true));
        QCOMPARE(rs->RecordCount(), 2L);
        QCOMPARE(rs->Fields(QStringLiteral("Item")).ToText(), QStringLiteral("ZX200"));
        QVERIFY(services.messageBoxes.empty());
    }

    void quoteInBoundPartNumber() {
        std::unique_ptr<catalogue::Recordset> rs;
        QString sql = QStringLiteral(
            "SELECT Item FROM ObParts WHERE ObParts.Description Like '*' & ? & '*';");
        QVERIFY(
            modsqg::OpenCatalogueRecordset(rs, sql, true, false, false, {QStringLiteral("it's")}));
        QCOMPARE(rs->Fields(QStringLiteral("Item")).ToText(), QStringLiteral("ZX200"));
    }

    void emptyResult_data() {
        QTest::addColumn<bool>("moveFirst");
        QTest::addColumn<bool>("moveLast");
        QTest::addColumn<bool>("opened");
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
        QString sql = query;
        QCOMPARE(modsqg::OpenCatalogueRecordset(rs, sql, moveFirst, moveLast, true,
                                                {QStringLiteral("NONE")}),
                 opened);
        if (opened) {
            QVERIFY(rs->EOF_());
            QCOMPARE(sql, query);
        } else {
            // Quiet: the caller's query text now holds the engine's description.
            QVERIFY(sql != query);
            QVERIFY(!sql.isEmpty());
        }
        QVERIFY(services.messageBoxes.empty());
    }

    void failureShowsCriticalBox() {
        std::unique_ptr<catalogue::Recordset> rs;
        const QString query = QStringLiteral("SELECT Nothing FROM NoSuchTable;");
        QString sql = query;
        QVERIFY(!modsqg::OpenCatalogueRecordset(rs, sql, true, true));
        QCOMPARE(sql, query);
        QCOMPARE(services.messageBoxes.size(), std::size_t(1));
        const auto& box = services.messageBoxes.front();
        QCOMPARE(box.buttons, 16);
        QCOMPARE(box.title, QString());
        QVERIFY2(box.prompt.endsWith(QStringLiteral("\r\n\r\n") + query), qPrintable(box.prompt));
        QVERIFY(!box.prompt.startsWith(QStringLiteral("\r\n")));
    }

    void quietFailureText() {
        std::unique_ptr<catalogue::Recordset> rs;
        QString sql = QStringLiteral("SELECT Item FROM ObParts WHERE ObParts.Item=?;");
        QVERIFY(
            !modsqg::OpenCatalogueRecordset(rs, sql, false, true, true, {QStringLiteral("NONE")}));
        try {
            catalogue::Recordset empty(QStringList{QStringLiteral("Item")}, {});
            empty.MoveLast();
            QFAIL("no error on an empty recordset");
        } catch (const catalogue::EngineError& error) {
            QCOMPARE(error.Number(), catalogue::err::NoCurrentRecord);
            QCOMPARE(sql, error.Description());
        }
    }

    void fieldKindsToText() {
        std::unique_ptr<catalogue::Recordset> rs;
        QString sql =
            QStringLiteral("SELECT P_Sell, Sq, BoxStock, Description FROM ObParts ORDER BY Item;");
        QVERIFY(modsqg::OpenCatalogueRecordset(rs, sql, true, false));
        QCOMPARE(modsqg::FieldToText(rs->Fields(QStringLiteral("P_Sell"))),
                 QStringLiteral("$1,234.50"));
        QCOMPARE(modsqg::FieldToText(rs->Fields(QStringLiteral("Sq"))), QStringLiteral("Yes"));
        QCOMPARE(modsqg::FieldToText(rs->Fields(QStringLiteral("BoxStock"))), QStringLiteral("3"));
        rs->MoveNext();
        QCOMPARE(modsqg::FieldToText(rs->Fields(QStringLiteral("P_Sell"))),
                 QStringLiteral("$100.00"));
        QCOMPARE(modsqg::FieldToText(rs->Fields(QStringLiteral("Sq"))), QStringLiteral("No"));
        QCOMPARE(modsqg::FieldToText(rs->Fields(QStringLiteral("BoxStock"))), QString());
    }

    void noCatalogueOpen() {
        // Before start-up has opened the catalogue a query fails like any other.
        auto saved = modsqg::CatalogueDatabase;
        modsqg::CatalogueDatabase.reset();
        std::unique_ptr<catalogue::Recordset> rs;
        QString sql = QStringLiteral("SELECT Item FROM ObParts;");
        QVERIFY(!modsqg::OpenCatalogueRecordset(rs, sql, false, false, true));
        QVERIFY(!sql.isEmpty());
        modsqg::CatalogueDatabase = saved;
    }
};

QTEST_GUILESS_MAIN(tst_OpenCatalogue)
#include "tst_opencatalogue.moc"
