#include "TestCatalogue.h"

#include "catalogue/DBEngine.h"

#include <QtTest>

using catalogue::Database;
using catalogue::EngineError;
using catalogue::Recordset;
using catalogue::Variant;

namespace {

const char* const kFixture = R"sql(
INSERT INTO ObPartsCat VALUES ('B1', 1, -1, 1), ('B2', 2, 1, 2), ('B9', 99, -1, 3), ('B3', 3, 0, 4);
INSERT INTO ObParts VALUES
  ('P-100', 'B1', 'Pressure transmitter', 125.5, -1, 1, 2),
  ('p-200', 'B2', 'alarm trip', 99.99, 1, 1, 2),
  ('P''Q', 'B1', 'Quote part 50% off_x [new] *star*', 10, -1, 1, 2),
  ('OLD-1', 'B9', 'Pressure gone', 1, -1, 1, 2),
  ('HID-1', 'B3', 'Pressure hidden', 1, -1, 1, 2),
  ('NOSQ', 'B1', 'Pressure not sq', 1, 0, 1, 2);
)sql";

}  // namespace

class TestDbEngine final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        folder_ = MakeCatalogueFolder(QString::fromUtf8(kFixture));
        db_ = OpenCatalogueDatabase(folder_);
    }

    void textSearchFindsLiterally() {
        const QString sql = QStringLiteral(
            "SELECT ObParts.Item, ObParts.Description AS PartDes, ObPartsCat.ProdType as PT "
            "FROM ObParts INNER JOIN ObPartsCat ON ObParts.ItemBase = ObPartsCat.ItemBase "
            "Where (ObParts.Sq = True And ObPartsCat.ProdType <> 99 And ObPartsCat.Cat = True)"
            "AND (ObParts.Item Like '*' & ? & '*' OR ObParts.Description Like '*' & ? & '*') "
            "ORDER BY ObPartsCat.ProdType, ObParts.Description;");
        auto rs = db_->OpenRecordset(sql, catalogue::dbOpenDynaset,
                                     {QStringLiteral("PRESS"), QStringLiteral("PRESS")});
        QCOMPARE(rs->RecordCount(), 1L);
        QCOMPARE(rs->Fields(QStringLiteral("ITEM")).ToText(), QStringLiteral("P-100"));
        QCOMPARE(rs->Fields(QStringLiteral("pt")).kind(), Variant::Kind::Int32);
    }

private:
    QString folder_;
    std::shared_ptr<Database> db_;
};

QTEST_GUILESS_MAIN(TestDbEngine)
#include "tst_dbengine.moc"
