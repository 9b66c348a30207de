// Damage below the level of rows: flipped bytes, changes left pending beside the catalogue, views
// and pipes in place of tables and files, prices no currency holds, odd passwords in zelt.ini.
// Every case ends with its message and exit status, never with an empty list, "no part" or an
// answer from stale data; the files are left as they were and nothing is written beside them.
#include "TestCatalogue.h"
#include "common/RunProgram.h"

#include "catalogue/CatalogueBuilder.h"
#include "catalogue/PageCheck.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>

namespace {

QString SampleSql() {
    QString sql;
    const QDir dir(QStringLiteral(ZELT_SOURCE_DIR "/sample"));
    for (const QString& name : dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            qFatal("cannot read %s", qPrintable(file.fileName()));
        sql += QString::fromUtf8(file.readAll()) + u'\n';
    }
    return sql;
}

QString Catalogue(const QString& folder) {
    return QDir(folder).filePath(QLatin1String(catalogue::kCatalogueFileName));
}

QString Workgroup(const QString& folder) {
    return QDir(folder).filePath(QLatin1String(catalogue::kWorkgroupFileName));
}

// Every file of the folder with a digest of its bytes (a pipe by its kind alone).
std::map<QString, QByteArray> Snapshot(const QString& folder) {
    std::map<QString, QByteArray> files;
    const QDir dir(folder);
    for (const QFileInfo& info :
         dir.entryInfoList(QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (!info.isFile()) {
            files[info.fileName()] = QByteArrayLiteral("(not a regular file)");
            continue;
        }
        QFile file(info.filePath());
        if (!file.open(QIODevice::ReadOnly))
            qFatal("cannot read %s", qPrintable(info.filePath()));
        files[info.fileName()] =
            QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
    }
    return files;
}

// Runs SQL on a file of the folder directly, as a maintainer with the sqlite3 tool would, but
// keeping the page checksums (an edit that left them wrong would be met as damage first).
void Exec(const QString& path, const char* sql) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        catalogue::PageCheckVfs()) != SQLITE_OK)
        qFatal("cannot open %s", qPrintable(path));
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK)
        qFatal("%s: %s", sql, message);
    sqlite3_close(db);
}

// Runs SQL in a child process that then stops without closing the file, as a writer that was
// killed or is still at work leaves it: a write-ahead log with its changes, or a hot journal.
void ExecAndStop(const QString& path, const char* sql) {
    const QByteArray file = QFile::encodeName(path);
    const pid_t pid = fork();
    if (pid < 0)
        qFatal("fork failed");
    if (pid == 0) {
        sqlite3* db = nullptr;
        const bool ok =
            sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                            catalogue::PageCheckVfs()) == SQLITE_OK &&
            sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        qFatal("the writer of %s failed", qPrintable(path));
}

// Page size and first page of a table, from the file's header and schema.
qint64 RootPageOffset(const QString& path, const char* table) {
    sqlite3* db = nullptr;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) !=
            SQLITE_OK ||
        sqlite3_prepare_v2(db,
                           "SELECT rootpage, (SELECT page_size FROM pragma_page_size) "
                           "FROM sqlite_master WHERE name = ?",
                           -1, &stmt, nullptr) != SQLITE_OK)
        qFatal("cannot read the schema of %s", qPrintable(path));
    sqlite3_bind_text(stmt, 1, table, -1, SQLITE_STATIC);
    if (sqlite3_step(stmt) != SQLITE_ROW)
        qFatal("no %s in %s", table, qPrintable(path));
    const qint64 offset = (sqlite3_column_int64(stmt, 0) - 1) * sqlite3_column_int64(stmt, 1);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return offset;
}

void SetByte(const QString& path, qint64 offset, char value) {
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite) || !file.seek(offset) || file.write(&value, 1) != 1)
        qFatal("cannot change %s", qPrintable(path));
}

ProgramRun Tool(const QString& program, const QStringList& args,
                const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    return RunProgram(program, args, {.environment = WithSanitizerStatus(environment)});
}

QString Bin(const char* program) {
    return BuiltProgram(QLatin1String(program));
}

// The commands of zelt-order that read the catalogue, by name.
const std::map<QString, QStringList>& Commands() {
    static const std::map<QString, QStringList> commands = {
        {QStringLiteral("search"), {"search", "WT"}},
        {QStringLiteral("guide"), {"guide"}},
        {QStringLiteral("detail"), {"detail", "WPS-24"}},
        {QStringLiteral("build"), {"build", "WTT-420", "--json"}},
        {QStringLiteral("decode"), {"decode", "WTT-420", "25110"}},
    };
    return commands;
}

enum class Damage {
    ByteAt,           // argument: "OFFSET=VALUE", the offset in the file
    RootPageByte,     // argument: the table whose first page's type byte is cleared
    CatalogueSchema,  // argument: SQL run on the catalogue with the schema writable
    CatalogueSql,     // argument: SQL run on the catalogue
    WorkgroupSql,     // argument: SQL run on the workgroup file
    PendingChange,    // argument: SQL run by a writer that stops without closing the file
    CatalogueFifo,
    WorkgroupFifo,
};

}  // namespace

class tst_DamagedFiles final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        sample_ = SampleSql();
        clean_ = MakeCatalogueFolder(sample_);
        for (const auto& [name, args] : Commands())
            reference_[name] = Tool(Bin("zelt-order"), QStringList{"--data", clean_} + args);
        QCOMPARE(reference_["search"].exitCode, 0);
        QVERIFY(reference_["search"].out.contains(QLatin1String("WTT-420")));
        QCOMPARE(reference_["build"].exitCode, 0);
        QVERIFY(reference_["detail"].out.contains(QLatin1String("$98.00")));
        // Reading writes nothing beside the files.
        QCOMPARE(QDir(clean_).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList({QStringLiteral("System.mdw"), QStringLiteral("ZELT2019-1.mdb")}));
    }

    void damaged_data() {
        QTest::addColumn<int>("damage");
        QTest::addColumn<QString>("argument");
        // The commands that must fail, with the exit status and a part of the message; the others
        // answer exactly as on the undamaged catalogue.
        QTest::addColumn<QStringList>("failing");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");

        const QStringList all{"search", "guide", "detail", "build", "decode"};
        const QString unrecognised = QStringLiteral("Unrecognized database format");
        const QString pending = QStringLiteral("is being changed or was not closed cleanly");

        QTest::newRow("page size in the header")
            << int(Damage::ByteAt) << "16=7" << all << 3 << unrecognised;
        QTest::newRow("read version in the header")
            << int(Damage::ByteAt) << "19=9" << all << 3 << unrecognised;
        QTest::newRow("schema page") << int(Damage::ByteAt) << "100=0" << all << 3 << unrecognised;
        QTest::newRow("parts table page")
            << int(Damage::RootPageByte) << "ObParts" << all << 3 << unrecognised;
        QTest::newRow("switch records page")
            << int(Damage::RootPageByte) << "ObPartsExtention"
            << QStringList{"detail", "build", "decode"} << 3 << unrecognised;
        // The start list reads the input groups' parts from this index, not the table.
        QTest::newRow("input groups index page") << int(Damage::RootPageByte) << "CatIn_FunGrpItem"
                                                 << QStringList{"guide"} << 3 << unrecognised;
        QTest::newRow("unknown collation")
            << int(Damage::CatalogueSchema)
            << "UPDATE sqlite_master SET sql = replace(sql, 'Item TEXT COLLATE NOCASE', "
               "'Item TEXT COLLATE ZELTCASE') WHERE name = 'ObParts'"
            << QStringList{"guide", "detail", "build", "decode"} << 3
            << "no such collation sequence: ZELTCASE";
        QTest::newRow("write-ahead log with a committed price")
            << int(Damage::PendingChange)
            << "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;"
               "UPDATE ObParts SET P_Sell = 99 WHERE Item = 'WPS-24';"
            << all << 3 << pending;
        QTest::newRow("hot journal of a half-written change")
            << int(Damage::PendingChange)
            << "PRAGMA cache_size=1; BEGIN; UPDATE ObPartsExtention SET SWCode = SWCode || "
               "'-half-written'; UPDATE ObParts SET Description = Description || ' changed'"
            << all << 3 << pending;
        QTest::newRow("view in place of the parts table")
            << int(Damage::CatalogueSql)
            << "ALTER TABLE ObParts RENAME TO Parts; CREATE VIEW ObParts AS SELECT * FROM Parts"
            << all << 3 << "ObParts is a view, not a table";
        QTest::newRow("recursive view in place of the part bases")
            << int(Damage::CatalogueSql)
            << "DROP TABLE ObPartsCat; CREATE VIEW ObPartsCat AS WITH RECURSIVE n(i) AS "
               "(SELECT 1 UNION ALL SELECT i + 1 FROM n) SELECT 'W' AS ItemBase, 1 AS ProdType,"
               " -1 AS Cat, i AS Sort FROM n"
            << all << 3 << "ObPartsCat is a view, not a table";
        QTest::newRow("view in place of the accounts")
            << int(Damage::WorkgroupSql)
            << "ALTER TABLE Accounts RENAME TO Held; CREATE VIEW Accounts AS SELECT * FROM Held"
            << all << 3 << "is not a workgroup file";
        QTest::newRow("pipe for the catalogue")
            << int(Damage::CatalogueFifo) << "" << all << 3 << "is not a regular file";
        QTest::newRow("pipe for the workgroup file")
            << int(Damage::WorkgroupFifo) << "" << all << 3 << "is not a regular file";
        // A price that is no amount of money is a fault of the part, by the quote's own rule:
        // the largest double below 2^63 ten-thousandths is no longer shown rounded up.
        const QString pastRange =
            QStringLiteral("the catalogue gives WPS-24 a price past the range of money");
        const QString noPrice = QStringLiteral("the catalogue gives WPS-24 no price");
        QTest::newRow("price of 9e999") << int(Damage::CatalogueSql)
                                        << "UPDATE ObParts SET P_Sell = 9e999 WHERE Item = 'WPS-24'"
                                        << QStringList{"detail"} << 1 << pastRange;
        QTest::newRow("price of 1e308") << int(Damage::CatalogueSql)
                                        << "UPDATE ObParts SET P_Sell = 1e308 WHERE Item = 'WPS-24'"
                                        << QStringList{"detail"} << 1 << pastRange;
        QTest::newRow("price of 2^63")
            << int(Damage::CatalogueSql)
            << "UPDATE ObParts SET P_Sell = 9223372036854775808 WHERE Item = 'WPS-24'"
            << QStringList{"detail"} << 1 << pastRange;
        QTest::newRow("price just past the currency range")
            << int(Damage::CatalogueSql)
            << "UPDATE ObParts SET P_Sell = 922337203685478 WHERE Item = 'WPS-24'"
            << QStringList{"detail"} << 1 << pastRange;
        QTest::newRow("price of the double nearest the largest amount")
            << int(Damage::CatalogueSql)
            << "UPDATE ObParts SET P_Sell = CAST(922337203685477.5807 AS REAL) WHERE Item = "
               "'WPS-24'"
            << QStringList{"detail"} << 1 << pastRange;
        QTest::newRow("no price") << int(Damage::CatalogueSql)
                                  << "UPDATE ObParts SET P_Sell = NULL WHERE Item = 'WPS-24'"
                                  << QStringList{"detail"} << 1 << noPrice;
        QTest::newRow("price that is a word")
            << int(Damage::CatalogueSql)
            << "UPDATE ObParts SET P_Sell = 'abc' WHERE Item = 'WPS-24'" << QStringList{"detail"}
            << 1 << noPrice;
        QTest::newRow("price that is not a number")
            << int(Damage::CatalogueSql)
            << "UPDATE ObParts SET P_Sell = 'NaN' WHERE Item = 'WPS-24'" << QStringList{"detail"}
            << 1 << noPrice;
        QTest::newRow("price that is empty text")
            << int(Damage::CatalogueSql) << "UPDATE ObParts SET P_Sell = '' WHERE Item = 'WPS-24'"
            << QStringList{"detail"} << 1 << noPrice;
        QTest::newRow("wizard part without a price")
            << int(Damage::CatalogueSql)
            << "UPDATE ObParts SET P_Sell = NULL WHERE Item = 'WTT-420'"
            << QStringList{"build", "decode"} << 3 << "the catalogue gives WTT-420 no price";
        QTest::newRow("wizard part priced 9e999")
            << int(Damage::CatalogueSql)
            << "UPDATE ObParts SET P_Sell = 9e999 WHERE Item = 'WTT-420'"
            << QStringList{"build", "decode"} << 3 << "Overflow";
    }

    void damaged() {
        QFETCH(int, damage);
        QFETCH(QString, argument);
        QFETCH(QStringList, failing);
        QFETCH(int, exitCode);
        QFETCH(QString, message);

        const QString folder = MakeCatalogueFolder(sample_);
        const QByteArray sql = argument.toUtf8();
        switch (Damage(damage)) {
            case Damage::ByteAt: {
                const QStringList parts = argument.split(u'=');
                SetByte(Catalogue(folder), parts[0].toLongLong(),
                        static_cast<char>(parts[1].toInt()));
                break;
            }
            case Damage::RootPageByte:
                SetByte(Catalogue(folder), RootPageOffset(Catalogue(folder), sql.constData()), 0);
                break;
            case Damage::CatalogueSchema:
                Exec(Catalogue(folder),
                     ("PRAGMA writable_schema=ON; " + sql + "; PRAGMA writable_schema=OFF")
                         .constData());
                break;
            case Damage::CatalogueSql:
                Exec(Catalogue(folder), sql.constData());
                break;
            case Damage::WorkgroupSql:
                Exec(Workgroup(folder), sql.constData());
                break;
            case Damage::PendingChange:
                ExecAndStop(Catalogue(folder), sql.constData());
                break;
            case Damage::CatalogueFifo:
            case Damage::WorkgroupFifo: {
                const QString path =
                    Damage(damage) == Damage::CatalogueFifo ? Catalogue(folder) : Workgroup(folder);
                QVERIFY(QFile::remove(path));
                QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
                break;
            }
        }
        const std::map<QString, QByteArray> before = Snapshot(folder);

        for (const auto& [name, args] : Commands()) {
            const ProgramRun run = Tool(Bin("zelt-order"), QStringList{"--data", folder} + args);
            const QString described = name + QStringLiteral(" -> ") +
                                      QString::number(run.exitCode) + u'\n' + run.err +
                                      run.out.left(500);
            if (failing.contains(name)) {
                QVERIFY2(run.exitCode == exitCode, qPrintable(described));
                // No result from damaged data: under --json only the object saying the error,
                // which carries the message.
                QVERIFY2((run.err + run.out).contains(message), qPrintable(described));
                const bool errorObject = run.out.startsWith(QLatin1String("{\"part\"")) &&
                                         run.out.contains(QLatin1String("\"error\":")) &&
                                         !run.out.contains(QLatin1String("orderCode"));
                QVERIFY2(run.out.isEmpty() || errorObject, qPrintable(described));
            } else {
                const ProgramRun& clean = reference_.at(name);
                QVERIFY2(run.exitCode == clean.exitCode, qPrintable(described));
                QCOMPARE(run.out, clean.out);
            }
        }
        QCOMPARE(Snapshot(folder), before);
    }

    // A pending change is refused, not hidden: plain SQLite reads the committed state, which
    // differs from what the file alone holds.
    void pendingChangesAreRealChanges() {
        const QString folder = MakeCatalogueFolder(sample_);
        ExecAndStop(Catalogue(folder),
                    "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;"
                    "UPDATE ObParts SET P_Sell = 99 WHERE Item = 'WPS-24';");
        QVERIFY(QFileInfo(Catalogue(folder) + QStringLiteral("-wal")).size() > 0);
        sqlite3* db = nullptr;
        sqlite3_stmt* stmt = nullptr;
        QCOMPARE(sqlite3_open_v2(QFile::encodeName(Catalogue(folder)).constData(), &db,
                                 SQLITE_OPEN_READONLY, nullptr),
                 SQLITE_OK);
        QCOMPARE(sqlite3_prepare_v2(db, "SELECT P_Sell FROM ObParts WHERE Item = 'WPS-24'", -1,
                                    &stmt, nullptr),
                 SQLITE_OK);
        QCOMPARE(sqlite3_step(stmt), SQLITE_ROW);
        QCOMPARE(sqlite3_column_double(stmt, 0), 99.0);
        sqlite3_finalize(stmt);
        sqlite3_close(db);
    }

    // What zelt.ini holds is the password, commas and all; a workgroup file is never built from
    // an empty one.
    void settingsPassword_data() {
        QTest::addColumn<QString>("line");      // the password line of zelt.ini
        QTest::addColumn<QString>("password");  // what logs on afterwards ("" none)
        QTest::addColumn<int>("exitCode");      // of zelt-catalogue build
        QTest::addColumn<QString>("message");
        QTest::newRow("comma") << "password=a,b"
                               << "a,b" << 0 << "";
        QTest::newRow("commas, blanks and a semicolon") << "password=a, b ;c"
                                                        << "a, b ;c" << 0 << "";
        QTest::newRow("backslashes") << "password=a\\,b\\\\"
                                     << "a\\,b\\\\" << 0 << "";
        QTest::newRow("quoted with blanks and a quote") << "password=\" a,\\\"b \""
                                                        << " a,\"b " << 0 << "";
        QTest::newRow("empty") << "password="
                               << "" << 1 << "the workgroup password is empty";
        QTest::newRow("blanks only") << "password=   "
                                     << "" << 1 << "the workgroup password is empty";
        QTest::newRow("empty quotes") << "password=\"\""
                                      << "" << 1 << "the workgroup password is empty";
    }

    void settingsPassword() {
        QFETCH(QString, line);
        QFETCH(QString, password);
        QFETCH(int, exitCode);
        QFETCH(QString, message);

        // zelt.ini is read beside the program: a copy of it in a folder of its own.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString program = dir.filePath(QStringLiteral("zelt-catalogue"));
        QVERIFY(QFile::copy(Bin("zelt-catalogue"), program));
        QFile ini(dir.filePath(QStringLiteral("zelt.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write(("[workgroup]\nuser=zeltadmin\n" + line + "\n").toUtf8());
        ini.close();
        const QString sqlFile = dir.filePath(QStringLiteral("sample.sql"));
        QFile sql(sqlFile);
        QVERIFY(sql.open(QIODevice::WriteOnly));
        sql.write(sample_.toUtf8());
        sql.close();

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("ZELT_WORKGROUP_USER"));
        environment.remove(QStringLiteral("ZELT_WORKGROUP_PASSWORD"));
        const QString folder = dir.filePath(QStringLiteral("data"));
        const ProgramRun build = Tool(program, {"build", folder, sqlFile}, environment);
        QVERIFY2(build.exitCode == exitCode, qPrintable(build.err));
        if (exitCode != 0) {
            QVERIFY2(build.err.contains(message), qPrintable(build.err));
            QVERIFY(!QFileInfo::exists(Workgroup(folder)));
            QVERIFY(!QFileInfo::exists(Catalogue(folder)));
            return;
        }
        auto logOn = [&](const QString& tried) {
            QProcessEnvironment env = environment;
            env.insert(QStringLiteral("ZELT_WORKGROUP_USER"), QStringLiteral("zeltadmin"));
            env.insert(QStringLiteral("ZELT_WORKGROUP_PASSWORD"), tried);
            return Tool(Bin("zelt-order"), {"--data", folder, "search", "WPS"}, env);
        };
        QCOMPARE(logOn(password).exitCode, 0);
        for (const QString& wrong : {QString(), password.left(1), password + u' '}) {
            const ProgramRun refused = logOn(wrong);
            QCOMPARE(refused.exitCode, 3);
            QVERIFY2(refused.err.contains(QLatin1String("Not a valid account name or password.")),
                     qPrintable(refused.err));
        }
    }

    // Usage and input errors of zelt-order that are not about the catalogue.
    void commandLineEdges_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        QTest::newRow("--data without a folder")
            << QStringList{"--data"} << 2 << "--data needs a folder";
        QTest::newRow("--data with an empty folder")
            << QStringList{"--data", "", "guide"} << 2 << "the data folder is missing";
        // Reading the start of the program's own memory fails with an input/output error.
        QTest::newRow("batch input that cannot be read")
            << QStringList{"--test-data", "decode", "--batch", "/proc/self/mem"} << 3
            << "cannot read /proc/self/mem";
    }

    void commandLineEdges() {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        const ProgramRun run = Tool(Bin("zelt-order"), args);
        QVERIFY2(run.exitCode == exitCode, qPrintable(run.err));
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
    }

private:
    QString sample_;
    QString clean_;
    std::map<QString, ProgramRun> reference_;
};

QTEST_GUILESS_MAIN(tst_DamagedFiles)
#include "tst_damagedfiles.moc"
