// What every program's command line shares, run as a user would: --help and --version, an
// option's value joined with "=", the sample catalogue of an installed program, and the messages
// that say where a data folder or a refused password came from.
#include "common/RunProgram.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The test's environment (no user or machine settings) without the settings' variables.
QProcessEnvironment Environment() {
    // Starts from this process's environment so that the child still gets PATH and the like. Each
    // variable named here would otherwise let the tester's own account, password or data folder
    // change what the programs print.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"ZELT_WORKGROUP_USER", "ZELT_WORKGROUP_PASSWORD", "ZELT_DATA_FOLDER"})
        env.remove(QString::fromLatin1(name));
    // Offscreen lets zelt-pricelist start its window system without a display.
    // pricelistHelpStartsNoWindow removes this again for its rows that run without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

// A program that opened a window would still be running at the end of the time allowed.
ProgramRun Tool(const QString& program, const QStringList& args,
                const QProcessEnvironment& env = Environment(), const QByteArray& input = {}) {
    // A program given with a slash, such as the copy installedSample places in its temporary bin,
    // runs from that path. A bare name is found with BuiltProgram in the build tree. The default
    // environment is built afresh on each call, so a test's changes to its own copy never reach
    // the next run.
    return RunProgram(program.contains(u'/') ? program : BuiltProgram(program), args,
                      {.input = input, .environment = env});
}

void Write(const QString& path, const QByteArray& text) {
    // Parent folders are made first because the settings files sit in subfolders, such as ZELT and
    // etc, that a fresh temporary home lacks. Truncate makes a second write replace the text
    // rather than add to it.
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

// Both values come from macros the build defines. kVersion is compared byte for byte with what
// --version prints.
const QString kTestData = QStringLiteral(ZELT_TESTDATA_DIR);
const QByteArray kVersion = QByteArrayLiteral(ZELT_VERSION);

}  // namespace

// Runs the built programs as child processes and checks their exit status, standard output and
// standard error. dir_ is one temporary folder for the whole run, made with the object, so several
// rows and tests can name the same paths inside it.
class tst_CommandLine final : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

    // The issue of the sample catalogue as a quote made on it names it.
    QString QuoteIssue() {
        // Code ZA-1R is fed on standard input, named by "-", and --json returns an object whose
        // catalogue member names the issue. If the run prints no JSON, the object is empty and
        // this returns an empty string, which the startsWith check in versionNamesTheCatalogue
        // then rejects.
        const ProgramRun quote =
            Tool(QStringLiteral("zelt-order"),
                 {"--test-data", "quote", "--from-codes", "-", "--json"}, Environment(), "ZA-1R\n");
        const QJsonObject object = QJsonDocument::fromJson(quote.outBytes).object();
        return object.value(QStringLiteral("catalogue")).toString();
    }

private slots:
    // Runs once before the first test. If dir_ could not be made, the class stops here rather than
    // building every path on a folder that does not exist.
    void initTestCase() { QVERIFY(dir_.isValid()); }

    void helpAndVersion_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("out");  // the start of standard output
        QTest::addColumn<bool>("whole");      // the whole of it
        // Each program gets three rows. The --version row must match whole: the program's name, a
        // blank, kVersion and a newline. The two help forms need only start with "Usage: " and the
        // program's name.
        for (const char* program :
             {"zelt-order", "zelt-catalogue", "zelt-pricelist", "zelt-bench"}) {
            const QByteArray usage = QByteArrayLiteral("Usage: ") + program;
            QTest::addRow("%s --help", program)
                << program << QStringList{"--help"} << usage << false;
            QTest::addRow("%s -h", program) << program << QStringList{"-h"} << usage << false;
            QTest::addRow("%s --version", program) << program << QStringList{"--version"}
                                                   << QByteArray(program) + ' ' + kVersion + '\n'
                                                   << true;
        }
        // Help asked for after a command is still answered with status 0, and the output starts
        // with the program's own usage line.
        QTest::newRow("zelt-order --help after a command")
            << "zelt-order" << QStringList{"search", "--help"} << QByteArray("Usage: zelt-order")
            << false;
        QTest::newRow("zelt-catalogue -h after a command")
            << "zelt-catalogue" << QStringList{"build", "-h"} << QByteArray("Usage: zelt-catalogue")
            << false;
    }
    void helpAndVersion() {
        QFETCH(QString, program);
        QFETCH(QStringList, args);
        QFETCH(QByteArray, out);
        QFETCH(bool, whole);
        const ProgramRun run = Tool(program, args);
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QVERIFY2(whole ? run.outBytes == out : run.outBytes.startsWith(out),
                 run.outBytes.constData());
        // Help and version write to standard output alone: any text on standard error fails the
        // row.
        QVERIFY(run.err.isEmpty());
        // Only the help rows must also describe the exit status, with "Exit status: 0 " somewhere
        // in the text.
        if (!whole)
            QVERIFY2(run.outBytes.contains("Exit status: 0 "), run.outBytes.constData());
    }

    // The window's --help and --version need no display and start no window: without a
    // display they still answer, and offscreen they end (a window would stay open).
    void pricelistHelpStartsNoWindow_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("display");
        QTest::newRow("--help offscreen") << QStringList{"--help"} << true;
        QTest::newRow("--help without a display") << QStringList{"--help"} << false;
        QTest::newRow("--version with the sample, offscreen")
            << QStringList{"--test-data", "--version"} << true;
        QTest::newRow("--version without a display") << QStringList{"--version"} << false;
    }
    void pricelistHelpStartsNoWindow() {
        QFETCH(QStringList, args);
        QFETCH(bool, display);
        QProcessEnvironment env = Environment();
        // With DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM removed, no window system is at hand,
        // so these rows pass only if the program can answer without one.
        if (!display) {
            for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
                env.remove(QString::fromLatin1(name));
        }
        const ProgramRun run = Tool(QStringLiteral("zelt-pricelist"), args, env);
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        // Exit 0 with any output is enough here; the exact text is checked by helpAndVersion and
        // versionNamesTheCatalogue.
        QVERIFY(!run.outBytes.isEmpty());
    }

    // --version with a catalogue chosen names its issue as a quote made on it does.
    void versionNamesTheCatalogue_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("args");
        // The rows choose the sample catalogue in different ways: --test-data, --data placed
        // before or after --version, and the bare word TestData that zelt-pricelist takes.
        QTest::newRow("zelt-order --test-data")
            << "zelt-order" << QStringList{"--test-data", "--version"};
        QTest::newRow("zelt-order --data, --version first")
            << "zelt-order" << QStringList{"--version", "--data", kTestData};
        QTest::newRow("zelt-pricelist TestData")
            << "zelt-pricelist" << QStringList{"TestData", "--version"};
        QTest::newRow("zelt-bench --data")
            << "zelt-bench" << QStringList{"--data", kTestData, "--version"};
    }
    void versionNamesTheCatalogue() {
        QFETCH(QString, program);
        QFETCH(QStringList, args);
        // The issue is read from a quote made on the sample, and --version must print that same
        // text, so both paths have to name the catalogue alike.
        const QString issue = QuoteIssue();
        QVERIFY(issue.startsWith(QLatin1String("ZELT2019-1.mdb of ")));
        const ProgramRun run = Tool(program, args);
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        // The expected output is two lines: the program's name and version, then "catalogue", the
        // issue, "in" and the test data folder. Nothing more may follow.
        QCOMPARE(QString::fromUtf8(run.outBytes),
                 QStringLiteral("%1 %2\ncatalogue %3 in %4\n")
                     .arg(program, QString::fromLatin1(kVersion), issue, kTestData));
    }

    // "--option=value" is "--option value": the same output, status and messages.
    void joinedValues_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("joined");
        QTest::addColumn<QStringList>("separate");
        QTest::addColumn<int>("exitCode");
        // An existing but empty folder. mkpath also succeeds when an earlier call has already made
        // it, so the data function can run more than once.
        const QString empty = dir_.filePath(QStringLiteral("empty"));
        QDir().mkpath(empty);
        QTest::newRow("zelt-order --data")
            << "zelt-order" << QStringList{"--data=" + kTestData, "search", "WPS"}
            << QStringList{"--data", kTestData, "search", "WPS"} << 0;
        QTest::newRow("zelt-order guide --types")
            << "zelt-order" << QStringList{"--test-data", "guide", "--types=3"}
            << QStringList{"--test-data", "guide", "--types", "3"} << 0;
        // An empty joined value must be refused just as an empty separate argument is: both exit 2
        // with the same message.
        QTest::newRow("zelt-order --data= empty")
            << "zelt-order" << QStringList{"--data=", "search", "WPS"}
            << QStringList{"--data", "", "search", "WPS"} << 2;
        // "--parts=0" is read as the value 0 and refused with status 2, exactly like "--parts 0".
        QTest::newRow("zelt-catalogue generate --parts")
            << "zelt-catalogue" << QStringList{"generate", empty + "/g", "--parts=0"}
            << QStringList{"generate", empty + "/g", "--parts", "0"} << 2;
        // zelt-pricelist given a folder with no catalogue exits 1 in either form.
        QTest::newRow("zelt-pricelist --data") << "zelt-pricelist" << QStringList{"--data=" + empty}
                                               << QStringList{"--data", empty} << 1;
        QTest::newRow("zelt-bench --data")
            << "zelt-bench" << QStringList{"--data=" + kTestData, "--version"}
            << QStringList{"--data", kTestData, "--version"} << 0;
    }
    void joinedValues() {
        QFETCH(QString, program);
        QFETCH(QStringList, joined);
        QFETCH(QStringList, separate);
        QFETCH(int, exitCode);
        // Each form runs in its own child process. The first check shows the joined run's standard
        // error if its status is wrong.
        const ProgramRun a = Tool(program, joined);
        const ProgramRun b = Tool(program, separate);
        QVERIFY2(a.exitCode == exitCode, qPrintable(a.err));
        QCOMPARE(b.exitCode, exitCode);
        QCOMPARE(a.outBytes, b.outBytes);
        QCOMPARE(a.err, b.err);
        // Two runs that print nothing would agree trivially, so at least one stream must hold
        // text.
        QVERIFY(!a.outBytes.isEmpty() || !a.err.isEmpty());
    }

    // Options a program does not know are refused with its usage.
    void unknownOptions_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        QTest::newRow("zelt-order")
            << "zelt-order" << QStringList{"--bogus"} << "zelt-order: unknown option --bogus";
        QTest::newRow("zelt-pricelist") << "zelt-pricelist" << QStringList{"--bogus"}
                                        << "zelt-pricelist: unknown option --bogus";
        // zelt-bench words its refusal "unknown argument", where the others say "unknown option".
        QTest::newRow("zelt-bench")
            << "zelt-bench" << QStringList{"--bogus"} << "zelt-bench: unknown argument --bogus";
        // A value joined to an option that takes none is not taken apart.
        QTest::newRow("zelt-order --json=1")
            << "zelt-order" << QStringList{"--test-data", "explain", "ZA-1R", "x", "--json=1"}
            << "unknown option --json=1";
    }
    void unknownOptions() {
        QFETCH(QString, program);
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        const ProgramRun run = Tool(program, args);
        // A refusal exits 2, names the option as given, and prints nothing on standard output.
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        QVERIFY(run.outBytes.isEmpty());
    }

    // A missing data folder or catalogue names --data, ZELT_DATA_FOLDER and the setting, with
    // the file that sets it or the files it may be set in, in every program.
    void missingDataFolder_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("userFolder");  // [data] folder= in the user's file ("": none)
        QTest::addColumn<QString>("layout");      // what the folder holds
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("engine");  // the engine's text, kept
        // This path is never created, so a program pointed at it finds no System.mdw.
        const QString missing = dir_.filePath(QStringLiteral("no-such-folder"));
        // The same missing folder is reached first through --data, then through the user's file.
        // The status differs by program: 3 for zelt-order, 1 for zelt-pricelist and zelt-bench.
        QTest::newRow("zelt-order --data, no folder")
            << "zelt-order" << QStringList{"--data", missing, "search", "WPS"} << ""
            << "none" << 3 << "System.mdw' is missing.";
        QTest::newRow("zelt-order, folder of the setting")
            << "zelt-order" << QStringList{"search", "WPS"} << missing << "none" << 3
            << "System.mdw' is missing.";
        // The test replaces the "workgroup" folder with one holding only System.mdw. The workgroup
        // then opens, and the engine reports the catalogue file as not found.
        QTest::newRow("zelt-order, no catalogue file")
            << "zelt-order" << QStringList{"search", "WPS"} << "workgroup"
            << "workgroup" << 3 << "Could not find file '";
        QTest::newRow("zelt-pricelist") << "zelt-pricelist" << QStringList{"--data", missing} << ""
                                        << "none" << 1 << "System.mdw' is missing.";
        QTest::newRow("zelt-pricelist, folder of the setting")
            << "zelt-pricelist" << QStringList{} << missing << "none" << 1
            << "System.mdw' is missing.";
        QTest::newRow("zelt-bench")
            << "zelt-bench" << QStringList{"--data", missing, "--version"} << ""
            << "none" << 1 << "System.mdw' is missing.";
    }
    void missingDataFolder() {
        QFETCH(QString, program);
        QFETCH(QStringList, args);
        QFETCH(QString, userFolder);
        QFETCH(QString, layout);
        QFETCH(int, exitCode);
        QFETCH(QString, engine);
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QString userFile = home.filePath(QStringLiteral("ZELT/zelt.ini"));
        // For this layout the folder is made inside the temporary home and given the sample's
        // System.mdw, and its path replaces the column's value.
        if (layout == QLatin1String("workgroup")) {
            userFolder = home.filePath(QStringLiteral("data"));
            QVERIFY(QDir().mkpath(userFolder));
            QVERIFY(QFile::copy(kTestData + "/System.mdw", userFolder + "/System.mdw"));
        }
        // The file is always written. With no folder it holds just the [data] header, so it exists
        // but sets nothing, and the message must say the setting is set in none of the files.
        Write(userFile, userFolder.isEmpty() ? QByteArray("[data]\n")
                                             : "[data]\nfolder=" + userFolder.toUtf8() + "\n");
        QProcessEnvironment env = Environment();
        // The temporary home becomes the settings home, where the message is expected to name
        // HOME/ZELT/zelt.ini as the user's file.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
        const ProgramRun run = Tool(program, args, env);
        QVERIFY2(run.exitCode == exitCode, qPrintable(run.err));
        QVERIFY2(run.err.contains(engine), qPrintable(run.err));
        // Whatever the cause, the message lists all three ways to choose a folder.
        // ZELT_DATA_FOLDER shows as not set because Environment removed it.
        QVERIFY2(run.err.contains(QLatin1String("--data DIR")), qPrintable(run.err));
        QVERIFY2(run.err.contains(QLatin1String("ZELT_DATA_FOLDER (not set)")),
                 qPrintable(run.err));
        // For the missing folder set in the file, the text is "[data] folder= (set to" with the
        // folder and "in" the user's file. With nothing set, only the text up to the user's file
        // is checked, so more files may follow.
        const QString setting =
            userFolder.isEmpty()
                ? QStringLiteral("[data] folder= (set in none of ") + userFile
                : QStringLiteral("[data] folder= (set to %1 in %2)").arg(userFolder, userFile);
        QVERIFY2(run.err.contains(setting), qPrintable(run.err));
    }

    // zelt-catalogue check takes its folder only as given: no other way to choose one is named.
    void catalogueCheckNamesOnlyItsFolder() {
        QTemporaryDir empty;
        QVERIFY(empty.isValid());
        const ProgramRun run = Tool(QStringLiteral("zelt-catalogue"), {"check", empty.path()});
        // Status 3 is what zelt-order gives for a missing workgroup file in missingDataFolder.
        QCOMPARE(run.exitCode, 3);
        QVERIFY2(run.err.contains(empty.path() + "/System.mdw' is missing."), qPrintable(run.err));
        QVERIFY2(!run.err.contains(QLatin1String("--data")), qPrintable(run.err));
    }

    // A refused log-on names the account and where it and its password came from, never the
    // password.
    void refusedLogOnNamesTheSource_data() {
        QTest::addColumn<QString>("place");  // where the wrong password is set
        QTest::newRow("variable") << "variable";
        QTest::newRow("user's file") << "user";
        QTest::newRow("machine's file") << "system";
    }
    void refusedLogOnNamesTheSource() {
        QFETCH(QString, place);
        QTemporaryDir home;
        QVERIFY(home.isValid());
        // Each row's password is distinct and contains its place, so the last check proves that
        // this very text never reaches standard error.
        const QByteArray password = "not-the-password-" + place.toUtf8();
        QProcessEnvironment env = Environment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
        const QString userFile = home.filePath(QStringLiteral("ZELT/zelt.ini"));
        // ZELT_SYSTEM_SETTINGS points the machine's file into the temporary home. Only the system
        // row writes it; the other rows have no machine file.
        const QString systemFile = home.filePath(QStringLiteral("etc/zelt.ini"));
        env.insert(QStringLiteral("ZELT_SYSTEM_SETTINGS"), systemFile);
        QString source;
        // Each row expects a source text: the variable's name, or the file's path followed by "
        // ([workgroup] password)".
        if (place == QLatin1String("variable")) {
            env.insert(QStringLiteral("ZELT_WORKGROUP_PASSWORD"), QString::fromUtf8(password));
            source = QStringLiteral("ZELT_WORKGROUP_PASSWORD");
        } else {
            const QString file = place == QLatin1String("user") ? userFile : systemFile;
            Write(file, "[workgroup]\npassword=" + password + "\n");
            source = file + QStringLiteral(" ([workgroup] password)");
        }
        const ProgramRun run =
            Tool(QStringLiteral("zelt-order"), {"--test-data", "search", "WPS"}, env);
        // A refused log-on exits 3, the same status as a missing workgroup file.
        QCOMPARE(run.exitCode, 3);
        // The account's name comes from the zelt.ini beside the programs.
        const QString expected =
            QStringLiteral(
                "Not a valid account name or password.\nThe workgroup file %1/System.mdw "
                "refused the account 'zeltadmin' (from %2/zelt.ini ([workgroup] user)) with the "
                "password from %3.")
                .arg(kTestData, QStringLiteral(ZELT_BIN_DIR), source);
        // --test-data puts the workgroup file in kTestData, and the account comes from the
        // zelt.ini in ZELT_BIN_DIR. Both are macros from the build.
        QVERIFY2(run.err.contains(expected), qPrintable(run.err));
        QVERIFY(!run.err.contains(QString::fromUtf8(password)));
    }

    // Installed, a program finds the sample beside it in share/zelt/sample, not in the build
    // tree.
    void installedSample() {
        // The temporary prefix is laid out like an install: bin holds the program and its
        // zelt.ini, and share/zelt/sample holds the two sample files.
        QTemporaryDir prefix;
        QVERIFY(prefix.isValid());
        const QString bin = prefix.filePath(QStringLiteral("bin"));
        const QString sample = prefix.filePath(QStringLiteral("share/zelt/sample"));
        QVERIFY(QDir().mkpath(bin));
        QVERIFY(QDir().mkpath(sample));
        for (const char* file : {"ZELT2019-1.mdb", "System.mdw"})
            QVERIFY(QFile::copy(kTestData + u'/' + QLatin1String(file),
                                sample + u'/' + QLatin1String(file)));
        QVERIFY(QFile::copy(BuiltProgram(QStringLiteral("zelt-order")), bin + "/zelt-order"));
        // zelt.ini goes beside the copy because the account name comes from the zelt.ini beside
        // the programs, as refusedLogOnNamesTheSource expects.
        QVERIFY(QFile::copy(BuiltProgram(QStringLiteral("zelt.ini")), bin + "/zelt.ini"));

        const ProgramRun built =
            Tool(QStringLiteral("zelt-order"), {"--test-data", "search", "WPS"});
        // The built program is run first to give the expected output, and the installed copy must
        // print the same bytes.
        const ProgramRun installed = Tool(bin + "/zelt-order", {"--test-data", "search", "WPS"});
        QVERIFY2(installed.exitCode == 0, qPrintable(installed.err));
        QVERIFY(!installed.outBytes.isEmpty());
        QCOMPARE(installed.outBytes, built.outBytes);
        const ProgramRun version = Tool(bin + "/zelt-order", {"--test-data", "--version"});
        // The version line must end with " in " and the sample's path, which shows the copy chose
        // share/zelt/sample rather than the build tree's test data.
        QVERIFY2(version.outBytes.endsWith(" in " + sample.toUtf8() + '\n'),
                 version.outBytes.constData());
        // Without the sample the message names the folder looked in.
        QVERIFY(QDir(sample).removeRecursively());
        // Once the sample is removed, the copy fails with status 3 and names the System.mdw it
        // looked for under share/zelt/sample.
        const ProgramRun gone = Tool(bin + "/zelt-order", {"--test-data", "search", "WPS"});
        QCOMPARE(gone.exitCode, 3);
        QVERIFY2(gone.err.contains(sample + "/System.mdw"), qPrintable(gone.err));
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, so the test process needs no window
// system; only the child processes might.
QTEST_GUILESS_MAIN(tst_CommandLine)
#include "tst_commandline.moc"
