// The catalogue engine over a small catalogue: the queries the program runs, value kinds,
// cursor moves, finds and the guarantee that the file is only read.
#include "TestCatalogue.h"

#include "catalogue/CatalogueBuilder.h"
#include "catalogue/DBEngine.h"
#include "catalogue/ResultCache.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QtTest>

using catalogue::Database;
using catalogue::EngineError;
using catalogue::Recordset;
using catalogue::Variant;

namespace {

// Rows loaded into the test catalogue, each picked for a case below. In ObPartsCat the second
// value is ProdType and the third Cat: B9 (ProdType 99) and B3 (Cat 0) are left out of the text
// search, and B2's Cat of 1 still passes Cat = True there. In ObParts the fifth value is Sq, so
// NOSQ (0) is left out. P''Q is the SQL escape for the item P'Q. DASH-1 keeps its price as text.
// NULLD and EMPTYD tell a Null description from an empty one. The P-100 extension rows carry the
// wizard and alternate-code cases.
const char* const kFixture = R"sql(
INSERT INTO ObPartsCat VALUES ('B1', 1, -1, 3), ('B2', 2, 1, 2), ('B9', 99, -1, 1),
  ('B3', 3, 0, 4), ('B20', 20, -1, 5);
INSERT INTO ObParts VALUES
  ('P-100', 'B1', 'Pressure transmitter', 125.5, -1, 1, 2),
  ('p-200', 'B2', 'alarm trip', 99.99, 1, 1, 2),
  ('P''Q', 'B1', 'Quote part 50% off_x [new] *star* ?q #1', 10, -1, 1, 2),
  ('OLD-1', 'B9', 'Pressure gone', 1, -1, 1, 2),
  ('HID-1', 'B3', 'Pressure hidden', 1, -1, 1, 2),
  ('NOSQ', 'B1', 'Pressure not sq', 1, 0, 1, 2),
  ('DASH-1', 'B1', 'Temperatur für Öl – Fühler', '12.3456', -1, 1, 2),
  ('NULLD', 'B1', NULL, NULL, -1, 1, 2),
  ('EMPTYD', 'B1', '', 0, -1, 1, 2),
  ('ACC-1', 'B20', 'Mounting bracket', 5, -1, 1, 2),
  ('KELV-1', 'B2', 'Range 300 K, maſs', 5, -1, 1, 2);
INSERT INTO CatProdSearchTilles VALUES (10, 'Voltage', 'I'), (20, 'current', 'I'), (10, 'ignored', 'O');
INSERT INTO CatIn VALUES ('P-100', 10, 'Voltage'), ('p-200', 20, 'current'), ('P''Q', 10, 'Voltage');
INSERT INTO CatFun VALUES ('P-100', 30, 'Isolate'), ('p-200', 31, 'Alarm'), ('P''Q', 30, 'Isolate');
INSERT INTO CatOut VALUES ('P-100', 40, 'Relay'), ('p-200', 41, 'Current'), ('P''Q', 41, 'Current');
INSERT INTO ObPartsExtention (Item, SWRec, Menu, Switch, SwitchDigits, SWValue, SWCode, Grp, Ns, Nv, Nw) VALUES
  ('P-100', 1, 0, 4, 1, 0, 'SuffixWidth', 'Z-', NULL, NULL, NULL),
  ('P-100', 12, 0, 1, 1, 2, 'IN2', 'A', NULL, NULL, NULL),
  ('P-100', 11, 0, 1, 1, 1, 'IN1', 'A', NULL, NULL, NULL),
  ('P-100', 13, 0, 2, 1, -3, 'OUT1', 'B', NULL, NULL, NULL),
  ('P-100', 14, 0, 3, 1, 5, 'Double', 'Z', NULL, NULL, NULL),
  ('P-100', 15, 0, 2, 1, 7, 'OUTOLD', 'B', 2, 8, 1),
  ('P-100', 16, 0, 2, 1, 9, 'NOOPTION', 'B', NULL, NULL, NULL),
  ('p-200', 1, 0, 3, 1, 0, 'SuffixWidth', 'Z', NULL, NULL, NULL);
INSERT INTO obPartsOptions (SWCode, Typ, SWHeading, SWDesc, AddPrice, Helper) VALUES
  ('SuffixWidth', 'ZZZ', 'Width', 'w', 0, NULL),
  ('IN1', 'A', 'Input', 'One volt', 10, 'help 1'),
  ('IN2', 'A', 'Input', 'Two volt', 20.25, 'help 2'),
  ('OUT1', 'B', 'Output', 'Relay', -1.5, ''),
  ('Double', 'ZZZ', 'Double', 'd', 0, NULL),
  ('OUTOLD', 'B', 'Output', 'Old relay', 0, NULL);
)sql";

// Detail of one part. The LEFT JOIN gives one row per extension row, and a single row with a Null
// SWCode when there is none: P-100 has seven, ACC-1 none. The single ? is the item, matched
// without regard to case.
const QString kPartDetail = QStringLiteral(
    "SELECT ObParts.Item, ObParts.Description, ObParts.P_Sell, ObPartsExtention.SWCode, "
    "ObPartsCat.ProdType AS PT FROM (ObParts LEFT JOIN ObPartsExtention ON ObParts.Item = "
    "ObPartsExtention.Item) INNER JOIN ObPartsCat ON ObParts.ItemBase = ObPartsCat.ItemBase "
    "WHERE ObParts.Item=?;");

// Text search over items and descriptions. The typed text goes into both ? places and the query
// wraps it in '*'. The textSearch rows expect the outer stars to act as wildcards while the user's
// own %, _, [, *, ? and # match only themselves. Only parts with a true Sq, a ProdType other than
// 99 and a true Cat are offered.
const QString kTextSearch = QStringLiteral(
    "SELECT ObParts.Item, ObParts.Description AS PartDes, ObPartsCat.ProdType as PT "
    "FROM ObParts INNER JOIN ObPartsCat ON ObParts.ItemBase = ObPartsCat.ItemBase "
    "Where (ObParts.Sq = True And ObPartsCat.ProdType <> 99 And ObPartsCat.Cat = True)"
    "AND (ObParts.Item Like '*' & ? & '*' OR ObParts.Description Like '*' & ? & '*') "
    "ORDER BY ObPartsCat.ProdType, ObParts.Description;");

// Wizard load for one item. The inner joins drop extension rows without an option row (SWRec 16,
// NOOPTION). The test expects "Ns = null" to keep rows whose Ns is Null and to drop SWRec 15,
// whose Ns is 2. For P-100 the order Grp, Typ, SWValue, Switch gives 11 and 12 (Grp A, SWValue 1
// then 2), then 13 (B), 14 (Z) and 1 (Z-), since Z sorts before Z-. The parser accepts DISTINCTROW
// and the CR LF line breaks.
const QString kWizardLoad = QStringLiteral(
    "SELECT DISTINCTROW obParts.Item, obParts.Description, obParts.P_Sell, "
    "obPartsExtention.SwRec , obPartsExtention.Menu, obPartsExtention.Switch, "
    "obPartsExtention.SwitchDigits, obPartsExtention.SWValue, obPartsExtention.SWCode, "
    "obPartsExtention.Grp, obPartsOptions.Typ, obPartsOptions.SWHeading, obPartsOptions.SWDesc, "
    "obPartsOptions.AddPrice, obPartsOptions.Hed1, obPartsOptions.Cal1, obPartsOptions.Hed2, "
    "obPartsOptions.Cal2, obPartsOptions.Hed3, obPartsOptions.Cal3, obPartsOptions.Helper \r\n"
    "FROM ( obParts INNER JOIN obPartsExtention ON obParts.Item = obPartsExtention.Item) "
    "INNER JOIN obPartsOptions ON obPartsExtention.SWCode = obPartsOptions.SWCode "
    "WHERE obParts.Item = ? AND obPartsExtention.Ns = null "
    "ORDER BY obPartsExtention.Grp, obPartsOptions.Typ, obPartsExtention.SWValue, "
    "obPartsExtention.Switch;");

// Alternate codes: only extension rows with Ns, Nv, Nw, SWValue and Switch all set survive. For
// P-100 that is SWRec 15 alone (Ns 2, Nv 8, Nw 1, option "Old relay").
const QString kAlternateCodes = QStringLiteral(
    "SELECT DISTINCTROW obPartsExtention.Switch, obPartsExtention.SwitchDigits, \r\n"
    "obPartsExtention.SWValue, obPartsExtention.Ns, obPartsExtention.Nv, obPartsExtention.Nw, "
    "obPartsOptions.SWHeading, obPartsOptions.SWDesc \r\n"
    "FROM obPartsExtention INNER JOIN obPartsOptions ON obPartsExtention.SWCode = "
    "obPartsOptions.SWCode\r\n"
    "Where (((obPartsExtention.Ns) Is Not Null) And ((obPartsExtention.Nv) Is Not Null) And "
    "((obPartsExtention.Nw) Is Not Null) And ((obPartsExtention.SWValue) Is Not Null) And "
    "((obPartsExtention.Switch) Is Not Null) And ((obPartsExtention.Item) = ?))\r\n"
    "ORDER BY \r\nobPartsExtention.Grp, obPartsOptions.Typ, obPartsExtention.SWValue, "
    "obPartsExtention.Switch;");

// Shared start of the guide queries, joining each part to its input, function and output rows. It
// ends in a space so a WHERE clause can be appended directly, and callers add kGuideOrder after
// that.
const QString kGuideBase = QStringLiteral(
    "SELECT CatIn.FunGrp AS InFG, CatIn.Title AS Input, CatFun.FunGrp AS InFF, CatFun.Title AS "
    "InFun, CatOut.FunGrp AS OutFF, CatOut.Title AS OutFun, ObParts.Item, ObParts.Description AS "
    "[Desc], ObPartsCat.ProdType as PT  FROM (((ObParts INNER JOIN ObPartsCat ON ObParts.ItemBase "
    "= ObPartsCat.ItemBase) INNER JOIN CatFun ON ObParts.Item = CatFun.Item) INNER JOIN CatIn ON "
    "ObParts.Item = CatIn.Item) INNER JOIN CatOut ON ObParts.Item = CatOut.Item ");

// Begins with a space so it can follow a WHERE clause that does not end in one. Ties on the three
// titles fall through to ProdType and the further keys.
const QString kGuideOrder = QStringLiteral(
    " ORDER BY CatIn.Title, CatFun.Title, CatOut.Title, ObPartsCat.ProdType, ObParts.BoxStock, "
    "ObParts.ProdGrp, ObPartsCat.Sort;");

// Reads one column of every row as text, with Null shown as <null>. An empty recordset returns at
// once because MoveFirst on it throws (see cursorMoves). The cursor is left at EOF, so callers
// that read fields afterwards call MoveFirst first.
QStringList Column(Recordset& rs, const QString& name) {
    QStringList values;
    if (rs.RecordCount() == 0)
        return values;
    for (rs.MoveFirst(); !rs.EOF_(); rs.MoveNext()) {
        const Variant& v = rs.Fields(name);
        values << (v.IsNull() ? QStringLiteral("<null>") : v.ToText());
    }
    return values;
}

// SHA-256 of the whole file, or an empty array when it cannot be opened. cleanupTestCase compares
// the value from before the run with the one after it.
QByteArray FileHash(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

}  // namespace

// Tests against one catalogue folder built in initTestCase and shared through db_. A few tests
// build their own small folders to hold damaged values or values at the limits.
class TestDbEngine final : public QObject {
    Q_OBJECT

private slots:
    // The hash is taken before the database is opened, so a write made at any point while the
    // tests run, opening included, shows up in cleanupTestCase.
    void initTestCase() {
        folder_ = MakeCatalogueFolder(QString::fromUtf8(kFixture));
        cataloguePath_ = QDir(folder_).filePath(QLatin1String(catalogue::kCatalogueFileName));
        hashBefore_ = FileHash(cataloguePath_);
        db_ = OpenCatalogueDatabase(folder_);
    }

    // Joins each part to CatProdSearchTilles on the input function group. The Typ = 'I' filter
    // drops the (10, 'ignored', 'O') title, and ProdType 1 or 2 keeps P-100, P'Q and p-200.
    void guideInputTitles() {
        const QString sql = QStringLiteral(
            "SELECT CatProdSearchTilles.Title, CatProdSearchTilles.FunGrp, CatIn.FunGrp AS InFG, "
            "CatIn.Title AS Input, CatFun.FunGrp AS InFF, CatFun.Title AS InFun, CatOut.FunGrp AS "
            "OutFF, CatOut.Title AS OutFun, ObParts.Item, ObParts.Description AS [Desc], "
            "ObPartsCat.ProdType as PT  FROM ((((ObParts INNER JOIN ObPartsCat ON "
            "ObParts.ItemBase = ObPartsCat.ItemBase) INNER JOIN CatFun ON ObParts.Item = "
            "CatFun.Item) INNER JOIN CatIn ON ObParts.Item = CatIn.Item) INNER JOIN CatOut ON "
            "ObParts.Item = CatOut.Item) INNER JOIN CatProdSearchTilles ON CatIn.FunGrp = "
            "CatProdSearchTilles.FunGrp WHERE CatProdSearchTilles.Typ = 'I' AND ( "
            "(ObPartsCat.ProdType = 1) OR (ObPartsCat.ProdType = 2)) ORDER BY "
            "CatProdSearchTilles.Title;");
        auto rs = db_->OpenRecordset(sql);
        // Titles sort without regard to case: "current" before "Voltage".
        QCOMPARE(Column(*rs, QStringLiteral("Title")),
                 QStringList({QStringLiteral("current"), QStringLiteral("Voltage"),
                              QStringLiteral("Voltage")}));
        // Title and FunGrp name the CatProdSearchTilles columns, because the CatIn columns are
        // aliased to Input and InFG.
        QCOMPARE(Column(*rs, QStringLiteral("FunGrp")),
                 QStringList({QStringLiteral("20"), QStringLiteral("10"), QStringLiteral("10")}));
        // "desc" finds the column aliased [Desc]: the brackets only quote the name, and letter
        // case is ignored. The first row is p-200 because its title "current" sorts first.
        QCOMPARE(Column(*rs, QStringLiteral("desc")).first(), QStringLiteral("alarm trip"));
    }

    // Three steps narrow the guide by input group, then function group, then output group, each on
    // ProdType 1, which holds P-100 and P'Q.
    void guideFunctionsOutputsProducts() {
        auto functions = db_->OpenRecordset(
            kGuideBase +
            QStringLiteral("WHERE CatIn.FunGrp = 10 AND ( (ObPartsCat.ProdType = 1))") +
            kGuideOrder);
        // Both ProdType 1 parts share function group 30.
        QCOMPARE(Column(*functions, QStringLiteral("InFF")),
                 QStringList({QStringLiteral("30"), QStringLiteral("30")}));
        // Equal input and function titles leave the order to CatOut.Title: Current (P'Q) before
        // Relay (P-100).
        QCOMPARE(Column(*functions, QStringLiteral("OutFun")),
                 QStringList({QStringLiteral("Current"), QStringLiteral("Relay")}));

        auto outputs = db_->OpenRecordset(
            kGuideBase +
            QStringLiteral("Where (((CatIn.FunGrp) = 10)  AND ( (ObPartsCat.ProdType = 1))AND "
                           "((CatFun.FunGrp) = 30))") +
            kGuideOrder);
        // Same order as above, so P'Q's output group 41 comes before P-100's 40.
        QCOMPARE(Column(*outputs, QStringLiteral("OutFF")),
                 QStringList({QStringLiteral("41"), QStringLiteral("40")}));

        // Output group 41 leaves only P'Q; this time the ORDER BY is written out rather than taken
        // from kGuideOrder.
        auto products = db_->OpenRecordset(
            kGuideBase +
            QStringLiteral("Where ((CatIn.FunGrp = 10)  AND ( (ObPartsCat.ProdType = 1))AND "
                           "(CatFun.FunGrp = 30) AND (CatOut.FunGrp = 41)) ") +
            QStringLiteral("ORDER BY CatIn.Title, CatFun.Title, CatOut.Title, "
                           "ObPartsCat.ProdType, ObParts.BoxStock, ObParts.ProdGrp, "
                           "ObPartsCat.Sort;"));
        // "ITEM" matches the Item column in any case, and the quote in P'Q comes back unescaped.
        QCOMPARE(Column(*products, QStringLiteral("ITEM")), QStringList({QStringLiteral("P'Q")}));
        products->MoveFirst();
        QCOMPARE(products->Fields(QStringLiteral("PT")).kind(), Variant::Kind::Int32);
    }

    // Each row gives the typed text and the items expected, in the query's order.
    void textSearch_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("items");
        // "PRESS" matches the descriptions of P-100, OLD-1, HID-1 and NOSQ, but only P-100 passes
        // the ProdType, Cat and Sq filters.
        QTest::newRow("letter case ignored, filters applied")
            << "PRESS" << QStringList{QStringLiteral("P-100")};
        QTest::newRow("ordered by type then description")
            << "p-" << QStringList{QStringLiteral("P-100"), QStringLiteral("p-200")};
        QTest::newRow("single quote found literally")
            << "P'Q" << QStringList{QStringLiteral("P'Q")};
        QTest::newRow("percent found literally") << "50%" << QStringList{QStringLiteral("P'Q")};
        QTest::newRow("percent is no wildcard") << "%" << QStringList{QStringLiteral("P'Q")};
        // P'Q holds "off_x". If _ matched any character, "o_f" would find "off", so the empty
        // result shows _ is taken literally.
        QTest::newRow("underscore is no wildcard") << "o_f" << QStringList{};
        QTest::newRow("underscore found literally")
            << "off_x" << QStringList{QStringLiteral("P'Q")};
        QTest::newRow("brackets found literally") << "[new]" << QStringList{QStringLiteral("P'Q")};
        QTest::newRow("star found literally") << "*star*" << QStringList{QStringLiteral("P'Q")};
        // If * were a wildcard this would match P-100.
        QTest::newRow("star is no wildcard") << "p*100" << QStringList{};
        QTest::newRow("question mark found literally")
            << "?q" << QStringList{QStringLiteral("P'Q")};
        QTest::newRow("hash found literally") << "#1" << QStringList{QStringLiteral("P'Q")};
        QTest::newRow("non-ASCII letter case ignored")
            << QStringLiteral("FÜR ÖL – FÜH") << QStringList{QStringLiteral("DASH-1")};
        QTest::newRow("signs that fold to ASCII letters")
            << "300 k, MASS" << QStringList{QStringLiteral("KELV-1")};
        // The text is bound as a value, so its quote and comment marks only take part in the LIKE
        // match.
        QTest::newRow("SQL in the text stays text") << "' OR 1=1 --" << QStringList{};
        // All eight offered parts, ordered by ProdType 1, 2 and then 20. Within type 1, NULLD's
        // Null description sorts before EMPTYD's empty one, and both come ahead of the texts.
        // OLD-1, HID-1 and NOSQ stay out through the filters.
        QTest::newRow("empty text finds every offered part")
            << "" << QStringList{QStringLiteral("NULLD"),  QStringLiteral("EMPTYD"),
                                 QStringLiteral("P-100"),  QStringLiteral("P'Q"),
                                 QStringLiteral("DASH-1"), QStringLiteral("p-200"),
                                 QStringLiteral("KELV-1"), QStringLiteral("ACC-1")};
        // NULLD is found through its item name only; its Null description does not match "NULL".
        QTest::newRow("a Null description never matches")
            << "NULL" << QStringList{QStringLiteral("NULLD")};
    }

    void textSearch() {
        QFETCH(QString, typed);
        QFETCH(QStringList, items);
        // Both ? places receive the same text, one compared with the item and one with the
        // description.
        auto rs = db_->OpenRecordset(kTextSearch, catalogue::dbOpenDynaset, {typed, typed});
        QCOMPARE(Column(*rs, QStringLiteral("ITEM")), items);
    }

    void partDetailUsesLeftJoin() {
        auto withOptions =
            db_->OpenRecordset(kPartDetail, catalogue::dbOpenDynaset, {QStringLiteral("p-100")});
        QCOMPARE(withOptions->RecordCount(), 7L);  // found without regard to case
        auto without =
            db_->OpenRecordset(kPartDetail, catalogue::dbOpenDynaset, {QStringLiteral("ACC-1")});
        // ACC-1 has no extension row, but the LEFT JOIN still yields it once.
        QCOMPARE(without->RecordCount(), 1L);
        // The unmatched right-hand side gives a Null SWCode.
        QVERIFY(without->Fields(QStringLiteral("SWCode")).IsNull());
        // "pt" finds the alias PT; ACC-1 is in B20, whose ProdType is 20.
        QCOMPARE(without->Fields(QStringLiteral("pt")).ToDouble(), 20.0);
        QCOMPARE(without->Fields(QStringLiteral("P_Sell")).kind(), Variant::Kind::Currency);
        auto none =
            db_->OpenRecordset(kPartDetail, catalogue::dbOpenDynaset, {QStringLiteral("NOPE")});
        QCOMPARE(none->RecordCount(), 0L);
        // On an empty recordset MoveLast throws rather than leaving the cursor at EOF.
        QVERIFY_THROWS_EXCEPTION(EngineError, none->MoveLast());
    }

    void wizardLoad() {
        auto rs =
            db_->OpenRecordset(kWizardLoad, catalogue::dbOpenSnapshot, {QStringLiteral("P-100")});
        // Superseded (Ns set) and option-less records stay out; order Grp, Typ, SWValue, Switch.
        QCOMPARE(Column(*rs, QStringLiteral("SWRec")),
                 QStringList({QStringLiteral("11"), QStringLiteral("12"), QStringLiteral("13"),
                              QStringLiteral("14"), QStringLiteral("1")}));
        rs->MoveFirst();
        // Two spellings of the same name give the same field.
        QCOMPARE(rs->Fields(QStringLiteral("SwRec")), rs->Fields(QStringLiteral("SWREC")));
        QCOMPARE(rs->Fields(QStringLiteral("Switch")).kind(), Variant::Kind::Int16);
        QCOMPARE(rs->Fields(QStringLiteral("SwRec")).kind(), Variant::Kind::Int32);
        QCOMPARE(rs->Fields(QStringLiteral("SWValue")).kind(), Variant::Kind::Double);
        // P_Sell of 125.5 is held as a count scaled by 10000: 125.5 × 10000 = 1255000.
        QCOMPARE(rs->Fields(QStringLiteral("P_Sell")).CurrencyValue(), int64_t{1255000});
        // No Hed1 value is set in the fixture, so the field is Null.
        QVERIFY(rs->Fields(QStringLiteral("Hed1")).IsNull());
        // The second row is SWRec 12 with option IN2, whose AddPrice of 20.25 becomes 202500.
        rs->MoveNext();
        QCOMPARE(rs->Fields(QStringLiteral("AddPrice")).CurrencyValue(), int64_t{202500});
    }

    // A field by name, letter case ignored as Qt ignores it: the first column of that name,
    // among names alike in length and first and last letter, long names, and names folded from
    // beyond ASCII.
    void fieldsByName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("value");  // -1: no such column
        // Each column holds its 1-based position, so the value names the column that was found.
        QTest::newRow("as spelt") << QStringLiteral("SWRec") << 1;
        // SWRec and swrec differ only in case, and the first one, SWRec, wins.
        QTest::newRow("other case: the first of two") << QStringLiteral("SWREC") << 1;
        // Ab1c and Ab2c share length and first and last letter, so a match must also compare the
        // middle letters.
        QTest::newRow("alike names, the second") << QStringLiteral("ab2C") << 4;
        QTest::newRow("alike names, the first") << QStringLiteral("AB1C") << 3;
        QTest::newRow("alike, but no such name") << QStringLiteral("Ab3c") << -1;
        // The fifth column is K, the Kelvin sign U+212A and y; the sign folds to k, so KKY matches
        // it.
        QTest::newRow("Kelvin sign folds to k") << QStringLiteral("KKY") << 5;
        QTest::newRow("other case") << QStringLiteral("DESCRIPTION") << 6;
        // Each of these three names differs from Description by one letter and finds nothing.
        QTest::newRow("one letter short") << QStringLiteral("Descriptio") << -1;
        QTest::newRow("one letter more") << QStringLiteral("Descriptionn") << -1;
        QTest::newRow("one letter other") << QStringLiteral("Desxription") << -1;
        QTest::newRow("a long name") << QStringLiteral("longcolumnnamehere") << 7;
        QTest::newRow("unknown") << QStringLiteral("Typ") << -1;
        // A null QString matches no column.
        QTest::newRow("empty") << QString() << -1;
    }
    void fieldsByName() {
        QFETCH(QString, name);
        QFETCH(int, value);
        const QStringList columns = {QStringLiteral("SWRec"),
                                     QStringLiteral("swrec"),
                                     QStringLiteral("Ab1c"),
                                     QStringLiteral("Ab2c"),
                                     u'K' + QString(QChar(0x212A)) + u'y',
                                     QStringLiteral("Description"),
                                     QStringLiteral("LongColumnNameHere")};
        // Values 1 to 7, one per column, in column order.
        std::vector<Variant> fields;
        for (int i = 1; i <= columns.size(); ++i)
            fields.push_back(Variant::Int32(i));
        // A one-row recordset built straight from names and values, with no database behind it.
        auto rs = Recordset::OfFields(columns, fields);
        rs->MoveFirst();
        // For a missing name, HasField is false and Fields throws.
        if (value < 0) {
            QVERIFY(!rs->HasField(name));
            QVERIFY_THROWS_EXCEPTION(EngineError, rs->Fields(name));
            return;
        }
        QCOMPARE(rs->Fields(name), Variant::Int32(value));
        // The Latin-1 overload must give the same column; every name in the data is ASCII.
        QCOMPARE(rs->Fields(QLatin1StringView(name.toLatin1())), Variant::Int32(value));
    }
    // A column whose name begins with a letter beyond ASCII that folds to ASCII.
    void fieldsByNameFolded() {
        // The first column's name starts with the Kelvin sign, followed by "ey".
        auto rs = Recordset::OfFields(
            {QString(QChar(0x212A)) + QStringLiteral("ey"), QStringLiteral("Item")},
            {Variant::Int32(1), Variant::Int32(2)});
        rs->MoveFirst();
        // KEY finds that column because its first letter folds to k.
        QCOMPARE(rs->Fields(QStringLiteral("KEY")), Variant::Int32(1));
        QCOMPARE(rs->Fields(QLatin1StringView("item")), Variant::Int32(2));
        // A longer name that starts with a column's name is not a match.
        QVERIFY(!rs->HasField(QStringLiteral("Items")));
    }

    // A name the program spells once is looked up by each recordset for its own columns: the
    // same field as by text, on recordsets whose columns differ, unknown names refused each time.
    void fieldsByFieldName() {
        // Static, so the same FieldName objects serve both rounds and both recordsets.
        static const catalogue::FieldName rec("SWRec");
        static const catalogue::FieldName missing("Typ");
        // SWRec is the second column here and the only column in second, so one name must resolve
        // to a different position in each recordset.
        auto first = Recordset::OfFields({QStringLiteral("Item"), QStringLiteral("swrec")},
                                         {Variant::Int32(1), Variant::Int32(2)});
        auto second = Recordset::OfFields({QStringLiteral("SWREC")}, {Variant::Int32(3)});
        first->MoveFirst();
        second->MoveFirst();
        // The second round repeats the lookups, so any position kept from the first round must
        // still be the right one for each recordset.
        for (int round = 0; round < 2; ++round) {
            QCOMPARE(first->Fields(rec), Variant::Int32(2));
            QCOMPARE(second->Fields(rec), Variant::Int32(3));
            QVERIFY_THROWS_EXCEPTION(EngineError, first->Fields(missing));
        }
        // After Close, even a FieldName lookup throws.
        second->Close();
        QVERIFY_THROWS_EXCEPTION(EngineError, second->Fields(rec));
    }

    // A find by number gives the row the criteria text gives, the first time (row by row) and
    // after (through the column's index), text and null fields among the numbers: record
    // numbers (an index by number) and numbers of any kind (an index by hash).
    void findFirstNumber_data() {
        QTest::addColumn<std::vector<Variant>>("fields");
        QTest::addColumn<std::vector<double>>("numbers");
        // The value 3 appears as Int32 at row 0 and as Double at row 4. The value 7 appears as the
        // text " 7 " at row 1 and as Int32 at row 3, with a Null at row 2. No row holds 8, -1, 2.5
        // or 1e9, and -0.0 is tried beside 0.
        QTest::newRow("record numbers")
            << std::vector<Variant>{Variant::Int32(3),  Variant::Text(QStringLiteral(" 7 ")),
                                    Variant::Null(),    Variant::Int32(7),
                                    Variant::Double(3), Variant::Int32(0)}
            << std::vector<double>{3.0, 7.0, 8.0, -1.0, 0.0, -0.0, 2.5, 1e9};
        // Each value appears in two kinds: 2.5 as Double and as text, 0 as Int32 and as Double
        // -0.0. The text search decides which of the two is found first.
        QTest::newRow("fractions, negatives and large numbers")
            << std::vector<Variant>{Variant::Double(2.5), Variant::Int32(-4),
                                    Variant::Double(1e9), Variant::Text(QStringLiteral("2.5")),
                                    Variant::Int32(0),    Variant::Double(-0.0)}
            << std::vector<double>{2.5, -4.0, 1e9, 0.0, -0.0, 3.0};
    }
    // Three recordsets hold the same rows. One is searched by criteria text, one by column name
    // and number, and one by FieldName and number. For every number all three must agree on
    // NoMatch and position.
    void findFirstNumber() {
        QFETCH(std::vector<Variant>, fields);
        QFETCH(std::vector<double>, numbers);
        static const catalogue::FieldName rec("SWRec");
        const QStringList columns = {QStringLiteral("SWRec")};
        auto byText = Recordset::OfFields(columns, fields);
        auto byNumber = Recordset::OfFields(columns, fields);
        auto byName = Recordset::OfFields(columns, fields);
        // Three rounds over the same numbers: the first find on a column goes row by row, later
        // finds go through the column's index, and every round must still agree with the text
        // search.
        for (int round = 0; round < 3; ++round) {
            for (const double number : numbers) {
                // The criteria text is built with QString::arg, so the text search parses the
                // number as arg formats it.
                byText->FindFirst(QStringLiteral("SWRec = %1").arg(number));
                byNumber->FindFirstNumber(QStringLiteral("swrec"), number);
                byName->FindFirstNumber(rec, number);
                // After a miss the position is compared too, so both ways must keep the same
                // current row.
                QCOMPARE(byNumber->NoMatch(), byText->NoMatch());
                QCOMPARE(byNumber->AbsolutePosition(), byText->AbsolutePosition());
                QCOMPARE(byName->NoMatch(), byText->NoMatch());
                QCOMPARE(byName->AbsolutePosition(), byText->AbsolutePosition());
            }
        }
        // An unknown column name throws rather than setting NoMatch.
        QVERIFY_THROWS_EXCEPTION(EngineError, byNumber->FindFirstNumber(QStringLiteral("Typ"), 1));
    }

    void alternateCodes() {
        auto rs = db_->OpenRecordset(kAlternateCodes, catalogue::dbOpenSnapshot,
                                     {QStringLiteral("P-100")});
        // Only SWRec 15 has Ns, Nv and Nw all set.
        QCOMPARE(rs->RecordCount(), 1L);
        QCOMPARE(rs->Fields(QStringLiteral("SWDesc")).ToText(), QStringLiteral("Old relay"));
        // Ns comes back as Int16, while Nv is compared as a number, 8.
        QCOMPARE(rs->Fields(QStringLiteral("Ns")).kind(), Variant::Kind::Int16);
        QCOMPARE(rs->Fields(QStringLiteral("Nv")).ToDouble(), 8.0);
    }

    void valueKinds() {
        auto rs = db_->OpenRecordset(
            QStringLiteral("SELECT Item, Description, P_Sell, Sq FROM ObParts ORDER BY Item"));
        QHash<QString, std::pair<Variant, Variant>> byItem;
        // A freshly opened recordset already stands on its first row, so no MoveFirst is needed.
        for (; !rs->EOF_(); rs->MoveNext()) {
            byItem.insert(
                rs->Fields(QStringLiteral("Item")).ToText(),
                {rs->Fields(QStringLiteral("Description")), rs->Fields(QStringLiteral("P_Sell"))});
        }
        // NULLD's Description is Null while EMPTYD's is an empty Text value; the two are kept
        // apart.
        QVERIFY(byItem.value(QStringLiteral("NULLD")).first.IsNull());
        QCOMPARE(byItem.value(QStringLiteral("EMPTYD")).first, Variant::Text(QString()));
        QVERIFY(byItem.value(QStringLiteral("NULLD")).second.IsNull());
        // 99.99 × 10000 = 999900.
        QCOMPARE(byItem.value(QStringLiteral("p-200")).second, Variant::Currency(999900));
        QCOMPARE(byItem.value(QStringLiteral("P'Q")).second, Variant::Currency(100000));
        // DASH-1's price is stored as the text '12.3456' and still reads as Currency 123456.
        QCOMPARE(byItem.value(QStringLiteral("DASH-1")).second, Variant::Currency(123456));

        auto flags = db_->OpenRecordset(QStringLiteral(
            "SELECT Sq, Item FROM ObParts WHERE Item IN ('P-100', 'p-200', 'NOSQ') ORDER BY Item"));
        // In item order, ignoring case, the rows are NOSQ, P-100 and p-200. NOSQ's Sq of 0 reads
        // False, and both -1 and 1 read True.
        QCOMPARE(
            Column(*flags, QStringLiteral("Sq")),
            QStringList({QStringLiteral("False"), QStringLiteral("True"), QStringLiteral("True")}));
        flags->MoveFirst();
        QCOMPARE(flags->Fields(QStringLiteral("Sq")).kind(), Variant::Kind::Bool);

        // No FROM clause: the row is built from literal expressions only.
        auto expressions = db_->OpenRecordset(
            QStringLiteral("SELECT 3000000000 AS Big, 7 AS Small, 1.5 AS Half, 'x' AS T"));
        // 3000000000 exceeds the 32-bit range, so it comes back as Double, while 7 fits and stays
        // Int32.
        QCOMPARE(expressions->Fields(QStringLiteral("Big")).kind(), Variant::Kind::Double);
        QCOMPARE(expressions->Fields(QStringLiteral("Small")), Variant::Int32(7));
        QCOMPARE(expressions->Fields(QStringLiteral("Half")), Variant::Double(1.5));
        QCOMPARE(expressions->Fields(QStringLiteral("T")), Variant::Text(QStringLiteral("x")));
    }

    void valuesThatDoNotFitTheirColumn() {
        // A damaged catalogue: values of the wrong kind come out as they are stored.
        const QString folder = MakeCatalogueFolder(QStringLiteral(
            "INSERT INTO ObPartsExtention (Item, SWRec, Menu, Switch, SWValue, Grp) VALUES "
            "('X', 'abc', 70000, 3.5, 'high', x'00ff'), ('Y', 9999999999, -5, 2, 1e308, 'G');"
            "INSERT INTO obPartsOptions (SWCode, AddPrice, Typ) VALUES ('A', 'dear', 'x'), "
            "('B', 1e300, 'y'), ('C', '-0.00005', 'z');"
            "INSERT INTO ObParts (Item, Sq) VALUES ('P', 'yes');"));
        auto db = OpenCatalogueDatabase(folder);
        auto rs = db->OpenRecordset(QStringLiteral(
            "SELECT SWRec, Menu, Switch, SWValue, Grp FROM ObPartsExtention ORDER BY Item"));
        // 'abc' in the SWRec column stays text.
        QCOMPARE(rs->Fields(QStringLiteral("SWRec")), Variant::Text(QStringLiteral("abc")));
        // Menu gives Int16 for -5 below; 70000 is beyond that range and reads as Int32.
        QCOMPARE(rs->Fields(QStringLiteral("Menu")), Variant::Int32(70000));
        // 3.5 in Switch keeps its fraction as a Double.
        QCOMPARE(rs->Fields(QStringLiteral("Switch")), Variant::Double(3.5));
        QCOMPARE(rs->Fields(QStringLiteral("SWValue")), Variant::Text(QStringLiteral("high")));
        // The blob x'00ff' in Grp reads as Text.
        QCOMPARE(rs->Fields(QStringLiteral("Grp")).kind(), Variant::Kind::Text);
        rs->MoveNext();
        // 9999999999 exceeds 32 bits and reads as Double.
        QCOMPARE(rs->Fields(QStringLiteral("SWRec")).kind(), Variant::Kind::Double);
        QCOMPARE(rs->Fields(QStringLiteral("Menu")), Variant::Int16(-5));
        // A find still matches that Double value.
        rs->FindFirst(QStringLiteral("SWRec = 9999999999"));
        QVERIFY(!rs->NoMatch());

        // Ordered by SWCode: A ('dear'), B (1e300), C ('-0.00005').
        auto prices = db->OpenRecordset(
            QStringLiteral("SELECT AddPrice FROM obPartsOptions ORDER BY SWCode"));
        QCOMPARE(prices->Fields(QStringLiteral("AddPrice")), Variant::Text(QStringLiteral("dear")));
        prices->MoveNext();
        // 1e300 is beyond the Currency range and reads as Double.
        QCOMPARE(prices->Fields(QStringLiteral("AddPrice")).kind(), Variant::Kind::Double);
        prices->MoveNext();
        // -0.00005 × 10000 = -0.5, which comes out as Currency -1.
        QCOMPARE(prices->Fields(QStringLiteral("AddPrice")), Variant::Currency(-1));

        auto flag = db->OpenRecordset(QStringLiteral("SELECT Sq FROM ObParts"));
        // 'yes' in Sq, which reads as Bool elsewhere, stays text here.
        QCOMPARE(flag->Fields(QStringLiteral("Sq")), Variant::Text(QStringLiteral("yes")));
    }

    void currencyAtItsLimits() {
        // Money kept as text (as imports from the old format keep it) is read exactly up to the
        // type's limits; beyond them it stays text.
        const QString folder = MakeCatalogueFolder(QStringLiteral(
            "CREATE TABLE Money (N INTEGER, Amount CURRENCY BLOB);"
            "INSERT INTO Money VALUES (1, '-922337203685477.5808'), (2, '922337203685477.5807'),"
            " (3, '922337203685477.5808'), (4, '-9223372036854775.808');"));
        auto db = OpenCatalogueDatabase(folder);
        auto rs = db->OpenRecordset(QStringLiteral("SELECT Amount FROM Money ORDER BY N"));
        // -922337203685477.5808 × 10000 = -9223372036854775808, the smallest int64.
        QCOMPARE(rs->Fields(QStringLiteral("Amount")), Variant::Currency(INT64_MIN));
        rs->MoveNext();
        // 922337203685477.5807 × 10000 = 9223372036854775807, the largest int64.
        QCOMPARE(rs->Fields(QStringLiteral("Amount")), Variant::Currency(INT64_MAX));
        rs->MoveNext();
        // One unit above the largest value, so it stays text.
        QCOMPARE(rs->Fields(QStringLiteral("Amount")).kind(), Variant::Kind::Text);
        rs->MoveNext();
        // Ten times the smallest value, so it stays text.
        QCOMPARE(rs->Fields(QStringLiteral("Amount")).kind(), Variant::Kind::Text);
    }

    void cursorMoves() {
        auto rs = db_->OpenRecordset(QStringLiteral(
            "SELECT Item FROM ObParts WHERE Item IN ('P-100', 'p-200') ORDER BY Item"));
        // A fresh recordset with rows stands on its first row, not at BOF.
        QVERIFY(!rs->BOF());
        QCOMPARE(rs->Fields(QStringLiteral("item")).ToText(), QStringLiteral("P-100"));
        rs->MoveNext();
        rs->MoveNext();  // past the last row: EOF, no error
        QVERIFY(rs->EOF_());
        // At EOF there is no current row, so reading a field throws.
        QVERIFY_THROWS_EXCEPTION(EngineError, rs->Fields(QStringLiteral("Item")));
        // A second MoveNext at EOF throws NoCurrentRecord with exactly this description.
        try {
            rs->MoveNext();
            QFAIL("MoveNext at EOF must fail");
        } catch (const EngineError& e) {
            QCOMPARE(e.Number(), catalogue::err::NoCurrentRecord);
            QCOMPARE(e.Description(), QStringLiteral("No current record."));
        }
        rs->MoveLast();
        QCOMPARE(rs->Fields(QStringLiteral("Item")).ToText(), QStringLiteral("p-200"));
        // Two MovePrevious calls from the second of two rows reach BOF, and a third throws.
        rs->MovePrevious();
        rs->MovePrevious();
        QVERIFY(rs->BOF());
        QVERIFY_THROWS_EXCEPTION(EngineError, rs->MovePrevious());
        try {
            rs->MoveFirst();
            rs->Fields(QStringLiteral("NoSuchField"));
            QFAIL("an unknown field must fail");
        } catch (const EngineError& e) {
            QCOMPARE(e.Number(), catalogue::err::ItemNotFound);
        }
        // After Close, any move throws ObjectInvalid.
        rs->Close();
        try {
            rs->MoveFirst();
            QFAIL("a closed recordset must fail");
        } catch (const EngineError& e) {
            QCOMPARE(e.Number(), catalogue::err::ObjectInvalid);
        }

        // With no rows the recordset is at both EOF and BOF, moves throw, and FindFirst only sets
        // NoMatch.
        auto empty =
            db_->OpenRecordset(QStringLiteral("SELECT Item FROM ObParts WHERE Item = 'none'"));
        QVERIFY(empty->EOF_());
        QVERIFY(empty->BOF());
        QCOMPARE(empty->RecordCount(), 0L);
        QVERIFY_THROWS_EXCEPTION(EngineError, empty->MoveFirst());
        QVERIFY_THROWS_EXCEPTION(EngineError, empty->MoveNext());
        empty->FindFirst(QStringLiteral("Item = 'x'"));
        QVERIFY(empty->NoMatch());
    }

    // Two columns whose names differ only in case. Lookup returns the first, while ColumnNames
    // keeps both spellings in select order.
    void sameNameFirstWins() {
        auto rs = db_->OpenRecordset(
            QStringLiteral(
                "SELECT ObParts.Item, ObPartsCat.ItemBase AS item, ObParts.ItemBase FROM ObParts "
                "INNER JOIN ObPartsCat ON ObParts.ItemBase = ObPartsCat.ItemBase WHERE "
                "ObParts.Item = ?"),
            catalogue::dbOpenDynaset, {QStringLiteral("ACC-1")});
        // The first column holds ACC-1; the aliased ObPartsCat.ItemBase holds B20.
        QCOMPARE(rs->Fields(QStringLiteral("ITEM")).ToText(), QStringLiteral("ACC-1"));
        QCOMPARE(rs->ColumnNames(), QStringList({QStringLiteral("Item"), QStringLiteral("item"),
                                                 QStringLiteral("ItemBase")}));
    }

    // Finds over P-100's wizard rows, which come in the order 11, 12, 13, 14, 1.
    void findOnWizardRows() {
        auto rs =
            db_->OpenRecordset(kWizardLoad, catalogue::dbOpenSnapshot, {QStringLiteral("P-100")});
        // The extra space before the value is accepted.
        rs->FindFirst(QStringLiteral("SWRec =  13"));
        QVERIFY(!rs->NoMatch());
        QCOMPARE(rs->Fields(QStringLiteral("SWCode")).ToText(), QStringLiteral("OUT1"));
        // Typ = 'a' matches 'A' without regard to case; rows 11 and 12 have Switch 1 and Typ A.
        rs->FindFirst(QStringLiteral("Switch = 1 And Typ = 'a' "));
        QCOMPARE(rs->Fields(QStringLiteral("SwRec")).ToText(), QStringLiteral("11"));
        // FindNext searches on from the current row.
        rs->FindNext(QStringLiteral("Switch = 1 And Typ = 'a' "));
        QCOMPARE(rs->Fields(QStringLiteral("SwRec")).ToText(), QStringLiteral("12"));
        rs->FindNext(QStringLiteral("Switch = 1 And Typ = 'a' "));
        QVERIFY(rs->NoMatch());
        QCOMPARE(rs->Fields(QStringLiteral("SwRec")).ToText(), QStringLiteral("12"));  // kept
        rs->MoveNext();  // goes on from the kept row
        QCOMPARE(rs->Fields(QStringLiteral("SwRec")).ToText(), QStringLiteral("13"));
        // Only row 14 has SWCode Double together with Switch 3.
        rs->FindFirst(QStringLiteral("SWCode = 'Double' AND Switch = 3"));
        QCOMPARE(rs->Fields(QStringLiteral("SwRec")).ToText(), QStringLiteral("14"));
        // A negative number literal matches the SWValue -3 of row 13.
        rs->FindFirst(QStringLiteral("SWValue = -3"));
        QCOMPARE(rs->Fields(QStringLiteral("SwRec")).ToText(), QStringLiteral("13"));
        rs->FindFirst(QStringLiteral("Hed1 = 'x'"));  // Null matches nothing
        QVERIFY(rs->NoMatch());
        // A malformed criterion throws rather than setting NoMatch.
        QVERIFY_THROWS_EXCEPTION(EngineError, rs->FindFirst(QStringLiteral("SWRec = = 3")));
    }

    // A column found by number again is found through an index: the same rows as the scan of
    // the first find, texts holding numbers and Null fields included.
    void findByNumberAgain_data() {
        QTest::addColumn<QString>("criteria");
        QTest::addColumn<long>("row");  // -1: no match
        QTest::newRow("whole number") << QStringLiteral("V = 5") << 1L;
        QTest::newRow("text holding it") << QStringLiteral("V = 7") << 3L;
        QTest::newRow("fraction") << QStringLiteral("V = 2.5") << 4L;
        QTest::newRow("zero and money") << QStringLiteral("V = 0") << 5L;
        QTest::newRow("negative") << QStringLiteral("V = -1") << 7L;
        QTest::newRow("nowhere") << QStringLiteral("V = 6") << -1L;
        QTest::newRow("not equal scans") << QStringLiteral("V <> 5") << 3L;
    }
    // Rows with N from 0 to 8 hold V values Null, 5, "x", " 7 ", 2.5, Currency 0, Int16 5, -1.0
    // and Int32 0; AbsolutePosition equals N.
    void findByNumberAgain() {
        QFETCH(QString, criteria);
        QFETCH(long, row);
        std::vector<std::vector<Variant>> rows;
        // N takes the row count before each push, so it equals that row's position.
        for (const Variant& value :
             {Variant::Null(), Variant::Int32(5), Variant::Text(QStringLiteral("x")),
              Variant::Text(QStringLiteral(" 7 ")), Variant::Double(2.5), Variant::Currency(0),
              Variant::Int16(5), Variant::Double(-1), Variant::Int32(0)})
            rows.push_back({Variant::Int32(static_cast<int32_t>(rows.size())), value});
        Recordset rs({QStringLiteral("N"), QStringLiteral("V")}, std::move(rows));
        // Each of three finds starts from the last row. FindFirst still searches from the top, and
        // a miss leaves the cursor on row 8.
        for (int find = 0; find < 3; ++find) {
            rs.MoveLast();
            rs.FindFirst(criteria);
            QCOMPARE(rs.NoMatch(), row < 0);
            // For V = 0, Currency 0 at row 5 comes before Int32 0 at row 8. For V <> 5 the
            // expected row 3 shows that Null and the text "x" satisfy neither side.
            QCOMPARE(rs.AbsolutePosition(), row < 0 ? 8L : row);
        }
        // V = 5 finds Int32 5 at row 1, and FindNext goes on to Int16 5 at row 6.
        rs.FindFirst(QStringLiteral("V = 5"));
        rs.FindNext(QStringLiteral("V = 5"));  // on from the found row
        QCOMPARE(rs.AbsolutePosition(), 6L);
    }

    // Connections that share results answer a query they hold from memory: the same rows,
    // which outlive the recordset that read them; other values are another query.
    void sharedResults() {
        // A cache given 1024 * 1024 as its bound; the 64 given below proves too small for one
        // wizard result.
        auto cache = std::make_shared<catalogue::ResultCache>(1024 * 1024);
        // Two more connections to the same folder besides db_, both handed the same cache.
        auto first = OpenCatalogueDatabase(folder_);
        auto second = OpenCatalogueDatabase(folder_);
        first->ShareResults(cache);
        second->ShareResults(cache);
        auto read =
            first->OpenRecordset(kWizardLoad, catalogue::dbOpenSnapshot, {QStringLiteral("P-100")});
        const long count = read->RecordCount();
        QVERIFY(count > 1);
        // Closing the recordset leaves its rows in the cache.
        read->Close();
        QCOMPARE(cache->Count(), size_t(1));
        // Same query and values on the other connection: the count stays 1, so the stored result
        // answers it.
        auto kept = second->OpenRecordset(kWizardLoad, catalogue::dbOpenSnapshot,
                                          {QStringLiteral("P-100")});
        QCOMPARE(cache->Count(), size_t(1));
        QCOMPARE(kept->RecordCount(), count);
        // db_ does not share the cache, so its run reads the file, and the kept rows must match it
        // field by field.
        auto fresh =
            db_->OpenRecordset(kWizardLoad, catalogue::dbOpenSnapshot, {QStringLiteral("P-100")});
        for (; !fresh->EOF_(); fresh->MoveNext(), kept->MoveNext()) {
            for (const QString& column : fresh->ColumnNames())
                QCOMPARE(kept->Fields(column), fresh->Fields(column));
        }
        // Both recordsets run out of rows together.
        QVERIFY(kept->EOF_());
        // Different values make another query and a second entry.
        second->OpenRecordset(kWizardLoad, catalogue::dbOpenSnapshot, {QStringLiteral("p-200")});
        QCOMPARE(cache->Count(), size_t(2));
        // Bounded: a cache too small for a result keeps none.
        auto tiny = std::make_shared<catalogue::ResultCache>(64);
        second->ShareResults(tiny);
        // The tiny cache keeps nothing, so its count stays 0.
        second->OpenRecordset(kWizardLoad, catalogue::dbOpenSnapshot, {QStringLiteral("P-100")});
        QCOMPARE(tiny->Count(), size_t(0));
    }

    // Statements that must fail: a second statement after a SELECT, a DELETE, an unknown table,
    // and a ? with no value.
    void onlyOneReadingStatementRuns() {
        const QString attempts[] = {
            QStringLiteral("SELECT Item FROM ObParts; DELETE FROM ObParts"),
            QStringLiteral("DELETE FROM ObParts"), QStringLiteral("SELECT * FROM NoSuchTable"),
            QStringLiteral("SELECT Item FROM ObParts WHERE Item = ?"),  // a value is missing
        };
        for (const QString& sql : attempts) {
            try {
                db_->OpenRecordset(sql);
                QFAIL(qPrintable(QStringLiteral("ran: ") + sql));
            } catch (const EngineError& e) {
                // Every failure must carry some description text.
                QVERIFY(!e.Description().isEmpty());
            }
        }
        // A failed query leaves the engine usable.
        QCOMPARE(
            db_->OpenRecordset(kPartDetail, catalogue::dbOpenDynaset, {QStringLiteral("ACC-1")})
                ->RecordCount(),
            1L);
    }

    // Both ways of running a query bind its values for one run: a wrong number of them is
    // refused before anything runs, and a run that ends early (a reader that stops it) leaves
    // the statement ready for the next values.
    void valuesAreBoundForOneRun() {
        // Runs kPartDetail through ReadRows and counts the rows. With stopAfter set, the row
        // callback throws at that row to end the run early. The first callback, taking a
        // QStringList, does nothing.
        const auto rows = [&](const QString& part, int stopAfter = -1) {
            int count = 0;
            db_->ReadRows(
                kPartDetail, {part}, [](const QStringList&) {},
                [&](const catalogue::RowView&) {
                    if (++count == stopAfter)
                        throw std::runtime_error("stop");
                });
            return count;
        };
        // Both no values and two values for the one ? are refused; OpenRecordset reports
        // TooFewParameters in both cases.
        for (const QStringList& values : {QStringList{}, QStringList{"P-100", "P-100"}}) {
            try {
                db_->OpenRecordset(kPartDetail, catalogue::dbOpenDynaset, values);
                QFAIL("ran with a wrong number of values");
            } catch (const EngineError& e) {
                QCOMPARE(e.Number(), catalogue::err::TooFewParameters);
            }
            QVERIFY_THROWS_EXCEPTION(EngineError,
                                     db_->ReadRows(
                                         kPartDetail, values, [](const QStringList&) {},
                                         [](const catalogue::RowView&) {}));
        }
        // The reader's exception stops the run at the second of P-100's seven rows, and ReadRows
        // passes it out.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, rows(QStringLiteral("P-100"), 2));
        // Later runs get their own values and full counts, 1 for ACC-1 and 7 for P-100, so the
        // stopped run left nothing bound.
        QCOMPARE(rows(QStringLiteral("ACC-1")), 1);
        QCOMPARE(rows(QStringLiteral("P-100")), 7);
        // OpenRecordset on the same query is unaffected too.
        QCOMPARE(
            db_->OpenRecordset(kPartDetail, catalogue::dbOpenDynaset, {QStringLiteral("p-100")})
                ->RecordCount(),
            7L);
    }

    void cleanupTestCase() {
        // db_ is released first so the catalogue is closed before its bytes are hashed.
        db_.reset();
        // The file was only read: same bytes, and no journal or shared-memory file beside it.
        QCOMPARE(FileHash(cataloguePath_), hashBefore_);
        // Only the two files made for the folder may be present; any file the engine created
        // beside the catalogue would show up here.
        const QStringList names = QDir(folder_).entryList(QDir::Files);
        QCOMPARE(names,
                 QStringList({QStringLiteral("System.mdw"), QStringLiteral("ZELT2019-1.mdb")}));
    }

private:
    // Folder built by initTestCase from kFixture.
    QString folder_;
    // Full path of the catalogue file inside folder_.
    QString cataloguePath_;
    // Hash of the catalogue taken before it was opened.
    QByteArray hashBefore_;
    // Connection shared by the tests and released in cleanupTestCase.
    std::shared_ptr<Database> db_;
};

// Runs the tests without a GUI application.
QTEST_GUILESS_MAIN(TestDbEngine)
#include "tst_dbengine.moc"
