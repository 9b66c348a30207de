// zelt-catalogue build: a data folder from SQL files, refusals and error reports.
#include "catalogue/CatalogueBuilder.h"
#include "common/RunProgram.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {

// Runs the built zelt-catalogue program with the build command followed by args, giving back its
// exit code and error output.
ProgramRun Build(const QStringList& args) {
    return RunProgram(BuiltProgram(QStringLiteral("zelt-catalogue")),
                      QStringList{QStringLiteral("build")} + args);
}

// Writes the text as the whole content of name inside dir and returns the full path, ready to pass
// as an SQL file argument.
QString Write(const QTemporaryDir& dir, const QString& name, const QByteArray& text) {
    const QString path = dir.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(text);
    return path;
}

// Reads a file whole, so the catalogue can be compared byte for byte across builds.
QByteArray Content(const QString& path) {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

}  // namespace

class TestCatalogueBuild final : public QObject {
    Q_OBJECT

private slots:
    // One output folder goes through three builds: a first build, a refused rebuild and a forced
    // one.
    void buildsRefusesAndReplaces() {
        QTemporaryDir dir;
        const QString good =
            Write(dir, QStringLiteral("good.sql"), "INSERT INTO CatIn VALUES ('A', 1, 'T');\n");
        // Neither new nor new/data exists beforehand; the build is expected to create the whole
        // path.
        const QString out = dir.filePath(QStringLiteral("new/data"));
        ProgramRun run = Build({out, good});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        // A build writes two files: the catalogue ZELT2019-1.mdb and the workgroup file
        // System.mdw.
        const QString catalogueFile = QDir(out).filePath(QStringLiteral("ZELT2019-1.mdb"));
        QVERIFY(QFile::exists(catalogueFile));
        QVERIFY(QFile::exists(QDir(out).filePath(QStringLiteral("System.mdw"))));
        const QByteArray first = Content(catalogueFile);

        // Building into a folder that already holds a catalogue fails with exit code 1, names
        // --force in its message and leaves the catalogue byte for byte as it was.
        run = Build({out, good});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(QStringLiteral("--force")), qPrintable(run.err));
        QCOMPARE(Content(catalogueFile), first);

        const QString more =
            Write(dir, QStringLiteral("more.sql"), "INSERT INTO CatIn VALUES ('B', 2, 'U');\n");
        // With --force the catalogue is rebuilt from both files, so its content changes.
        run = Build({out, good, more, QStringLiteral("--force")});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QVERIFY(Content(catalogueFile) != first);
        // Hidden files are listed too, so a leftover journal or temporary file beside the two
        // expected ones would fail this comparison.
        QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden),
                 QStringList({QStringLiteral("System.mdw"), QStringLiteral("ZELT2019-1.mdb")}));
    }

    void takesAnSqlDump() {
        QTemporaryDir dir;
        const QString dump = Write(dir, QStringLiteral("dump.sql"),
                                   "PRAGMA foreign_keys=OFF;\nBEGIN TRANSACTION;\n"
                                   "INSERT INTO CatIn VALUES ('A', 1, 'T');\n"
                                   "PRAGMA table_info(CatIn);\nPRAGMA user_version=3;\n"
                                   "COMMIT;\n");
        const ProgramRun run = Build({dir.filePath(QStringLiteral("data")), dump});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    }

    // A data file builds the catalogue and nothing else: whatever would reach another file is
    // refused with its line, and no file appears where it points.
    void refusesWhatReachesOutside_data() {
        QTest::addColumn<QByteArray>("statement");  // %1 stands for a path outside the folder
        QTest::addColumn<QString>("message");
        // Each row pairs a statement with the message the build must print for it; some rows spell
        // the same kind of statement differently, e.g. ATTACH through a string expression.
        QTest::newRow("attach") << QByteArray("ATTACH DATABASE '%1' AS other;")
                                << "ATTACH is not "
                                   "allowed";
        QTest::newRow("attach as an expression")
            << QByteArray("ATTACH '%1' || '' AS other;") << "ATTACH is not allowed";
        QTest::newRow("detach") << QByteArray("DETACH DATABASE main;") << "DETACH is not allowed";
        QTest::newRow("vacuum into") << QByteArray("VACUUM INTO '%1';") << "VACUUM is not allowed";
        QTest::newRow("journal mode")
            << QByteArray("PRAGMA journal_mode=WAL;") << "PRAGMA journal_mode is not allowed";
        QTest::newRow("temporary files elsewhere")
            << QByteArray("PRAGMA temp_store_directory='%1';")
            << "PRAGMA temp_store_directory is not allowed";
        QTest::newRow("writable schema")
            << QByteArray("PRAGMA writable_schema=ON;") << "PRAGMA writable_schema is not allowed";
        QTest::newRow("schema version set")
            << QByteArray("PRAGMA schema_version=7;") << "PRAGMA schema_version is not allowed";
        QTest::newRow("extension")
            << QByteArray("SELECT load_extension('%1');") << "loading extensions is not allowed";
    }

    void refusesWhatReachesOutside() {
        QFETCH(QByteArray, statement);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString elsewhere = dir.filePath(QStringLiteral("elsewhere.db"));
        // statement is the fetched copy, so replacing %1 with the encoded path changes no other
        // row.
        const QString data = Write(dir, QStringLiteral("data.sql"),
                                   "INSERT INTO CatIn VALUES ('A', 1, 'T');\n" +
                                       statement.replace("%1", QFile::encodeName(elsewhere)) +
                                       "\nINSERT INTO CatIn VALUES ('B', 2, 'U');\n");
        const QString out = dir.filePath(QStringLiteral("data"));
        const ProgramRun run = Build({out, data});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(data + QStringLiteral(":2: ") + message), qPrintable(run.err));
        // The statement must be refused before it could create the file it points to.
        QVERIFY(!QFileInfo::exists(elsewhere));
        // An empty list also covers an output folder that was never made.
        QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    // Line numbers in errors count from the top of the file and point at the first line of the
    // failing statement.
    void reportsTheFailingLine() {
        QTemporaryDir dir;
        const QString good =
            Write(dir, QStringLiteral("good.sql"), "INSERT INTO CatIn VALUES ('A', 1, 'T');");
        const QString bad = Write(dir, QStringLiteral("bad.sql"),
                                  "-- a comment\nINSERT INTO CatIn VALUES ('A', 1, 'T');\n\n"
                                  "INSERT INTO CatIn\n  VALUES ('A', 1);\n");
        const QString out = dir.filePath(QStringLiteral("data"));
        ProgramRun run = Build({out, good, bad});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(bad + QStringLiteral(":4: ")), qPrintable(run.err));
        // Nothing half-built stays behind.
        QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList());

        const QString syntax =
            Write(dir, QStringLiteral("syntax.sql"), "\n\nINSERT INTO CatIn VALUS (1);");
        run = Build({out, syntax});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(syntax + QStringLiteral(":3: ")), qPrintable(run.err));

        const QString nul =
            Write(dir, QStringLiteral("nul.sql"), QByteArray("SELECT 1;\n\0garbage", 19));
        run = Build({out, nul});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(nul + QStringLiteral(":2: ")), qPrintable(run.err));

        // A missing SQL file also fails with exit code 1 and names the file.
        run = Build({out, dir.filePath(QStringLiteral("absent.sql"))});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(QStringLiteral("absent.sql")), qPrintable(run.err));
    }

    // A data file is read from a regular file only, whole: a pipe or a device is refused at once
    // (no wait, no memory filled), a read that fails builds nothing.
    void refusesDataFilesThatAreNoFiles_data() {
        // Each row's file follows a good SQL file, so a failure on a later input must still leave
        // no output.
        QTest::addColumn<QString>("file");  // @fifo and @folder are made for the test
        QTest::addColumn<QString>("reason");
        QTest::newRow("pipe") << "@fifo"
                              << "it is not a regular file";
        // /dev/zero never ends, so reading it whole would fill memory; it must be refused by its
        // type.
        QTest::newRow("device") << "/dev/zero"
                                << "it is not a regular file";
        QTest::newRow("folder") << "@folder"
                                << "it is a folder";
        // Reading this file from its start fails, and the expected reason is the system's text for
        // EIO.
        QTest::newRow("read error") << "/proc/self/mem"
                                    << "Input/output error";
    }
    void refusesDataFilesThatAreNoFiles() {
        QFETCH(QString, file);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString good =
            Write(dir, QStringLiteral("good.sql"), "INSERT INTO CatIn VALUES ('A', 1, 'T');\n");
        const QString fifo = dir.filePath(QStringLiteral("fifo.sql"));
        // The FIFO is made for every row. Opened with no writer, it would block a reader, which is
        // why a pipe must be refused without reading.
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        // The placeholders become the FIFO's path and the temporary folder itself.
        file.replace(QStringLiteral("@fifo"), fifo).replace(QStringLiteral("@folder"), dir.path());
        const QString out = dir.filePath(QStringLiteral("data"));
        const ProgramRun run = Build({out, good, file});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(file + QStringLiteral(": cannot be read: ") + reason),
                 qPrintable(run.err));
        // Not even the output folder may be created when an input cannot be read.
        QVERIFY(!QFileInfo::exists(out));
    }

    // Wrong usage exits with code 2, apart from the code 1 of a failed build: no arguments, a
    // folder without SQL files, and a misspelt --force.
    void usage_data() {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("nothing") << QStringList{};
        QTest::newRow("no SQL file") << QStringList{QStringLiteral("/tmp/x")};
        QTest::newRow("unknown option") << QStringList{
            QStringLiteral("/tmp/x"), QStringLiteral("a.sql"), QStringLiteral("--forse")};
    }

    void usage() {
        QFETCH(QStringList, args);
        QCOMPARE(Build(args).exitCode, 2);
    }
};

QTEST_GUILESS_MAIN(TestCatalogueBuild)
#include "tst_cataloguebuild.moc"
