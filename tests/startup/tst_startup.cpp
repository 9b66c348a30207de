// The desktop program's start-up, run as a user would: every failure ends it with the engine's
// error on standard error, a non-zero exit and no window, and the catalogue is never changed.

#include "TestCatalogue.h"
#include "common/RunProgram.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

namespace {

// One row is enough here; these tests only need a catalogue that opens.
const char* const kFixture = R"sql(
INSERT INTO ObParts (Item, ItemBase, Description, P_Sell) VALUES ('ZX100', 'ZX100', 'Loop indicator', 10);
)sql";

QString Program() {
    return BuiltProgram(QStringLiteral("zelt-pricelist"));
}

// Hashes the whole file with SHA-256. A file that cannot be opened gives an empty array, so a file
// missing both before and after the run still compares equal.
QByteArray Digest(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

void CopyFile(const QString& from, const QString& to) {
    // QFile::copy refuses to overwrite an existing file, so the target is removed first.
    QFile::remove(to);
    QVERIFY2(QFile::copy(from, to), qPrintable(from));
}

// Runs the built program on the offscreen platform, so it needs no display, with ZELT_DATA_FOLDER
// pointing at the given folder. Both workgroup variables inherited from the caller are removed, so
// only the password passed here reaches the program; a null QString means none is set.
ProgramRun Start(const QString& dataFolder, const QStringList& arguments,
                 const QString& password = QString(), int waitMs = 30000) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("ZELT_DATA_FOLDER"), dataFolder);
    env.remove(QStringLiteral("ZELT_WORKGROUP_USER"));
    env.remove(QStringLiteral("ZELT_WORKGROUP_PASSWORD"));
    if (!password.isNull())
        env.insert(QStringLiteral("ZELT_WORKGROUP_PASSWORD"), password);
    return RunProgram(Program(), arguments, {.environment = env, .timeoutMs = waitMs});
}

}  // namespace

class tst_Startup final : public QObject {
    Q_OBJECT

    QString good;  // a complete data folder

private slots:
    void initTestCase() {
        QVERIFY2(QFile::exists(Program()), "zelt-pricelist is built");
        good = MakeCatalogueFolder(QString::fromUtf8(kFixture));
    }

    void failures_data() {
        QTest::addColumn<QString>("layout");  // what the folder holds
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("number");
        // layout says which of the two files the temporary folder holds and whether one is random
        // bytes. number is the engine error expected in the "Run-time error" line.
        QTest::newRow("no workgroup file") << "catalogue only" << QString() << 3028;
        QTest::newRow("password refused") << "both" << QStringLiteral("wrong") << 3029;
        QTest::newRow("no catalogue") << "workgroup only" << QString() << 3024;
        QTest::newRow("random bytes as catalogue") << "random catalogue" << QString() << 3343;
        QTest::newRow("workgroup file of random bytes") << "random workgroup" << QString() << 3028;
    }
    void failures() {
        QFETCH(QString, layout);
        QFETCH(QString, password);
        QFETCH(int, number);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString mdw = dir.filePath(QStringLiteral("System.mdw"));
        const QString mdb = dir.filePath(QStringLiteral("ZELT2019-1.mdb"));
        // Every layout except "catalogue only" gets the workgroup file. The catalogue is copied
        // only for "catalogue only", "both" and "random workgroup". "random catalogue" gets its
        // mdb from writeRandom instead, and "workgroup only" has none.
        if (layout != QLatin1String("catalogue only")) {
            CopyFile(good + QStringLiteral("/System.mdw"), mdw);
        }
        if (layout == QLatin1String("catalogue only") || layout == QLatin1String("both") ||
            layout == QLatin1String("random workgroup")) {
            CopyFile(good + QStringLiteral("/ZELT2019-1.mdb"), mdb);
        }
        // Writes 8192 random bytes, so the contents differ on every run.
        auto writeRandom = [](const QString& path) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QByteArray bytes(8192, '\0');
            for (char& byte : bytes)
                byte = static_cast<char>(QRandomGenerator::global()->bounded(256));
            file.write(bytes);
        };
        if (layout == QLatin1String("random catalogue"))
            writeRandom(mdb);
        if (layout == QLatin1String("random workgroup"))
            writeRandom(mdw);
        // The digests are taken once the folder is complete, so any write by the program shows as
        // a changed hash.
        const QByteArray mdbBefore = Digest(mdb);
        const QByteArray mdwBefore = Digest(mdw);

        const ProgramRun run = Start(dir.path(), {}, password);
        QVERIFY2(run.finished, "a failed start-up ends");
        QCOMPARE(run.exitCode, 1);
        // A failed start-up must name the engine's error number in this form on standard error.
        const QString expected = QStringLiteral("Run-time error '%1':").arg(number);
        QVERIFY2(run.err.contains(expected), qPrintable(run.err));
        QCOMPARE(Digest(mdb), mdbBefore);
        QCOMPARE(Digest(mdw), mdwBefore);
        if (layout == QLatin1String("password refused")) {
            QVERIFY2(!run.err.contains(QStringLiteral("wrong")), "the password is never shown");
        }
    }

    void goodFolderStartsAndWritesNothing() {
        const QString mdb = good + QStringLiteral("/ZELT2019-1.mdb");
        const QByteArray before = Digest(mdb);
        const QStringList entriesBefore = QDir(good).entryList(QDir::Files);
        // The program stays up until its window is closed; it has not failed after a while.
        const ProgramRun run = Start(good, {}, QString(), 1500);
        QVERIFY2(!run.finished, qPrintable(run.err));
        QCOMPARE(Digest(mdb), before);
        QCOMPARE(QDir(good).entryList(QDir::Files), entriesBefore);
    }

    void commandLineTestDataIsExact() {
        // "TestData " with a further word selects the setting's folder, here an empty one.
        QTemporaryDir empty;
        const ProgramRun run =
            Start(empty.path(), {QStringLiteral("TestData"), QStringLiteral("x")});
        QCOMPARE(run.exitCode, 1);
        // The error names the folder that was looked in, here the empty one.
        QVERIFY2(run.err.contains(empty.path()), qPrintable(run.err));
    }

    // The message names the folder looked in and how to choose one, beside the engine's text.
    void messageNamesTheFolder() {
        QTemporaryDir empty;
        // An empty folder makes start-up fail, so the error message can be checked.
        const ProgramRun run = Start(empty.path(), {});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(QStringLiteral("Data folder looked in: ") + empty.path()),
                 qPrintable(run.err));
        QVERIFY(run.err.contains(QStringLiteral("ZELT_DATA_FOLDER")));
        QVERIFY(run.err.contains(QStringLiteral("TestData")));
    }

    // A folder given as the first argument is the data folder, before the setting.
    void firstArgumentIsTheFolder() {
        QTemporaryDir empty;
        // ZELT_DATA_FOLDER points at the good folder but the argument names the empty one, so
        // start-up fails naming the argument. The second call swaps the two and starts.
        const ProgramRun failed = Start(good, {empty.path()});
        QCOMPARE(failed.exitCode, 1);
        QVERIFY2(failed.err.contains(QStringLiteral("Data folder looked in: ") + empty.path()),
                 qPrintable(failed.err));
        const ProgramRun started = Start(empty.path(), {good}, QString(), 1500);
        QVERIFY2(!started.finished, qPrintable(started.err));
    }

    void noDisplaySaysSo() {
        // Every display variable and the platform choice are removed, so the program has no
        // display to open.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        const ProgramRun run = RunProgram(Program(), {QStringLiteral("TestData")},
                                          {.environment = env, .timeoutMs = 30000});
        QVERIFY(run.finished);
        QCOMPARE(run.exitCode, 1);
        const QString& text = run.err;
        // Exactly one newline means the whole error is a single line of text.
        QCOMPARE(text.count(u'\n'), 1);
        QVERIFY(text.contains(QStringLiteral("no display")));
    }
};

QTEST_GUILESS_MAIN(tst_Startup)
#include "tst_startup.moc"
