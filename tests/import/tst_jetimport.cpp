// Importing catalogues kept in the old Access (Jet) format: the result equals the same catalogue
// built from SQL, every kind of value comes through exactly, and bad input is refused cleanly.
#include "catalogue/CatalogueBuilder.h"
#include "catalogue/DBEngine.h"
#include "catalogue/OutputFolder.h"
#include "catalogue/jet/JetImport.h"

#include "common/FileSizeLimit.h"
#include "common/TestCatalogue.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstring>
#include <limits>
#include <memory>

using catalogue::jet::ImportCatalogue;
using catalogue::jet::ImportError;
using catalogue::jet::ImportOptions;

namespace {

// Joins the fixtures folder, a literal fixed at build time, with the fixture's file name.
QString Fixture(const char* name) {
    return QStringLiteral(ZELT_FIXTURES_DIR "/") + QLatin1String(name);
}

// The Db and Stmt deleters, so handles are released on every return path, including a failed
// QCOMPARE. sqlite3_close and sqlite3_finalize both accept a null pointer.
struct CloseDb {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
struct Finalize {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Db = std::unique_ptr<sqlite3, CloseDb>;
using Stmt = std::unique_ptr<sqlite3_stmt, Finalize>;

// Read-only access means no comparison can change the folder it inspects. The handle is wrapped
// without checking the return code, so a path that will not open shows up at the first Prepare on
// it.
Db OpenReadOnly(const QString& path) {
    sqlite3* raw = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
    return Db(raw);
}

// Any SQL error aborts the whole test run with the statement and SQLite's message, rather than
// only failing the current slot.
Stmt Prepare(sqlite3* db, const QString& sql) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &raw, nullptr) != SQLITE_OK)
        qFatal("%s: %s", qPrintable(sql), sqlite3_errmsg(db));
    return Stmt(raw);
}

// A value as "storage:value", so that 12 and '12' and 12.0 differ.
QString Cell(sqlite3_stmt* s, int i) {
    switch (sqlite3_column_type(s, i)) {
        case SQLITE_NULL:
            return QStringLiteral("null");
        case SQLITE_INTEGER:
            return QStringLiteral("integer:%1").arg(sqlite3_column_int64(s, i));
        case SQLITE_FLOAT:
            return QStringLiteral("real:%1").arg(sqlite3_column_double(s, i), 0, 'g', 17);
        // Blobs appear as lowercase hex, so binary data compares as plain text.
        case SQLITE_BLOB:
            return QStringLiteral("blob:") +
                   QString::fromLatin1(
                       QByteArray(static_cast<const char*>(sqlite3_column_blob(s, i)),
                                  sqlite3_column_bytes(s, i))
                           .toHex());
        // Any other storage class here is text. Its length is taken from sqlite3_column_bytes
        // rather than from a terminating zero.
        default:
            return QStringLiteral("text:") +
                   QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, i)),
                                     sqlite3_column_bytes(s, i));
    }
}

// Every row of a table, each as one line, sorted (the old file need not keep insertion order).
QStringList TableRows(sqlite3* db, const QString& table) {
    // The table name is wrapped in double quotes so names with spaces work, such as "Order Details
    // Ümlaut".
    Stmt s = Prepare(db, QStringLiteral("SELECT * FROM \"%1\";").arg(table));
    QStringList rows;
    while (sqlite3_step(s.get()) == SQLITE_ROW) {
        QStringList cells;
        for (int i = 0; i < sqlite3_column_count(s.get()); ++i)
            cells << Cell(s.get(), i);
        // The " | " separator is what tortureSecondTable's expected rows use, for example
        // "integer:1 | text:eins".
        rows << cells.join(QLatin1String(" | "));
    }
    // Sorting the joined lines makes the comparison of two databases independent of the order the
    // rows were stored in.
    rows.sort();
    return rows;
}

QStringList Schema(sqlite3* db) {
    // sqlite_master holds tables and indexes with their CREATE text. Ordering by name keeps
    // differences in creation order from mattering, so only the definitions are compared.
    Stmt s =
        Prepare(db, QStringLiteral("SELECT type, name, sql FROM sqlite_master ORDER BY name;"));
    QStringList lines;
    while (sqlite3_step(s.get()) == SQLITE_ROW)
        lines << Cell(s.get(), 0) + Cell(s.get(), 1) + Cell(s.get(), 2);
    return lines;
}

// Unlike the other helpers this returns the raw digest, used only for byte-for-byte equality. An
// unreadable file gives an empty array.
QByteArray Sha256(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// Runs an import and returns the refusal's status and message (0 and empty when it succeeded).
std::pair<int, QString> TryImport(const ImportOptions& options) {
    try {
        ImportCatalogue(options);
    } catch (const ImportError& e) {
        return {e.ExitStatus(), QString::fromUtf8(e.what())};
    }
    return {0, QString()};
}

// Reads four little-endian bytes; for example, bytes 06 00 00 00 give 6. The caller keeps `at + 4`
// within the array.
uint32_t Le32At(const QByteArray& bytes, qsizetype at) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData() + at);
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// A copy of a fixture, changed as `change` says:
//   cut:N         only its first N bytes
//   flip:N        every Nth byte from the second page on inverted
//   page:N        page N overwritten with a pattern
//   scramble      every 61st byte from page 5 on changed
//   poke:AT:HEX   the bytes HEX written at offset AT
//   count:N       the stored row count of every table that states N rows set to 0
QString ChangedCopy(const QString& folder, const char* fixture, const QString& change) {
    QFile in(Fixture(fixture));
    if (!in.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", fixture);
    QByteArray bytes = in.readAll();
    // Every change assumes 4096-byte pages, so page N starts at N * 4096.
    constexpr qsizetype kPage = 4096;
    // The change is split at its colons: "poke:4:5374" gives kind "poke" and n 4. With no second
    // field, as in "scramble", toLongLong of the empty section makes n 0.
    const QString kind = change.section(QLatin1Char(':'), 0, 0);
    const qsizetype n = change.section(QLatin1Char(':'), 1, 1).toLongLong();
    if (kind == QLatin1String("cut")) {
        // cut:3000 keeps bytes 0 to 2999.
        bytes.truncate(n);
    } else if (kind == QLatin1String("flip")) {
        // Starting at offset 4096 leaves the first page intact. flip:997 inverts the bytes at
        // 4096, 5093, 6090 and so on to the end.
        for (qsizetype i = kPage; i < bytes.size(); i += n)
            bytes[i] = static_cast<char>(~bytes[i]);
    } else if (kind == QLatin1String("page")) {
        // page:2 rewrites offsets 8192 to 12287 with a pattern that depends only on the offset, so
        // the damage is the same on every run.
        for (qsizetype i = kPage * n; i < kPage * (n + 1); ++i)
            bytes[i] = static_cast<char>((i * 7919) & 0xFF);
    } else if (kind == QLatin1String("scramble")) {
        // Starts at offset 20480 and hits 20541, 20602 and so on. XOR with a nonzero constant
        // always changes the byte.
        for (qsizetype i = kPage * 5; i < bytes.size(); i += 61)
            bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
    } else if (kind == QLatin1String("poke")) {
        const QByteArray patch =
            QByteArray::fromHex(change.section(QLatin1Char(':'), 2, 2).toLatin1());
        // Replacing exactly as many bytes as the patch holds keeps the file's size. In
        // initTestCase the 15 bytes of "Standard ACE DB" go in at offset 4.
        bytes.replace(n, patch.size(), patch);
    } else if (kind == QLatin1String("count")) {
        // Table definitions are pages of type 2 holding the row count at offset 16; page 2 is
        // the engine's own table list.
        int changed = 0;
        // The scan starts at page 3, so the table list on page 2 keeps its own count even when
        // that count equals n.
        for (qsizetype page = 3; page * kPage < bytes.size(); ++page) {
            const qsizetype at = page * kPage;
            // A page qualifies only when its first byte is 2 and its stated count equals n; the
            // stated count is zeroed and no row is touched.
            if (bytes[at] == 2 && Le32At(bytes, at + 16) == static_cast<uint32_t>(n)) {
                bytes.replace(at + 16, 4, QByteArray(4, '\0'));
                ++changed;
            }
        }
        // A count that matches no table aborts the run, so a fixture change cannot silently turn
        // the row into an unchanged copy.
        if (changed == 0)
            qFatal("no table of %s states %lld rows", fixture, static_cast<long long>(n));
    } else {
        qFatal("unknown change %s", qPrintable(change));
    }
    // The copy is always named changed.mdb, which is why each caller gives a folder of its own.
    const QString path = QDir(folder).filePath(QStringLiteral("changed.mdb"));
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// Hidden names are included because the import's temporary files begin with a dot.
QStringList FolderEntries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

}  // namespace

// Covers imports of Jet catalogues. initTestCase imports three fixtures and builds one SQL folder
// once, and several slots read those results. The slots that write create their own QTemporaryDir.
class tst_JetImport final : public QObject {
    Q_OBJECT

    QTemporaryDir work_;
    QString catalogueFolder_;  // catalogue-small.mdb imported
    QString sqlFolder_;        // catalogue-small.sql built
    QString tortureFolder_;    // types-2003.mdb imported with anyTables
    QString nanFolder_;        // types-2000-nan.mdb imported with anyTables
    QString oldWorkgroup_;     // an old-format file named as a workgroup file
    QString newerFile_;        // a file marked as Access 2007 or later (.accdb)

private slots:
    void initTestCase() {
        QVERIFY(work_.isValid());
        catalogueFolder_ = work_.filePath(QStringLiteral("imported"));
        sqlFolder_ = work_.filePath(QStringLiteral("built"));
        tortureFolder_ = work_.filePath(QStringLiteral("torture"));
        ImportOptions options;
        options.source = Fixture("catalogue-small.mdb");
        options.outDir = catalogueFolder_;
        options.progress = false;
        // The structured binding declares status and message once; std::tie reuses them for the
        // later imports.
        auto [status, message] = TryImport(options);
        QVERIFY2(status == 0, qPrintable(message));
        catalogue::BuildDataFolder(sqlFolder_, {Fixture("catalogue-small.sql")}, false);
        options.source = Fixture("types-2003.mdb");
        options.outDir = tortureFolder_;
        // `options` is reused, so the NaN import below also runs with anyTables set.
        options.anyTables = true;
        std::tie(status, message) = TryImport(options);
        QVERIFY2(status == 0, qPrintable(message));
        nanFolder_ = work_.filePath(QStringLiteral("nan"));
        options.source = Fixture("types-2000-nan.mdb");
        options.outDir = nanFolder_;
        std::tie(status, message) = TryImport(options);
        QVERIFY2(status == 0, qPrintable(message));
        // A subfolder of its own keeps ChangedCopy's changed.mdb apart from other files in work_.
        QVERIFY(QDir(work_.path()).mkdir(QStringLiteral("accdb")));
        // Writes "Standard ACE DB" over the bytes from offset 4. The copy is otherwise the
        // catalogue, and refusals expects it to be reported as an .accdb file.
        newerFile_ = ChangedCopy(
            work_.filePath(QStringLiteral("accdb")), "catalogue-small.mdb",
            QStringLiteral("poke:4:") + QString::fromLatin1(QByteArray("Standard ACE DB").toHex()));
        // Its contents are a catalogue; only the name is the workgroup file's. refusals expects it
        // to be refused as a workgroup file all the same.
        oldWorkgroup_ = work_.filePath(QStringLiteral("System.mdw"));
        QVERIFY(QFile::copy(Fixture("catalogue-small.mdb"), oldWorkgroup_));
    }

    // The import writes what the build from the same rows in SQL writes: tables, declared
    // types, indexes, and every value with its storage class.
    void catalogueEqualsBuildFromSql() {
        Db imported = OpenReadOnly(catalogueFolder_ + QStringLiteral("/ZELT2019-1.mdb"));
        Db built = OpenReadOnly(sqlFolder_ + QStringLiteral("/ZELT2019-1.mdb"));
        // Both folders are read straight through SQLite, not through the engine, so declared
        // types, indexes and their SQL text must match exactly.
        QCOMPARE(Schema(imported.get()), Schema(built.get()));
        const QStringList tables = {"ObPartsCat",       "ObParts",       "CatIn",
                                    "CatFun",           "CatOut",        "CatProdSearchTilles",
                                    "ObPartsExtention", "obPartsOptions"};
        for (const QString& table : tables) {
            const QStringList rows = TableRows(imported.get(), table);
            // A table found empty fails here, so two empty tables cannot pass the comparison below
            // as equal.
            QVERIFY2(!rows.isEmpty(), qPrintable(table));
            QCOMPARE(rows, TableRows(built.get(), table));
        }
        // The import writes the workgroup file beside the catalogue, as a build does.
        QVERIFY(QFileInfo::exists(catalogueFolder_ + QStringLiteral("/System.mdw")));
    }

    // The values the program reads, through the engine: money, yes/no, NULL, the quote, the
    // non-ASCII text and the memo's CR LF.
    void engineReadsTheImportedValues() {
        auto db = OpenCatalogueDatabase(catalogueFolder_);
        // The item is bound as a parameter, so the single quote in XQ'1 needs no escaping in the
        // SQL.
        auto rs = db->OpenRecordset(
            QStringLiteral("SELECT Item, Description, P_Sell, Sq FROM ObParts WHERE Item=?;"),
            catalogue::dbOpenSnapshot, {QStringLiteral("XQ'1")});
        QCOMPARE(rs->RecordCount(), 1L);
        // An empty price must read back as NULL, not as zero money.
        QVERIFY(rs->Fields(QStringLiteral("P_Sell")).IsNull());
        QCOMPARE(rs->Fields(QStringLiteral("Sq")), catalogue::Variant::Bool(true));
        rs = db->OpenRecordset(
            QStringLiteral("SELECT Description, P_Sell FROM ObParts WHERE Item=?;"),
            catalogue::dbOpenSnapshot, {QStringLiteral("OLD10")});
        QCOMPARE(rs->Fields(QStringLiteral("Description")).ToText(),
                 QStringLiteral("Isolator \u2013 replaced by SI100"));
        QCOMPARE(rs->Fields(QStringLiteral("P_Sell")), catalogue::Variant::Currency(1990000));
        rs = db->OpenRecordset(
            QStringLiteral("SELECT Description, P_Sell FROM ObParts WHERE Item=?;"),
            catalogue::dbOpenSnapshot, {QStringLiteral("TT310")});
        QVERIFY(rs->Fields(QStringLiteral("Description"))
                    .ToText()
                    .contains(QStringLiteral("f\u00fcr")));
        QCOMPARE(rs->Fields(QStringLiteral("P_Sell")), catalogue::Variant::Currency(2981000));
        rs = db->OpenRecordset(
            QStringLiteral("SELECT Helper, AddPrice FROM obPartsOptions WHERE SWCode=?;"),
            catalogue::dbOpenSnapshot, {QStringLiteral("TT-OPT-CAL")});
        QVERIFY(rs->Fields(QStringLiteral("Helper"))
                    .ToText()
                    .contains(QStringLiteral("given.\r\nGive")));
        QCOMPARE(rs->Fields(QStringLiteral("AddPrice")), catalogue::Variant::Currency(450000));
        rs = db->OpenRecordset(QStringLiteral("SELECT Sq FROM ObParts WHERE Item=?;"),
                               catalogue::dbOpenSnapshot, {QStringLiteral("PS24")});
        QCOMPARE(rs->Fields(QStringLiteral("Sq")), catalogue::Variant::Bool(false));
    }

    // Each row names a record of types-2003.mdb by its ID, a column, and the exact Cell form
    // expected. The Cell form fixes the SQLite storage class as well as the value.
    void tortureValues_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("expected");
        QTest::newRow("all NULL: text") << 1 << "Name"
                                        << "null";
        // A NULL yes/no reads as integer 0, unlike every other NULL in record 1, which stays null.
        QTest::newRow("all NULL: yes/no is false") << 1 << "Active"
                                                   << "integer:0";
        QTest::newRow("all NULL: money") << 1 << "Price"
                                         << "null";
        QTest::newRow("all NULL: memo") << 1 << "Notes"
                                        << "null";
        QTest::newRow("all NULL: decimal") << 1 << "Num"
                                           << "null";
        QTest::newRow("all NULL: date") << 1 << "Added"
                                        << "null";
        QTest::newRow("empty text, not NULL") << 2 << "Code"
                                              << "text:";
        QTest::newRow("empty memo, not NULL") << 2 << "Notes"
                                              << "text:";
        QTest::newRow("smallest Integer") << 2 << "Qty"
                                          << "integer:-32768";
        QTest::newRow("smallest Long") << 2 << "Stock"
                                       << "integer:-2147483648";
        // Currency and Decimal are kept as text with their exact digits. -922337203685477.5808 has
        // 19 significant digits, more than a double holds exactly.
        QTest::newRow("smallest Currency") << 2 << "Price"
                                           << "text:-922337203685477.5808";
        QTest::newRow("Decimal with 18 digits") << 2 << "Num"
                                                << "text:-12345678901234.5678";
        QTest::newRow("largest Byte") << 2 << "Small"
                                      << "integer:255";
        // Day zero is stored as a date alone. Times appear only when they are not midnight, as in
        // the rows for record 3 and later.
        QTest::newRow("date zero") << 2 << "Added"
                                   << "text:1899-12-30";
        // A Jet yes is stored as -1 rather than 1.
        QTest::newRow("yes") << 2 << "Active"
                             << "integer:-1";
        QTest::newRow("replication ID") << 2 << "Guid"
                                        << "text:{6F1B3B1C-0E8C-4A1E-9C5B-2A7A1B2C3D4E}";
        QTest::newRow("largest Integer") << 3 << "Qty"
                                         << "integer:32767";
        QTest::newRow("largest Long") << 3 << "Stock"
                                      << "integer:2147483647";
        QTest::newRow("largest Currency") << 3 << "Price"
                                          << "text:922337203685477.5807";
        QTest::newRow("largest Decimal") << 3 << "Num"
                                         << "text:99999999999999.9999";
        QTest::newRow("date before day zero") << 3 << "Added"
                                              << "text:1850-01-02T03:04:05";
        QTest::newRow("Unicode, quotes, tab and pipe")
            << 3 << "Name"
            << QStringLiteral(
                   "text:Gr\u00fc\u00dfe \u20ac \u041f\u0440\u0438\u0432\u0435\u0442 "
                   "\u65e5\u672c\u8a9e \U0001F600 \"q\" 'a' ,;\t|");
        QTest::newRow("CR LF inside a text") << 4 << "Name"
                                             << "text:line1\r\nline2";
        QTest::newRow("smallest Currency step") << 4 << "Price"
                                                << "text:0.0001";
        QTest::newRow("leap day") << 4 << "Added"
                                  << "text:2024-02-29T23:59:59";
        QTest::newRow("last second of 9999") << 5 << "Added"
                                             << "text:9999-12-31T23:59:59";
        QTest::newRow("1e300") << 5 << "Weight"
                               << "real:1.0000000000000001e+300";
        QTest::newRow("Single -1.5") << 5 << "Ratio"
                                     << "real:-1.5";
        QTest::newRow("negative Decimal below one") << 5 << "Num"
                                                    << "text:-0.5";
        QTest::newRow("memo with a non-ASCII letter")
            << 5 << "Notes" << QStringLiteral("text:\u00e4");
    }
    // The column name and ID are spliced into the SQL. The column is quoted, so names with spaces
    // would also work.
    void tortureValues() {
        QFETCH(int, id);
        QFETCH(QString, column);
        QFETCH(QString, expected);
        Db db = OpenReadOnly(tortureFolder_ + QStringLiteral("/ZELT2019-1.mdb"));
        Stmt s = Prepare(
            db.get(),
            QStringLiteral("SELECT \"%1\" FROM Products WHERE ID = %2;").arg(column).arg(id));
        QCOMPARE(sqlite3_step(s.get()), SQLITE_ROW);
        QCOMPARE(Cell(s.get(), 0), expected);
    }

    // Values whose text form would hide a difference: the sign of zero, a Single widened to
    // double, the long memo.
    void tortureBitExactValues() {
        Db db = OpenReadOnly(tortureFolder_ + QStringLiteral("/ZELT2019-1.mdb"));
        Stmt s =
            Prepare(db.get(), QStringLiteral("SELECT Weight, Ratio FROM Products WHERE ID = 4;"));
        QCOMPARE(sqlite3_step(s.get()), SQLITE_ROW);
        QCOMPARE(sqlite3_column_type(s.get(), 0), SQLITE_FLOAT);
        const double zero = sqlite3_column_double(s.get(), 0);
        // -0.0 == 0.0 holds, so only signbit tells a kept minus zero apart from a plain zero.
        QVERIFY(zero == 0.0 && std::signbit(zero));
        // The Single 1e-30f widened to double is not the double 1e-30. Comparing the bits shows
        // whether the import widened the Single itself or went through its text form.
        const double widened = static_cast<double>(1e-30f);
        const double ratio = sqlite3_column_double(s.get(), 1);
        QVERIFY(std::memcmp(&ratio, &widened, sizeof ratio) == 0);

        s = Prepare(db.get(), QStringLiteral("SELECT Notes FROM Products WHERE ID = 3;"));
        QCOMPARE(sqlite3_step(s.get()), SQLITE_ROW);
        const QByteArray memo(reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0)),
                              sqlite3_column_bytes(s.get(), 0));
        // 70000 bytes is more than 65535, so the memo cannot fit in a 16-bit length.
        QCOMPARE(memo.size(), 70000);
        QCOMPARE(memo.count('x'), 70000);

        s = Prepare(db.get(), QStringLiteral("SELECT count(*) FROM Products;"));
        QCOMPARE(sqlite3_step(s.get()), SQLITE_ROW);
        // The row count makes sure no record of the table is lost along with the values checked
        // above.
        QCOMPARE(sqlite3_column_int(s.get(), 0), 1005);
    }

    void tortureSecondTable() {
        Db db = OpenReadOnly(tortureFolder_ + QStringLiteral("/ZELT2019-1.mdb"));
        // The table name has a space and a non-ASCII letter. TableRows sorts, so the rows are
        // listed in key order.
        QCOMPARE(TableRows(db.get(), QStringLiteral("Order Details \u00dcmlaut")),
                 QStringList({"integer:1 | text:eins", "integer:2 | null", "integer:3 | text:"}));
        Stmt s = Prepare(db.get(), QStringLiteral("SELECT sql FROM sqlite_master WHERE name = "
                                                  "'Order Details \u00dcmlaut';"));
        QCOMPARE(sqlite3_step(s.get()), SQLITE_ROW);
        // The second table's CREATE text keeps its quoted names, TEXT(255), and NOCASE collation.
        QCOMPARE(Cell(s.get(), 0),
                 QStringLiteral("text:CREATE TABLE \"Order Details \u00dcmlaut\" (\"Key\" INTEGER, "
                                "\"Wert\" TEXT(255) COLLATE NOCASE)"));
    }

    // Catalogues as years of editing leave them: a record that grew and was moved to another
    // page, a column added after rows were written. Every part comes through with every value.
    void editedCatalogues_data() {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<bool>("addedColumn");
        QTest::newRow("a record moved when it grew") << "catalogue-edited-row.mdb" << false;
        QTest::newRow("a column added after the rows") << "catalogue-added-column.mdb" << true;
    }
    // Each fixture is imported into its own temporary folder; the rows are then read through the
    // engine and checked one by one.
    void editedCatalogues() {
        QFETCH(QString, fixture);
        QFETCH(bool, addedColumn);
        QTemporaryDir out;
        ImportOptions options;
        options.source = Fixture(qPrintable(fixture));
        options.outDir = out.path();
        options.progress = false;
        const auto [status, message] = TryImport(options);
        QVERIFY2(status == 0, qPrintable(message));

        auto db = OpenCatalogueDatabase(out.path());
        auto rs = db->OpenRecordset(QStringLiteral("SELECT * FROM ObParts ORDER BY Item;"),
                                    catalogue::dbOpenSnapshot);
        // 200 rows ordered by Item. Row k has Item "P" plus k padded to seven digits plus "-A": k
        // = 2 gives "P0000002-A".
        QCOMPARE(rs->RecordCount(), 200L);
        QCOMPARE(rs->HasField(QStringLiteral("Remark")), addedColumn);
        const QString grown = QStringLiteral(
            "A much longer description that no longer fits where the short one was stored, ");
        for (int k = 0; k < 200; ++k, rs->MoveNext()) {
            const QString base = QStringLiteral("P%1").arg(k, 7, 10, QLatin1Char('0'));
            QCOMPARE(rs->Fields(QStringLiteral("Item")).ToText(), base + QStringLiteral("-A"));
            QCOMPARE(rs->Fields(QStringLiteral("ItemBase")).ToText(), base);
            // Only the moved-record fixture has row 2 grown, to three copies of `grown`. Every
            // other row reads "Part k".
            QCOMPARE(rs->Fields(QStringLiteral("Description")).ToText(),
                     !addedColumn && k == 2 ? grown.repeated(3) : QStringLiteral("Part %1").arg(k));
            QCOMPARE(rs->Fields(QStringLiteral("P_Sell")), catalogue::Variant::Currency(k * 100));
            QCOMPARE(rs->Fields(QStringLiteral("Sq")), catalogue::Variant::Bool(k % 3 == 0));
            QCOMPARE(rs->Fields(QStringLiteral("BoxStock")).ToDouble(), double(k % 50));
            QCOMPARE(rs->Fields(QStringLiteral("ProdGrp")).ToDouble(), double(k % 20));
            // Rows written before the column was added must read the added column as NULL.
            if (addedColumn)
                QVERIFY(rs->Fields(QStringLiteral("Remark")).IsNull());
        }
    }

    // The row count a table's definition states is not kept exact by the engine; the rows on
    // its pages are the truth, for the catalogue's tables and the engine's own table list.
    void staleRowCount_data() {
        QTest::addColumn<QString>("change");
        // Sets to 0 the stated count of every table that states 6 rows.
        QTest::newRow("a table's count says 0") << "count:6";
        // Page 2 defines the table list; its count at offset 16 says far more rows than it has.
        QTest::newRow("the table list's count says more")
            << QStringLiteral("poke:%1:ffff0000").arg(2 * 4096 + 16);
    }
    // The result is checked against the SQL build, the same reference as
    // catalogueEqualsBuildFromSql, so a stale count must not lose or add rows.
    void staleRowCount() {
        QFETCH(QString, change);
        QTemporaryDir folder;
        ImportOptions options;
        options.source = ChangedCopy(folder.path(), "catalogue-small.mdb", change);
        options.outDir = folder.filePath(QStringLiteral("out"));
        options.progress = false;
        const auto [status, message] = TryImport(options);
        QVERIFY2(status == 0, qPrintable(message));
        Db imported = OpenReadOnly(options.outDir + QStringLiteral("/ZELT2019-1.mdb"));
        Db built = OpenReadOnly(sqlFolder_ + QStringLiteral("/ZELT2019-1.mdb"));
        for (const char* table : {"ObPartsCat", "ObParts", "CatIn", "CatFun", "CatOut",
                                  "CatProdSearchTilles", "ObPartsExtention", "obPartsOptions"}) {
            const QStringList rows = TableRows(imported.get(), QLatin1String(table));
            QVERIFY(!rows.isEmpty());
            QCOMPARE(rows, TableRows(built.get(), QLatin1String(table)));
        }
    }

    // SQLite keeps a bound NaN as NULL; the import keeps it as the text NaN, which the engine
    // reads back as a number. Infinities and the sign of zero stay as they are.
    void notANumber_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("column");
        QTest::addColumn<double>("expected");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("NaN in a Single") << 4 << "sgl" << nan;
        QTest::newRow("NaN in a Double") << 4 << "dbl" << nan;
        QTest::newRow("infinity in a Single") << 5 << "sgl" << inf;
        QTest::newRow("minus infinity in a Double") << 5 << "dbl" << -inf;
        // QCOMPARE(-0.0, 0.0) passes, which is why notANumber also compares signbit.
        QTest::newRow("minus zero") << 2 << "dbl" << -0.0;
        QTest::newRow("a Double") << 6 << "dbl" << 0.1;
    }
    // The column and ID are spliced into the SQL unquoted, so the column names in the data rows
    // must be plain identifiers.
    void notANumber() {
        QFETCH(int, id);
        QFETCH(QString, column);
        QFETCH(double, expected);
        auto db = OpenCatalogueDatabase(nanFolder_);
        auto rs = db->OpenRecordset(
            QStringLiteral("SELECT %1 AS v FROM AllTypes WHERE id = %2;").arg(column).arg(id),
            catalogue::dbOpenSnapshot);
        QCOMPARE(rs->RecordCount(), 1L);
        const catalogue::Variant value = rs->Fields(QStringLiteral("v"));
        // The kind must be Double even for a NaN, which the import stores as text.
        QCOMPARE(value.kind(), catalogue::Variant::Kind::Double);
        const double got = value.ToDouble();
        // A NaN never equals itself, so it can only be checked with isnan.
        if (std::isnan(expected)) {
            QVERIFY(std::isnan(got));
        } else {
            QCOMPARE(got, expected);
            QCOMPARE(std::signbit(got), std::signbit(expected));
        }
    }

    // `message` must occur in the ImportError text and `status` is its exit status. A file that is
    // not an Access file at all gives 3; every other refusal here gives 1.
    void refusals_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("anyTables");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("not a catalogue")
            << Fixture("types-2003.mdb") << false << 1
            << "it has no table ObPartsCat, so it is not a ZELT catalogue";
        QTest::newRow("no such file")
            << work_.filePath(QStringLiteral("missing.mdb")) << false << 1 << "no such file";
        QTest::newRow("not an Access file") << Fixture("catalogue-small.sql") << false << 3
                                            << "is not an Access (Jet) database file";
        QTest::newRow("already in the new format") << sqlFolder_ + QStringLiteral("/ZELT2019-1.mdb")
                                                   << false << 1 << "is in the new format already";
        QTest::newRow("a newer .accdb file")
            << newerFile_ << true << 1 << "is an Access 2007 or later file (.accdb)";
        QTest::newRow("a workgroup file")
            << oldWorkgroup_ << false << 1
            << "is a workgroup file; a workgroup file is not converted";
    }
    void refusals() {
        QFETCH(QString, source);
        QFETCH(bool, anyTables);
        QFETCH(int, status);
        QFETCH(QString, message);
        QTemporaryDir out;
        ImportOptions options;
        options.source = source;
        options.outDir = out.path();
        options.anyTables = anyTables;
        options.progress = false;
        const auto [gotStatus, gotMessage] = TryImport(options);
        // The message is checked first, so a wrong refusal prints its text before the status is
        // compared.
        QVERIFY2(gotMessage.contains(message), qPrintable(gotMessage));
        QCOMPARE(gotStatus, status);
        // A refused import must leave the output folder as empty as it was created.
        QCOMPARE(QDir(out.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
    }

    // The old file is only read: a read-only copy imports, stays the same byte for byte, and
    // nothing is written beside it, not even when its own folder is given as the new one.
    void oldFileLeftAlone() {
        QTemporaryDir folder;
        const QString old = folder.filePath(QStringLiteral("ZELT2019-1.mdb"));
        QVERIFY(QFile::copy(Fixture("catalogue-small.mdb"), old));
        // Read-only permissions make any write to the old file fail.
        QVERIFY(QFile::setPermissions(old, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
        const QByteArray before = Sha256(old);
        const QDateTime modified = QFileInfo(old).lastModified();

        ImportOptions options;
        options.source = old;
        // "/." names the old file's own folder in another spelling. The refusal therefore has to
        // come from comparing the resolved folders, not the strings.
        options.outDir = folder.path() + QStringLiteral("/.");
        options.progress = false;
        auto [status, message] = TryImport(options);
        QCOMPARE(status, 1);
        QVERIFY2(message.contains(QStringLiteral("old file's own folder")), qPrintable(message));
        // After the refusal the folder still holds only the old file, with no temporary file
        // beside it.
        QCOMPARE(
            QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList({"ZELT2019-1.mdb"}));

        QTemporaryDir out;
        // Neither "new" nor "folder" exists, so the import must create both levels.
        options.outDir = out.filePath(QStringLiteral("new/folder"));
        std::tie(status, message) = TryImport(options);
        QVERIFY2(status == 0, qPrintable(message));
        QCOMPARE(Sha256(old), before);
        // The modification time must be unchanged as well as the bytes, so even a rewrite of
        // identical bytes would fail.
        QCOMPARE(QFileInfo(old).lastModified(), modified);
        QCOMPARE(
            QDir(options.outDir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList({"System.mdw", "ZELT2019-1.mdb"}));
    }

    // Files already in the folder are kept unless --force is given.
    void existingFilesNeedForce() {
        QTemporaryDir out;
        const QString target = out.filePath(QStringLiteral("ZELT2019-1.mdb"));
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Seven bytes, so the size check below shows the file was not replaced.
        file.write("keep me");
        file.close();
        ImportOptions options;
        options.source = Fixture("catalogue-small.mdb");
        options.outDir = out.path();
        options.progress = false;
        auto [status, message] = TryImport(options);
        QCOMPARE(status, 1);
        QVERIFY2(message.contains(QStringLiteral("give --force")), qPrintable(message));
        QVERIFY(QFile::exists(target));
        QCOMPARE(QFileInfo(target).size(), qint64(7));

        // With force the same import must replace the file and give a real catalogue.
        options.force = true;
        std::tie(status, message) = TryImport(options);
        QVERIFY2(status == 0, qPrintable(message));
        Db db = OpenReadOnly(target);
        // ObParts of catalogue-small holds 9 rows.
        QCOMPARE(TableRows(db.get(), QStringLiteral("ObParts")).size(), 9);
    }

    // Damaged files are refused as damaged, whatever the damage, and nothing is left behind.
    void damagedFiles_data() {
        // An empty `reason` is contained in every string, so those rows check only for "damaged or
        // unreadable" and status 3.
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<bool>("anyTables");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("reason");
        QTest::newRow("cut after the header") << "types-2003.mdb" << true << "cut:3000"
                                              << "";
        QTest::newRow("cut inside the table list") << "types-2003.mdb" << true << "cut:400000"
                                                   << "";
        QTest::newRow("cut inside the data") << "types-2003.mdb" << true << "cut:700000"
                                             << "";
        QTest::newRow("a byte flipped in every 997") << "types-2003.mdb" << true << "flip:997"
                                                     << "";
        QTest::newRow("a page overwritten") << "types-2003.mdb" << true << "page:2"
                                            << "";
        QTest::newRow("the catalogue's pages scrambled")
            << "catalogue-small.mdb" << true << "scramble"
            << "";
        // The memo pages of two options lie in the last page.
        QTest::newRow("a catalogue cut inside its last page")
            << "catalogue-small.mdb" << false << "cut:232226"
            << "it does not end on a whole page";
        QTest::newRow("a catalogue cut inside its last page, any tables")
            << "catalogue-small.mdb" << true << "cut:232226"
            << "it does not end on a whole page";
        // 229376 is exactly 56 pages, so the whole-page check passes and the damage shows as a
        // reference past the end.
        QTest::newRow("a catalogue cut at a page's end")
            << "catalogue-small.mdb" << false << "cut:229376"
            << "past the end of the file";
        // 118784 is exactly 29 pages.
        QTest::newRow("a catalogue cut to half") << "catalogue-small.mdb" << true << "cut:118784"
                                                 << "";
        // Page 40 holds 50 rows of ObParts; its fifth row-offset entry is made to lead past the
        // page.
        QTest::newRow("a row outside its page")
            << "catalogue-edited-row.mdb" << false << "poke:163862:f91f"
            << "a row points outside its page";
        // The pointer left where the edited row was leads to page 45; here past the file's end.
        QTest::newRow("a moved row's pointer past the end")
            << "catalogue-edited-row.mdb" << false << "poke:167705:02ffff00"
            << "a moved row cannot be found";
    }
    void damagedFiles() {
        QFETCH(QString, fixture);
        QFETCH(bool, anyTables);
        QFETCH(QString, change);
        QFETCH(QString, reason);
        QTemporaryDir folder;
        const QString damaged = ChangedCopy(folder.path(), qPrintable(fixture), change);

        QTemporaryDir target;
        ImportOptions options;
        options.source = damaged;
        options.outDir = target.path();
        options.anyTables = anyTables;
        // The import's limit is 20 seconds and the elapsed time is checked against 25, so a run
        // stopped at its limit still passes.
        options.timeLimitSeconds = 20;
        options.progress = false;
        QElapsedTimer timer;
        timer.start();
        const auto [status, message] = TryImport(options);
        QVERIFY(timer.elapsed() < 25000);
        QVERIFY2(message.contains(QStringLiteral("damaged or unreadable")), qPrintable(message));
        QVERIFY2(message.contains(reason), qPrintable(message));
        QCOMPARE(status, 3);
        QCOMPARE(FolderEntries(target.path()), QStringList());
    }

    // Temporary files of a run that was killed are removed by the next run into the folder;
    // those of a run still going (its catalogue file locked) and other files are kept.
    void leftoversRemoved() {
        QTemporaryDir out;
        const QStringList leftovers = {".ZELT2019-1.mdb.abc123", ".System.mdw.abc123",
                                       ".System.mdw.zz9999", ".System.mdw.zz9999-journal"};
        const QStringList kept = {".ZELT2019-1.mdb.Run001", ".System.mdw.Run001",
                                  ".ZELT2019-1.mdb.notes", "notes.txt"};
        for (const QString& name : leftovers + kept) {
            QFile file(out.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("x");
        }
        // Another run holds its catalogue file.
        const int held = open(QFile::encodeName(out.filePath(kept.first())).constData(), O_RDONLY);
        QVERIFY(held >= 0);
        QCOMPARE(flock(held, LOCK_EX), 0);

        ImportOptions options;
        options.source = Fixture("catalogue-small.mdb");
        options.outDir = out.path();
        options.progress = false;
        const auto [status, message] = TryImport(options);
        // The descriptor is closed before any check, because a failing QVERIFY returns at once and
        // would keep the descriptor and lock open.
        close(held);
        QVERIFY2(status == 0, qPrintable(message));
        // Every kept name must survive, including ".System.mdw.Run001", which shares the locked
        // file's suffix. The new data folder's two files are added to them.
        QStringList expected = kept + QStringList{"System.mdw", "ZELT2019-1.mdb"};
        expected.sort();
        QStringList entries = FolderEntries(out.path());
        entries.sort();
        QCOMPARE(entries, expected);
    }

    // A full disk (a file size limit stands in for it) while a build or an import replaces a
    // data folder's files: the old files stay byte for byte, no temporary file is left.
    void fullDiskKeepsTheOldFiles_data() {
        QTest::addColumn<bool>("import");
        QTest::newRow("build") << false;
        QTest::newRow("import") << true;
    }
    void fullDiskKeepsTheOldFiles() {
        QFETCH(bool, import);
        QTemporaryDir out;
        // A complete data folder built first, whose files the failing run must leave untouched.
        catalogue::BuildDataFolder(out.path(), {Fixture("catalogue-small.sql")}, false);
        const QStringList names{"System.mdw", "ZELT2019-1.mdb"};
        std::vector<QByteArray> before;
        for (const QString& name : names)
            before.push_back(Sha256(out.filePath(name)));
        {
            // Declared in its own block, so the FileSizeLimit exists only for the one run inside
            // it.
            const FileSizeLimit full(0);
            if (import) {
                ImportOptions options;
                options.source = Fixture("catalogue-small.mdb");
                options.outDir = out.path();
                // force is needed, or the import would refuse at once because the files already
                // exist.
                options.force = true;
                options.progress = false;
                QVERIFY(TryImport(options).first != 0);
            } else {
                QVERIFY_THROWS_EXCEPTION(
                    std::runtime_error,
                    catalogue::BuildDataFolder(out.path(), {Fixture("catalogue-small.sql")}, true));
            }
        }
        // entryList sorts by name, and only the two original files may remain.
        QCOMPARE(FolderEntries(out.path()), names);
        for (int i = 0; i < names.size(); ++i)
            QCOMPARE(Sha256(out.filePath(names[i])), before[static_cast<size_t>(i)]);
    }

    // A build or an import that fails leaves no folder it created, and nothing in one that was
    // there.
    void failedRunLeavesNoFolder_data() {
        QTest::addColumn<QString>("run");
        QTest::newRow("import of a damaged file") << "import";
        QTest::newRow("build with a failing statement") << "build";
        QTest::newRow("build with a missing file") << "missing";
    }
    // Three failing runs: an import of a file cut at a page's end, a build whose SQL inserts into
    // a table that does not exist, and a build from a file that does not exist.
    void failedRunLeavesNoFolder() {
        QFETCH(QString, run);
        QTemporaryDir work;
        const QString damaged =
            ChangedCopy(work.path(), "catalogue-small.mdb", QStringLiteral("cut:229376"));
        const QString bad = work.filePath(QStringLiteral("bad.sql"));
        QFile sql(bad);
        QVERIFY(sql.open(QIODevice::WriteOnly));
        sql.write("INSERT INTO NoSuchTable VALUES (1);\n");
        sql.close();
        QTemporaryDir out;
        // The first target is two levels that do not exist yet; the second is `out` itself. `out`
        // must be empty after each, so the created "new" folder is removed as well.
        for (const QString& target : {out.filePath(QStringLiteral("new/data")), out.path()}) {
            if (run == QLatin1String("import")) {
                ImportOptions options;
                options.source = damaged;
                options.outDir = target;
                options.progress = false;
                QCOMPARE(TryImport(options).first, 3);
            } else {
                const QString file = run == QLatin1String("build")
                                         ? bad
                                         : work.filePath(QStringLiteral("missing.sql"));
                QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                         catalogue::BuildDataFolder(target, {file}, false));
            }
            QCOMPARE(FolderEntries(out.path()), QStringList());
        }
    }

    // An import ended by SIGINT or SIGTERM removes its temporary files and the folders it made,
    // and stops its reader.
    // Where the signal was ignored when the run started (a background job), the run goes on
    // after the clean-up and says it was interrupted, not what failed for want of its files.
    void interruptedImportLeavesNothing_data() {
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("ignored");
        QTest::newRow("SIGINT") << int(SIGINT) << false;
        QTest::newRow("SIGTERM") << int(SIGTERM) << false;
        QTest::newRow("SIGINT ignored where started") << int(SIGINT) << true;
    }
    void interruptedImportLeavesNothing() {
        QFETCH(int, signal);
        QFETCH(bool, ignored);
        // The exit code the child uses to report that Interrupted carried the right signal and
        // message.
        constexpr int kSaidInterrupted = 42;
        QTemporaryDir out;
        const QString target = out.filePath(QStringLiteral("new/data"));
        // The import runs in a child process so the signal can end it without ending the test.
        const pid_t pid = fork();
        QVERIFY(pid >= 0);
        if (pid == 0) {
            // As on the command line: the signals end the process.
            std::signal(SIGINT, SIG_DFL);
            std::signal(SIGTERM, SIG_DFL);
            if (ignored)
                std::signal(signal, SIG_IGN);
            ImportOptions options;
            options.source = Fixture("catalogue-small.mdb");
            options.outDir = target;
            options.progress = false;
            options.timeLimitSeconds = 30;
            // The reader never returns, so the import waits with its temporary files in place
            // until the signal arrives.
            options.readerStarted = [] {
                for (;;)
                    pause();
            };
            try {
                TryImport(options);
            } catch (const catalogue::Interrupted& e) {
                const bool said =
                    e.signal == signal && QString::fromUtf8(e.what()).startsWith("interrupted (");
                // _exit leaves without unwinding, so the child never runs `out`'s destructor,
                // which would remove the parent's folder.
                _exit(said ? kSaidInterrupted : 1);
            }
            _exit(0);
        }
        QElapsedTimer timer;
        timer.start();
        // Waits up to 20 seconds for the run's two temporary files to appear in the new folder.
        while (FolderEntries(target).size() < 2 && timer.elapsed() < 20000)
            QThread::msleep(20);
        QCOMPARE(FolderEntries(target).size(), qsizetype(2));
        QThread::msleep(200);  // the reader is started
        QCOMPARE(kill(pid, signal), 0);
        int status = 0;
        QCOMPARE(waitpid(pid, &status, 0), pid);
        // With the signal ignored at start, the child must exit normally with kSaidInterrupted;
        // otherwise it must die by that same signal.
        if (ignored) {
            QVERIFY(WIFEXITED(status));
            QCOMPARE(WEXITSTATUS(status), kSaidInterrupted);
        } else {
            QVERIFY(WIFSIGNALED(status));
            QCOMPARE(WTERMSIG(status), signal);
        }
        // Either way, the temporary files and the "new/data" folders the run created must be gone.
        QCOMPARE(FolderEntries(out.path()), QStringList());
    }

    // A reader that hangs or crashes (as the library may on a damaged file) is stopped and
    // reported; nothing is left in the new folder.
    void readerThatHangsOrCrashes_data() {
        QTest::addColumn<bool>("hang");
        QTest::newRow("hangs") << true;
        QTest::newRow("crashes") << false;
    }
    void readerThatHangsOrCrashes() {
        QFETCH(bool, hang);
        QTemporaryDir target;
        ImportOptions options;
        options.source = Fixture("catalogue-small.mdb");
        options.outDir = target.path();
        // A two-second limit keeps the hang case short; the elapsed time is checked against 10
        // seconds.
        options.timeLimitSeconds = 2;
        options.progress = false;
        // The hook hangs forever when `hang` is set; otherwise it kills the reader outright with
        // SIGKILL.
        options.readerStarted = [hang] {
            if (hang) {
                for (;;)
                    pause();
            }
            raise(SIGKILL);  // the test harness catches the crash signals
        };
        QElapsedTimer timer;
        timer.start();
        const auto [status, message] = TryImport(options);
        QVERIFY(timer.elapsed() < 10000);
        // Both cases are reported as a damaged file with status 3; the rest of the message tells a
        // timeout from a reader that stopped.
        QCOMPARE(status, 3);
        QVERIFY2(message.startsWith(QStringLiteral("the file is damaged or unreadable: ")),
                 qPrintable(message));
        QVERIFY2(message.contains(hang ? QStringLiteral("did not finish within 2 seconds")
                                       : QStringLiteral("the reader stopped")),
                 qPrintable(message));
        QCOMPARE(
            QDir(target.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList());
    }
};

QTEST_GUILESS_MAIN(tst_JetImport)
#include "tst_jetimport.moc"
