// Catalogue folders damaged in the ways a maintainer damages them: every command of zelt-order
// and zelt-catalogue check meets them with a clear message and an exit status, never a crash
// or a hang, and both files stay unchanged byte for byte. The wizard also runs in-process over
// each of them (so that the sanitizer build sees every read it makes).
#include "TestCatalogue.h"
#include "common/RunProgram.h"
#include "common/ScriptedToolkit.h"

#include "catalogue/CatalogueBuilder.h"
#include "catalogue/EngineError.h"
#include "catalogue/PageCheck.h"
#include "checker/CatalogueCheck.h"
#include "startup/modsqg.h"
#include "wizard/WizardDriver.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

#include <map>

namespace {

// Joins every .sql file of the source tree's sample folder into one script, in name order. A file
// that cannot be read stops the whole run rather than building a catalogue from part of the
// sample.
QString SampleSql() {
    QString sql;
    const QDir dir(QStringLiteral(ZELT_SOURCE_DIR "/sample"));
    for (const QString& name : dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            qFatal("cannot read %s", qPrintable(file.fileName()));
        // The added newline keeps a file whose last statement has no line end from running into
        // the first statement of the next file.
        sql += QString::fromUtf8(file.readAll()) + u'\n';
    }
    return sql;
}

// Path of the catalogue file inside a catalogue folder, using the builder's file name; Workgroup
// below does the same for the workgroup file.
QString Catalogue(const QString& folder) {
    return QDir(folder).filePath(QLatin1String(catalogue::kCatalogueFileName));
}

QString Workgroup(const QString& folder) {
    return QDir(folder).filePath(QLatin1String(catalogue::kWorkgroupFileName));
}

// Fingerprint of a file: the SHA-256 of its bytes in hex, a blank, then its size. A file that
// cannot be opened gives the fixed text "(missing)". A removed file therefore compares equal
// before and after, and a file created meanwhile shows as a change.
QByteArray Digest(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArrayLiteral("(missing)");
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex() + ' ' +
           QByteArray::number(file.size());
}

// Replaces the whole file with the given bytes. A failed open or a short write stops the run,
// since a partly written file would be a different damage from the one the row names.
void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return file.readAll();
}

// Deletes every row of the workgroup's Accounts table but keeps the table. Opening then meets a
// workgroup file with no account to log on with. Any SQLite failure stops the run.
void RemoveAccounts(const QString& workgroup) {
    sqlite3* db = nullptr;
    if (sqlite3_open(workgroup.toUtf8().constData(), &db) != SQLITE_OK ||
        sqlite3_exec(db, "DELETE FROM Accounts", nullptr, nullptr, nullptr) != SQLITE_OK)
        qFatal("cannot empty the workgroup file");
    sqlite3_close(db);
}

// A finished program run plus the command line that produced it, kept only for failure messages.
struct Run : ProgramRun {
    QString command;
};

// Runs one built program with the sanitizer status added to its environment and a limit of 120000
// ms. A hang therefore ends as a run that did not finish instead of stalling the suite. The
// command text is the program and its arguments joined by blanks, e.g. "zelt-order --data F guide
// 1".
Run Tool(const char* program, const QStringList& args) {
    Run run{
        RunProgram(BuiltProgram(QLatin1String(program)), args,
                   {.environment = WithSanitizerStatus(QProcessEnvironment::systemEnvironment()),
                    .timeoutMs = 120000}),
        QLatin1String(program) + u' ' + args.join(u' ')};
    return run;
}

// Every command a user or a script runs on a folder; one of each kind when the folder cannot
// be opened at all.
std::vector<Run> EveryCommand(const QString& folder, bool oneOfEach) {
    // Put in front of every zelt-order command below.
    const QStringList data{QStringLiteral("--data"), folder};
    // One command of each kind. When the folder cannot be opened, every command fails at the same
    // point, so more runs would only repeat the same message.
    const std::vector<QStringList> few = {
        {"search", "W"},
        {"guide"},
        {"detail", "WTT-420"},
        {"build", "WTT-420"},
        {"decode", "WTT-420", "25110"},
    };
    // The full set tries each command with several parts and argument shapes, including a lone
    // quote as a search term and the --json forms.
    const std::vector<QStringList> all = {
        {"search", "W"},
        {"search", "'"},
        {"guide"},
        {"guide", "1"},
        {"guide", "1", "22"},
        {"guide", "--types", "1,2,3", "1", "22", "40"},
        {"detail", "WTT-420"},
        {"detail", "WAL-2R"},
        {"detail", "WPS-24"},
        {"build", "WTT-420"},
        {"build", "WAL-2R", "--json"},
        {"build", "WIS-CHK"},
        {"build", "WFQ-CNV"},
        {"decode", "WTT-420", "25110"},
        {"decode", "WIS-CHK", "3102000000", "--json"},
        {"decode", "WLD-4", "310"},
    };
    std::vector<Run> runs;
    for (const QStringList& command : oneOfEach ? few : all)
        runs.push_back(Tool("zelt-order", data + command));
    // The check always runs on the folder; its --json form runs only when the folder opens.
    runs.push_back(Tool("zelt-catalogue", {"check", folder}));
    if (!oneOfEach)
        runs.push_back(Tool("zelt-catalogue", {"check", folder, "--json"}));
    return runs;
}

// One readable text for a failing run: the command, then "did not finish", "crash" or the exit
// code, then at most the first 2000 characters of standard error.
QString Describe(const Run& run) {
    return run.command + QStringLiteral(" -> ") +
           (!run.finished ? QStringLiteral("did not finish")
            : run.crashed ? QStringLiteral("crash")
                          : QString::number(run.exitCode)) +
           QStringLiteral("\n") + run.err.left(2000);
}

// The wizard and the check in-process, over every part the folder offers. Returns the engine
// error that stopped opening the folder, if any.
std::optional<catalogue::EngineError> RunInProcess(const QString& folder) {
    // Opening is tried on its own first, so a folder that cannot be opened returns its error
    // before any wizard call; the caught error is returned by value.
    try {
        OpenTestCatalogue(folder);
    } catch (const catalogue::EngineError& e) {
        return e;
    }
    // Constructed before the wizard runs and kept alive until the function returns.
    const ScriptedToolkit toolkit;
    // The sample's parts plus one that does not exist, so the UnknownPart path is reached as well.
    for (const char* part : {"WTT-420", "WAL-2R", "WIS-CHK", "WDP-100", "WPS-24", "WFQ-CNV",
                             "WLD-4", "WSP-2", "NO-SUCH"}) {
        // Only the exceptions listed are expected from damaged data and are swallowed. Any other
        // exception propagates out of the test.
        try {
            // Empty answers: each build takes its defaults through whatever records the damaged
            // catalogue holds.
            wizard::RunBuild(QLatin1String(part), wizard::BuildAnswers{});
        } catch (const wizard::UnknownPart&) {
        } catch (const wizard::UnknownChoice&) {
        } catch (const catalogue::EngineError&) {
        }
        try {
            // The same suffix "1234" is decoded for every part, so parts with other suffix widths
            // reach BadSuffix.
            wizard::RunDecode(QLatin1String(part), QStringLiteral("1234"), {});
        } catch (const wizard::UnknownPart&) {
        } catch (const wizard::BadSuffix&) {
        } catch (const wizard::UnknownChoice&) {
        } catch (const catalogue::EngineError&) {
        }
    }
    try {
        // Dereferences modsqg::CatalogueDatabase. This relies on the successful OpenTestCatalogue
        // call above having filled it.
        checker::CheckCatalogue(*modsqg::CatalogueDatabase);
    } catch (const catalogue::EngineError&) {
    }
    // Releases the database, so the next data row opens its own folder from nothing.
    modsqg::CatalogueDatabase.reset();
    return std::nullopt;
}

// Reads the page size from header bytes 16 and 17 of the SQLite file, big-endian. The stored value
// 1 stands for 65536; e.g. bytes 0x10 0x00 give 4096. The array must hold at least 18 bytes.
int PageSizeOf(const QByteArray& file) {
    const int size =
        (static_cast<unsigned char>(file.at(16)) << 8) | static_cast<unsigned char>(file.at(17));
    return size == 1 ? 65536 : size;
}

// The catalogue of a folder written again as a version without the page checksums wrote it:
// the same schema and rows, through SQLite's plain file system.
void RewriteWithoutChecksums(const QString& folder) {
    // The copy is built beside the catalogue and is renamed over it only once it is complete.
    const QString path = Catalogue(folder);
    const QString plain = path + QStringLiteral(".plain");
    sqlite3* db = nullptr;
    // Names SQLite's own "unix" file system, so the new file is written without reserved bytes for
    // page checksums.
    QVERIFY(sqlite3_open_v2(QFile::encodeName(plain).constData(), &db,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, "unix") == SQLITE_OK);
    auto exec = [&](const QByteArray& sql) {
        char* message = nullptr;
        if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, &message) != SQLITE_OK)
            qFatal("%s: %s", sql.constData(), message);
    };
    // The old catalogue is attached to the same connection, so its rows can be copied with a plain
    // INSERT … SELECT.
    exec("ATTACH '" + QFile::encodeName(path) + "' AS old");
    std::vector<std::pair<QByteArray, QByteArray>> objects;  // tables first, then indexes
    sqlite3_stmt* stmt = nullptr;
    // Skips objects with no SQL (automatic indexes) and SQLite's own tables. "type <> 'table'" is
    // 0 for tables, so tables sort first and every index is created after its table exists.
    sqlite3_prepare_v2(db,
                       "SELECT name, sql FROM old.sqlite_master WHERE sql IS NOT NULL AND name "
                       "NOT LIKE 'sqlite%' ORDER BY type <> 'table'",
                       -1, &stmt, nullptr);
    // Names and SQL are copied out first, so the schema query is finished before any object is
    // created.
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        objects.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)),
                             reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)));
    }
    sqlite3_finalize(stmt);
    // Each object is created from its own stored SQL, so the schema text is unchanged. Each table
    // then gets every row of the old table, with its name quoted as SQLite allows.
    for (const auto& [name, sql] : objects) {
        exec(sql);
        if (sql.startsWith("CREATE TABLE"))
            exec("INSERT INTO main.\"" + name + "\" SELECT * FROM old.\"" + name + "\"");
    }
    exec("DETACH old");
    sqlite3_close(db);
    // Both the removal of the old file and the rename of the copy must succeed, or the folder
    // would not hold the rewritten catalogue.
    QVERIFY(QFile::remove(path) && QFile::rename(plain, path));
}

// How a row damages its folder. Sql rows change the sample's SQL before the folder is built; the
// other kinds change the built files afterwards.
enum class Damage { Sql, ZeroLength, Truncated, RandomBytes, NoAccount, NoWorkgroup, NoCatalogue };

}  // namespace

// Each test builds its own catalogue folder from the sample SQL, damages it, and then checks what
// the programs answer.
class tst_DamagedCatalogues final : public QObject {
    Q_OBJECT

private slots:
    // The sample SQL is read once; each row builds a fresh folder from it.
    void initTestCase() { sample_ = SampleSql(); }

    // Each row's sql is appended to the sample. file and fault stay empty for rows whose folder
    // still opens.
    void damaged_data() {
        QTest::addColumn<int>("damage");
        QTest::addColumn<QString>("sql");
        // What the folder-level failures must say: the file and the fault ("" when the folder
        // opens and the faults are met inside).
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("fault");

        const int sql = int(Damage::Sql);
        // Folder-level schema faults: the message must name the catalogue file and the missing
        // table or column.
        QTest::newRow("a table missing") << sql << "DROP TABLE obPartsOptions;"
                                         << "ZELT2019-1.mdb"
                                         << "the table obPartsOptions is missing";
        QTest::newRow("a column missing") << sql << "ALTER TABLE ObPartsExtention DROP COLUMN Grp;"
                                          << "ZELT2019-1.mdb"
                                          << "has no column Grp";
        // Rebuilds the switch table with the same rows but every column declared TEXT. Values
        // copied in are then stored as text.
        QTest::newRow("every column of the switch table typed as text")
            << sql
            << "CREATE TABLE Old AS SELECT * FROM ObPartsExtention; DROP TABLE ObPartsExtention;"
               "CREATE TABLE ObPartsExtention (Item TEXT, SWRec TEXT, Menu TEXT, Switch TEXT,"
               " SwitchDigits TEXT, SWValue TEXT, SWCode TEXT, Grp TEXT, Ns TEXT, Nv TEXT,"
               " Nw TEXT);"
               "INSERT INTO ObPartsExtention SELECT * FROM Old; DROP TABLE Old;"
            << ""
            << "";
        // Redeclared columns change the affinity SQLite applies to the copied values, so money and
        // yes/no fields come back stored in other forms.
        QTest::newRow("money and yes/no columns typed as numbers and dates")
            << sql
            << "CREATE TABLE Old AS SELECT * FROM ObParts; DROP TABLE ObParts;"
               "CREATE TABLE ObParts (Item INTEGER, ItemBase DATE, Description DOUBLE,"
               " P_Sell TEXT, Sq DATE, BoxStock TEXT, ProdGrp BLOB);"
               "INSERT INTO ObParts SELECT * FROM Old; DROP TABLE Old;"
            << ""
            << "";
        // Words in columns read as numbers, spread across every table the wizard, the search and
        // the guide read.
        QTest::newRow("text where numbers belong")
            << sql
            << "UPDATE ObPartsExtention SET Switch = 'two' WHERE SWRec = 10;"
               "UPDATE ObPartsExtention SET SWValue = 'x', SwitchDigits = 'one' WHERE SWRec = 20;"
               "UPDATE ObPartsExtention SET Menu = 'any' WHERE Item = 'WTT-420';"
               "UPDATE ObPartsExtention SET SWRec = 'r' || SWRec WHERE Item = 'WLD-4';"
               "UPDATE ObPartsExtention SET Ns = 'n', Nw = 'w' WHERE SWRec >= 900;"
               "UPDATE obPartsOptions SET AddPrice = 'free', SWDesc = 'lots' WHERE Typ LIKE '%T';"
               "UPDATE ObParts SET P_Sell = 'cheap', Sq = 'yes';"
               "UPDATE ObPartsCat SET ProdType = 'one', Cat = 'maybe' WHERE ItemBase LIKE 'W%';"
               "UPDATE CatIn SET FunGrp = 'g' WHERE FunGrp = 2;"
            << ""
            << "";
        QTest::newRow("nulls everywhere")
            << sql
            << "UPDATE ObPartsExtention SET Menu = NULL, Switch = NULL, SwitchDigits = NULL,"
               " SWValue = NULL, Grp = NULL WHERE Item IN ('WTT-420', 'WAL-2R');"
               "UPDATE ObPartsExtention SET SWRec = NULL WHERE Item = 'WIS-CHK';"
               "UPDATE ObPartsExtention SET Nv = NULL, Nw = NULL WHERE Item = 'WLD-4';"
               "UPDATE obPartsOptions SET Typ = NULL, SWHeading = NULL, SWDesc = NULL,"
               " AddPrice = NULL, Hed1 = NULL, Cal1 = NULL, Helper = NULL"
               " WHERE SWCode LIKE 'WFQ%' OR SWCode LIKE 'WLD%';"
               "UPDATE obPartsOptions SET Typ = NULL WHERE SWCode = 'SuffixWidth';"
               "UPDATE ObParts SET Description = NULL, P_Sell = NULL, Sq = NULL, ItemBase = NULL"
               " WHERE Item LIKE 'WS%';"
               "UPDATE ObPartsCat SET ProdType = NULL, Cat = NULL, Sort = NULL;"
               "UPDATE CatIn SET Title = NULL, FunGrp = NULL WHERE FunGrp = 1;"
               "UPDATE CatFun SET Title = NULL; UPDATE CatOut SET FunGrp = NULL;"
               "UPDATE CatProdSearchTilles SET Title = NULL, Typ = NULL WHERE FunGrp = 3;"
            << ""
            << "";
        // Record numbers repeated within a part, and whole rows duplicated in three tables.
        QTest::newRow("duplicate record numbers")
            << sql
            << "UPDATE ObPartsExtention SET SWRec = 10 WHERE Item = 'WTT-420';"
               "UPDATE ObPartsExtention SET SWRec = 1 WHERE Item = 'WAL-2R' AND SWRec < 20;"
               "INSERT INTO ObPartsExtention SELECT * FROM ObPartsExtention WHERE Item = 'WIS-CHK';"
               "INSERT INTO ObParts SELECT * FROM ObParts WHERE Item = 'WLD-4';"
               "INSERT INTO obPartsOptions SELECT * FROM obPartsOptions WHERE SWCode = 'Double';"
            << ""
            << "";
        // Values far outside any plausible range: huge switch positions and digit counts, negative
        // counts, 1e300 and zero-padded groups.
        QTest::newRow("records past every limit")
            << sql
            << "UPDATE ObPartsExtention SET Switch = 30000, SwitchDigits = 32000"
               " WHERE Item = 'WTT-420' AND SWCode <> 'SuffixWidth';"
               "UPDATE ObPartsExtention SET Switch = 99 WHERE Item = 'WAL-2R' AND SWCode = "
               "'SuffixWidth';"
               "UPDATE ObPartsExtention SET SWValue = -1e12, SwitchDigits = -5 WHERE Item = "
               "'WLD-4';"
               "UPDATE ObPartsExtention SET Ns = 40000, Nw = -3, Nv = 1e300 WHERE SWRec >= 900;"
               "UPDATE ObPartsExtention SET Grp = printf('%02d', SWRec) WHERE Item = 'WIS-CHK';"
               "UPDATE obPartsOptions SET SWDesc = '99999999', Hed1 = 'h', Hed2 = 'i', Hed3 = 'j'"
               " WHERE Typ LIKE '%T';"
            << ""
            << "";
        // The rows from here on damage the built files; their messages come from opening the
        // folder.
        QTest::newRow("zero-length catalogue") << int(Damage::ZeroLength) << ""
                                               << "ZELT2019-1.mdb"
                                               << "Unrecognized database format";
        QTest::newRow("truncated catalogue") << int(Damage::Truncated) << ""
                                             << "ZELT2019-1.mdb"
                                             << "Unrecognized database format";
        QTest::newRow("random bytes for a catalogue") << int(Damage::RandomBytes) << ""
                                                      << "ZELT2019-1.mdb"
                                                      << "Unrecognized database format";
        QTest::newRow("workgroup file without an account") << int(Damage::NoAccount) << ""
                                                           << "System.mdw"
                                                           << "holds no accounts";
        QTest::newRow("workgroup file missing") << int(Damage::NoWorkgroup) << ""
                                                << "System.mdw"
                                                << "is missing";
        QTest::newRow("catalogue missing") << int(Damage::NoCatalogue) << ""
                                           << "ZELT2019-1.mdb"
                                           << "Could not find file";
    }

    void damaged() {
        QFETCH(int, damage);
        QFETCH(QString, sql);
        QFETCH(QString, file);
        QFETCH(QString, fault);

        // For rows that are not Sql rows, sql is empty, so the folder holds the plain sample
        // before it is damaged.
        const QString folder = MakeCatalogueFolder(sample_ + sql);
        switch (Damage(damage)) {
            case Damage::Sql:
                break;
            case Damage::ZeroLength:
                WriteBytes(Catalogue(folder), QByteArray());
                break;
            case Damage::Truncated: {
                const QByteArray whole = ReadBytes(Catalogue(folder));
                // Keeps the first third of the file; e.g. a 36864-byte catalogue keeps its first
                // 12288 bytes.
                WriteBytes(Catalogue(folder), whole.left(whole.size() / 3));
                break;
            }
            case Damage::RandomBytes: {
                // Same size as the catalogue, filled from a fixed seed so every run writes the
                // same noise.
                QByteArray noise(static_cast<int>(QFileInfo(Catalogue(folder)).size()), '\0');
                QRandomGenerator generator(20190101);
                for (char& byte : noise)
                    byte = static_cast<char>(generator.bounded(256));
                WriteBytes(Catalogue(folder), noise);
                break;
            }
            case Damage::NoAccount:
                RemoveAccounts(Workgroup(folder));
                break;
            case Damage::NoWorkgroup:
                QFile::remove(Workgroup(folder));
                break;
            case Damage::NoCatalogue:
                QFile::remove(Catalogue(folder));
                break;
        }
        // Taken after the damage, so the comparison at the end checks only that no command and no
        // in-process read changed the files.
        const QByteArray catalogueBefore = Digest(Catalogue(folder));
        const QByteArray workgroupBefore = Digest(Workgroup(folder));

        // One run of each kind when the folder cannot be opened (file is non-empty), the full set
        // otherwise.
        for (const Run& run : EveryCommand(folder, !file.isEmpty())) {
            // Every run must end by itself, without a signal, and with a status from 0 to 4.
            QVERIFY2(run.finished && !run.crashed && run.exitCode >= 0 && run.exitCode <= 4,
                     qPrintable(Describe(run)));
            // Sanitizer reports appear on standard error and need not change the exit status, so
            // their text is searched for directly.
            QVERIFY2(!run.err.contains(QLatin1String("runtime error:")) &&
                         !run.err.contains(QLatin1String("Sanitizer")),
                     qPrintable(Describe(run)));
            if (!file.isEmpty()) {
                // The folder cannot be used at all: a catalogue error that names file and fault.
                QVERIFY2(run.exitCode == 3, qPrintable(Describe(run)));
                QVERIFY2(run.err.contains(file) && run.err.contains(fault),
                         qPrintable(Describe(run)));
                // Nothing on standard output when the folder fails to open, so no partial answer
                // is printed.
                QVERIFY2(run.out.isEmpty(), qPrintable(Describe(run)));
            } else if (run.exitCode != 0) {
                // A refusal or a failure is explained (the check's JSON lists its faults).
                // Codes that differ are explained by the comparison message on standard output.
                QVERIFY2(!run.err.trimmed().isEmpty() || run.command.endsWith("--json") ||
                             run.out.contains(QLatin1String("The codes are not the same.")),
                         qPrintable(Describe(run)));
            }
        }

        // Runs after the programs, on the same damaged folder, and before the digests are compared
        // again.
        const std::optional<catalogue::EngineError> failure = RunInProcess(folder);
        if (!file.isEmpty()) {
            // A folder-level fault must also stop in-process opening, with the same fault text the
            // programs print.
            QVERIFY(failure);
            QVERIFY2(failure->Description().contains(fault), qPrintable(failure->Description()));
        }

        QCOMPARE(Digest(Catalogue(folder)), catalogueBefore);
        QCOMPARE(Digest(Workgroup(folder)), workgroupBefore);
    }

    // The check names each damaged record that the wizard would otherwise meet.
    void checkFindsTheDamage_data() {
        // Each row adds one damaging statement to the sample and gives the exact line the check
        // must print.
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("line");
        QTest::newRow("text in Switch")
            << "UPDATE ObPartsExtention SET Switch = 'two' WHERE Item = 'WAL-2R' AND SWRec = 10;"
            << "WAL-2R record 10: Switch holds the text \"two\" where a number belongs";
        QTest::newRow("null heading")
            << "UPDATE obPartsOptions SET SWHeading = NULL WHERE SWCode = 'WLD-E1';"
            << "WLD-4 record 10: SWHeading is empty (Null)";
        QTest::newRow("duplicate record number")
            << "UPDATE ObPartsExtention SET SWRec = 10 WHERE Item = 'WAL-2R' AND SWRec = 11;"
            << "WAL-2R record 10: the record number is used twice";
        QTest::newRow("SuffixWidth Grp without Z")
            << "UPDATE ObPartsExtention SET Grp = '-' WHERE Item = 'WTT-420' AND SWRec = 1;"
            << "WTT-420 record 1: Grp of the \"SuffixWidth\" record is \"-\"";
    }

    void checkFindsTheDamage() {
        QFETCH(QString, sql);
        QFETCH(QString, line);
        const QString folder = MakeCatalogueFolder(sample_ + sql);
        const Run run = Tool("zelt-catalogue", {"check", folder});
        // The test expects exit status 1 and the named line on standard output, not standard
        // error.
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.out.contains(line), qPrintable(run.out));
    }

    // One flipped byte in a catalogue with page checksums is damage (exit 3), never an answer:
    // without them the flipped price read $173.00, exit 0, and SQLite's own check said "ok".
    void flippedByte_data() {
        // Which byte of the built, checksummed catalogue is flipped.
        QTest::addColumn<QString>("where");
        QTest::newRow("a byte of ZI-420-24's price") << "price";
        QTest::newRow("the header of the page holding the price") << "page header";
        QTest::newRow("the checksum of the page holding the price") << "checksum";
        QTest::newRow("unused space in page 1") << "page 1";
        QTest::newRow("the header's count of reserved bytes") << "reserve count";
    }

    void flippedByte() {
        QFETCH(QString, where);
        const QString folder = MakeCatalogueFolder(sample_);
        QByteArray bytes = ReadBytes(Catalogue(folder));
        const int pageSize = PageSizeOf(bytes);
        QCOMPARE(int(static_cast<unsigned char>(bytes.at(20))), 8);  // the checksum's bytes
        // ZI-420-24's row: its description, then the price 189 as a two-byte whole number.
        const qsizetype price = bytes.indexOf(
            QByteArrayLiteral("Isolator 4-20mA in, 4-20mA out, 24VDC supply\x00\xbd"));
        QVERIFY(price > 0);
        const qsizetype priceByte = price + 45;
        // Rounds down to the start of the page holding the price; e.g. with 4096-byte pages,
        // offset 9000 lies in the page that starts at 8192.
        const qsizetype pageStart = priceByte / pageSize * pageSize;
        qsizetype at = 0;
        // Picks one offset. It can be the price itself, byte 5 of that page, or a byte within the
        // page's last 8 bytes, where the checksum is kept. It can also be header byte 20 (the
        // reserved-byte count) or a byte 400 before the end of page 1.
        if (where == QLatin1String("price"))
            at = priceByte;
        else if (where == QLatin1String("page header"))
            at = pageStart + 5;  // where the cells' content starts
        else if (where == QLatin1String("checksum"))
            at = pageStart + pageSize - 3;
        else if (where == QLatin1String("reserve count"))
            at = 20;
        else
            at = pageSize - 400;
        // XOR with 0x10 flips one bit: the price 189 (0xbd) becomes 173 (0xad), the value named in
        // the comment above the test.
        bytes[at] = static_cast<char>(bytes.at(at) ^ 0x10);
        WriteBytes(Catalogue(folder), bytes);

        // Pages count from 1, so offset 9000 with 4096-byte pages is page 3. The trailing blank
        // keeps "page 3" from matching "page 30".
        const QString page =
            QStringLiteral("the catalogue is damaged: page %1 ").arg(at / pageSize + 1);
        // Both a lookup of the part and a search that passes over the same row must refuse.
        for (const QStringList& command :
             {QStringList{"detail", "ZI-420-24"}, QStringList{"search", "Isolator"}}) {
            const Run run = Tool("zelt-order", QStringList{"--data", folder} + command);
            QVERIFY2(run.exitCode == 3 && run.err.contains(page), qPrintable(Describe(run)));
            // Any "173" in the output would mean the flipped price reached an answer.
            QVERIFY2(!run.out.contains(QLatin1String("173")), qPrintable(run.out));
        }
        // The check may report the damage as a finding (1) or as a failure (3), but must name the
        // page on one of the two streams.
        const Run check = Tool("zelt-catalogue", {"check", folder});
        QVERIFY2(check.exitCode == 1 || check.exitCode == 3, qPrintable(Describe(check)));
        QVERIFY2(
            (check.out + check.err).contains(QStringLiteral("page %1 ").arg(at / pageSize + 1)),
            qPrintable(Describe(check)));
    }

    // A catalogue built before the checksums still opens and answers; the check says how to add
    // them, and an install writes the form with them.
    void withoutChecksums() {
        const QString folder = MakeCatalogueFolder(sample_);
        // The sample's faults on purpose: the note changes neither them nor the status.
        const Run before = Tool("zelt-catalogue", {"check", folder});
        // The note is absent before the rewrite, so the later startsWith comparison isolates the
        // text the rewrite adds.
        QVERIFY(!before.err.contains(QLatin1String("content check")));
        RewriteWithoutChecksums(folder);
        // Header byte 20 is now 0: the rewritten file reserves no bytes per page.
        QCOMPARE(int(static_cast<unsigned char>(ReadBytes(Catalogue(folder)).at(20))), 0);

        // ZI-420-24 must still read as 189.00 from the file without checksums.
        const Run detail = Tool("zelt-order", {"--data", folder, "detail", "ZI-420-24"});
        QVERIFY2(detail.exitCode == 0 && detail.out.contains(QLatin1String("189.00")),
                 qPrintable(Describe(detail)));
        const Run check = Tool("zelt-catalogue", {"check", folder});
        // Status and standard output stay as before. Standard error keeps its earlier text and
        // gains a note that names the install command.
        QVERIFY2(check.exitCode == before.exitCode && check.out == before.out &&
                     check.err.startsWith(before.err) &&
                     check.err.contains(QLatin1String("has no content check")) &&
                     check.err.contains(QLatin1String("zelt-catalogue install")),
                 qPrintable(Describe(check)));

        // The temporary directory and everything installed into it are removed when the test
        // returns.
        const QTemporaryDir target;
        // The install target "data" does not exist yet inside the temporary directory.
        const QString installed = target.filePath(QStringLiteral("data"));
        const Run install = Tool("zelt-catalogue", {"install", folder, installed});
        QVERIFY2(install.exitCode == 0, qPrintable(Describe(install)));
        // The installed copy reserves 8 bytes per page again.
        QCOMPARE(int(static_cast<unsigned char>(ReadBytes(Catalogue(installed)).at(20))), 8);
        const Run after = Tool("zelt-order", {"--data", installed, "detail", "ZI-420-24"});
        // The installed catalogue answers the same lookup with exactly the same output as the file
        // without checksums.
        QVERIFY2(after.exitCode == 0 && after.out == detail.out, qPrintable(Describe(after)));
        const Run checked = Tool("zelt-catalogue", {"check", installed});
        // After install, the note about the missing content check is gone, and the status and
        // findings are unchanged.
        QVERIFY2(checked.exitCode == before.exitCode && checked.out == before.out &&
                     !checked.err.contains(QLatin1String("content check")),
                 qPrintable(Describe(checked)));
    }

private:
    QString sample_;
};

// Runs the tests without creating a GUI application object.
QTEST_GUILESS_MAIN(tst_DamagedCatalogues)
#include "tst_damagedcatalogues.moc"
