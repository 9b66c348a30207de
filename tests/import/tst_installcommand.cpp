// zelt-catalogue install: a new issue (a data folder or an old Access file) goes into a data
// folder whole, or not at all.
#include "common/RunProgram.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Joins the fixtures folder, a string literal fixed at build time, with the file name, so `name`
// must be a file name relative to that folder.
QString Fixture(const char* name) {
    return QStringLiteral(ZELT_FIXTURES_DIR "/") + QLatin1String(name);
}

// Runs the built zelt-catalogue with `args` and returns its exit code and captured output.
// `standardOutput` is handed to RunProgram as the output file; fullStandardOutput passes /dev/full
// there, and every other caller leaves it empty.
ProgramRun Catalogue(
    const QStringList& args,
    const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
    const QString& standardOutput = {}) {
    return RunProgram(BuiltProgram(QStringLiteral("zelt-catalogue")), args,
                      {.outputFile = standardOutput, .environment = environment});
}

// Returns the hex SHA-256 of the whole file. A path that cannot be opened yields an empty array,
// so two unopenable entries compare equal in Contents.
QByteArray Digest(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The hex form is what installs searches for in the program's standard output.
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
}

// The names in the folder (hidden ones too) with the digest of each file.
QMap<QString, QByteArray> Contents(const QString& folder) {
    // A QMap keeps the names sorted, so two folders compare equal regardless of the order the
    // directory lists them in.
    QMap<QString, QByteArray> contents;
    const QDir dir(folder);
    for (const QString& name :
         dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
        contents[name] = Digest(dir.filePath(name));
    return contents;
}

// ReadWrite keeps a file's existing bytes and creates the file when it is absent. The bytes land
// at offset `at`, so a few header bytes can be damaged without changing anything else. It returns
// void because QVERIFY and QCOMPARE return from the function on failure.
void Write(const QString& path, const QByteArray& bytes, qint64 at = 0) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.seek(at));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Copies only the catalogue and the workgroup file. Any other entry of `from` is left behind, so
// `to` holds a plain two-file data folder.
void CopyFolder(const QString& from, const QString& to) {
    QVERIFY(QDir().mkpath(to));
    for (const char* name : {"ZELT2019-1.mdb", "System.mdw"})
        QVERIFY(QFile::copy(QDir(from).filePath(QLatin1String(name)),
                            QDir(to).filePath(QLatin1String(name))));
}

}  // namespace

// Every slot works from issue_, the data folder built once in initTestCase. Each slot writes into
// its own subfolder of work_, so slots do not see each other's folders.
class tst_InstallCommand final : public QObject {
    Q_OBJECT

    QTemporaryDir work_;
    // The data folder built from catalogue-small.sql. It is the source of the installs and also
    // the contents a successful install must reproduce.
    QString issue_;

    // Builds paths inside work_, which is removed with the test object.
    QString Path(const QString& name) const { return work_.filePath(name); }

private slots:
    void initTestCase() {
        QVERIFY(work_.isValid());
        issue_ = Path(QStringLiteral("issue"));
        // The build must succeed here because every later slot installs from or compares with
        // issue_.
        const ProgramRun run = Catalogue({"build", issue_, Fixture("catalogue-small.sql")});
        QVERIFY2(run.exitCode == 0, run.errBytes.constData());
    }

    void installs() {
        const QString data = Path(QStringLiteral("data"));
        // Into a folder not there yet, and again over the issue in place.
        for (int round = 0; round < 2; ++round) {
            const ProgramRun run = Catalogue({"install", issue_, data});
            QVERIFY2(run.exitCode == 0, run.errBytes.constData());
            // Install reports the catalogue's digest on standard output; the issue's own hex
            // SHA-256 must appear there.
            QVERIFY(run.outBytes.contains(Digest(issue_ + QStringLiteral("/ZELT2019-1.mdb"))));
            // Hidden names are listed too, so a temporary file left beside the data would make
            // this comparison fail.
            QCOMPARE(Contents(data), Contents(issue_));
        }
        // An old Access file is imported on the way.
        const ProgramRun run = Catalogue({"install", Fixture("catalogue-small.mdb"), data});
        QVERIFY2(run.exitCode == 0, run.errBytes.constData());
        QCOMPARE(Contents(data).keys(), Contents(issue_).keys());
        // Exit status 3 is what refuses() expects for damaged sources, so check must not report
        // the installed catalogue that way.
        QVERIFY(Catalogue({"check", data}).exitCode != 3);
    }

    // Standard output on a full disk: exit 5 and the system's words, whatever the command; an
    // install is in place all the same.
    void fullStandardOutput_data() {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("check") << QStringList{"check", ZELT_TESTDATA_DIR};
        QTest::newRow("check --json") << QStringList{"check", ZELT_TESTDATA_DIR, "--json"};
        // The placeholders are replaced in fullStandardOutput with issue_ and a fresh folder under
        // work_.
        QTest::newRow("install") << QStringList{"install", "@issue", "@data"};
        QTest::newRow("--help") << QStringList{"--help"};
        QTest::newRow("--version") << QStringList{"--version"};
    }
    void fullStandardOutput() {
        QFETCH(QStringList, args);
        const QString data = Path(QStringLiteral("full-output"));
        // replaceInStrings returns the list itself, so the two replacements chain and act on
        // `args` in place.
        args.replaceInStrings("@issue", issue_).replaceInStrings("@data", data);
        const ProgramRun run =
            Catalogue(args, QProcessEnvironment::systemEnvironment(), QStringLiteral("/dev/full"));
        // Exit status 5 is expected even for --help and --version, whose only work is writing to
        // standard output.
        QCOMPARE(run.exitCode, 5);
        QVERIFY2(run.errBytes.endsWith(
                     "zelt-catalogue: cannot write the output: No space left on device\n"),
                 run.errBytes.constData());
        // A failed write of the report must not undo the install: the folder still equals the
        // issue.
        if (args.first() == QLatin1String("install"))
            QCOMPARE(Contents(data), Contents(issue_));
    }

    void refuses_data() {
        // `damage` selects how refuses breaks the source, `status` is the expected exit code, and
        // `reason` is text that must appear in standard error.
        QTest::addColumn<QString>("damage");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no workgroup file") << "no-workgroup" << 3 << "System.mdw is missing";
        QTest::newRow("changes not yet in the file")
            << "wal" << 3 << "ZELT2019-1.mdb-wal beside it";
        QTest::newRow("a page damaged") << "page" << 3 << "the new catalogue";
        QTest::newRow("not a catalogue") << "text" << 3 << "old Access format";
        QTest::newRow("the account is refused") << "account" << 3 << "error 3029";
        // Only a source that does not exist gives 2; every damaged source gives 3.
        QTest::newRow("no such source") << "missing" << 2 << "no file or folder";
    }
    void refuses() {
        QFETCH(QString, damage);
        QFETCH(int, status);
        QFETCH(QString, reason);
        const QString data = Path(QStringLiteral("refusing-") + damage);
        // A good install comes first so that a refused one has existing contents it must leave
        // alone.
        QVERIFY(Catalogue({"install", issue_, data}).exitCode == 0);
        const auto before = Contents(data);

        QString source = Path(QStringLiteral("source-") + damage);
        // Each row breaks its own fresh copy, so one row's damage cannot reach another row.
        CopyFolder(issue_, source);
        const QString catalogue = source + QStringLiteral("/ZELT2019-1.mdb");
        if (damage == QLatin1String("no-workgroup")) {
            QVERIFY(QFile::remove(source + QStringLiteral("/System.mdw")));
        } else if (damage == QLatin1String("wal")) {
            // 64 bytes in a -wal file beside the catalogue stand for changes not yet written into
            // it.
            Write(catalogue + QStringLiteral("-wal"), QByteArray(64, 'x'));
        } else if (damage == QLatin1String("page")) {
            // Sixteen 0xff bytes are written at offset 4096, so the file's size is unchanged.
            Write(catalogue, QByteArray(16, '\xff'), 4096);  // the second page's header
        } else if (damage == QLatin1String("text")) {
            // For the text row the source becomes a single text file instead of a folder.
            source = catalogue + QStringLiteral(".txt");
            Write(source, "not a catalogue\n");
        } else if (damage == QLatin1String("account")) {
            // The copy is replaced by a fresh build made with a different ZELT_WORKGROUP_PASSWORD.
            // The source is then whole, yet the install, running with the usual environment, is
            // expected to fail with error 3029.
            QVERIFY(QDir(source).removeRecursively());
            QProcessEnvironment other = QProcessEnvironment::systemEnvironment();
            other.insert(QStringLiteral("ZELT_WORKGROUP_PASSWORD"), QStringLiteral("other one"));
            QCOMPARE(Catalogue({"build", source, Fixture("catalogue-small.sql")}, other).exitCode,
                     0);
        } else if (damage == QLatin1String("missing")) {
            // A path with nothing at it, which gives status 2.
            source += QStringLiteral("-not-there");
        }

        const ProgramRun run = Catalogue({"install", source, data});
        QCOMPARE(run.exitCode, status);
        QVERIFY2(run.errBytes.contains(reason.toUtf8()), run.errBytes.constData());
        // Every refusal, whatever its cause, must also say that the data folder is unchanged.
        QVERIFY2(run.errBytes.contains("is unchanged"), run.errBytes.constData());
        // Contents includes hidden entries, so a leftover temporary file is caught as well as a
        // changed file.
        QCOMPARE(Contents(data), before);  // no leftover either
    }

    void usage() {
        // The DATA_DIR argument is missing, which must give the usage line and status 2.
        const ProgramRun run = Catalogue({"install", issue_});
        QCOMPARE(run.exitCode, 2);
        QVERIFY(run.errBytes.contains("Usage: zelt-catalogue install SOURCE DATA_DIR"));
    }
};

QTEST_GUILESS_MAIN(tst_InstallCommand)
#include "tst_installcommand.moc"
