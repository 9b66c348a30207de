// The import command end to end: an imported catalogue answers the finder and the wizard as the
// same catalogue built from SQL does, and a catalogue left in the old format is named at start-up
// with the command that converts it.
#include "common/RunProgram.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Builds a fixture path by pasting the ZELT_FIXTURES_DIR string literal and "/" together at
// compile time, then appending the name, so Fixture("catalogue-small.sql") gives that folder
// followed by /catalogue-small.sql.
QString Fixture(const char* name) {
    return QStringLiteral(ZELT_FIXTURES_DIR "/") + QLatin1String(name);
}
QString Program(const char* name) {
    return BuiltProgram(QLatin1String(name));
}

// Runs a program to completion through RunProgram. The environment defaults to the system one;
// only oldFormatAtStartUp passes its own, to point a program at a prepared data folder.
ProgramRun Start(
    const QString& program, const QStringList& args,
    const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    return RunProgram(program, args, {.environment = environment});
}

}  // namespace

class tst_ImportCommand final : public QObject {
    Q_OBJECT

    QTemporaryDir work_;
    // Two catalogue folders made once in initTestCase. One is imported from the old .mdb fixture,
    // the other built from the SQL fixture. sameAnswers compares them, and oldFormatAtStartUp
    // copies new-format files out of built_.
    QString imported_;
    QString built_;

private slots:
    // Each later test needs both folders, so a failure here stops the whole run rather than
    // letting each comparison fail on its own.
    void initTestCase() {
        QVERIFY(work_.isValid());
        imported_ = work_.filePath(QStringLiteral("imported"));
        built_ = work_.filePath(QStringLiteral("built"));
        ProgramRun run =
            Start(Program("zelt-catalogue"), {"import", Fixture("catalogue-small.mdb"), imported_});
        QVERIFY2(run.exitCode == 0, run.errBytes.constData());
        // A successful import writes nothing to standard output; anything it reports goes to
        // standard error.
        QVERIFY(run.outBytes.isEmpty());
        run = Start(Program("zelt-catalogue"), {"build", built_, Fixture("catalogue-small.sql")});
        QVERIFY2(run.exitCode == 0, run.errBytes.constData());
    }

    // Each row is a malformed import command line: missing or extra words, an unknown option, or a
    // --time-limit whose value is not a number. Every one must give status 2 and the usage line.
    void usage_data() {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("nothing") << QStringList{"import"};
        QTest::newRow("one word") << QStringList{"import", Fixture("catalogue-small.mdb")};
        QTest::newRow("three words") << QStringList{"import", "a.mdb", "b", "c"};
        QTest::newRow("unknown option") << QStringList{"import", "a.mdb", "b", "--fast"};
        QTest::newRow("time limit without a number")
            << QStringList{"import", "a.mdb", "b", "--time-limit", "x"};
    }
    void usage() {
        QFETCH(QStringList, args);
        const ProgramRun run = Start(Program("zelt-catalogue"), args);
        QCOMPARE(run.exitCode, 2);
        QVERIFY(run.errBytes.contains("Usage: zelt-catalogue import OLD.mdb OUT_DIR"));
    }

    // A file with no ObPartsCat table is refused with status 1, kept apart from status 2 for bad
    // usage. The message must start with the "zelt-catalogue import:" prefix.
    void refusalExitStatus() {
        const ProgramRun run =
            Start(Program("zelt-catalogue"),
                  {"import", Fixture("types-2003.mdb"), work_.filePath("other")});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.errBytes.startsWith("zelt-catalogue import: it has no table ObPartsCat"),
                 run.errBytes.constData());
    }

    // Both folders give the same lines for the same questions.
    void sameAnswers_data() {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("search many parts") << QStringList{"search", "er"};
        QTest::newRow("search with a quote") << QStringList{"search", "XQ'"};
        QTest::newRow("search non-ASCII") << QStringList{"search", "f\u00fcr"};
        QTest::newRow("search two letters") << QStringList{"search", "is"};
        QTest::newRow("guide inputs") << QStringList{"guide"};
        QTest::newRow("guide with all types")
            << QStringList{"guide", "--types", "1,2,3,4,5,20,21,22", "1"};
        QTest::newRow("guide products") << QStringList{"guide", "2", "12", "20"};
        QTest::newRow("detail with a price") << QStringList{"detail", "TT310"};
        QTest::newRow("detail without a price") << QStringList{"detail", "XQ'1"};
        QTest::newRow("detail discontinued") << QStringList{"detail", "OLD10"};
        QTest::newRow("detail accessory") << QStringList{"detail", "DIN35"};
        QTest::newRow("build with options")
            << QStringList{"build", "TT300", "--choose", "11", "--choose", "21", "--choose", "30"};
        QTest::newRow("build with details")
            << QStringList{"build", "TT300", "--choose", "30", "--detail", "30=-50|150", "--json"};
        QTest::newRow("decode") << QStringList{"decode", "TT300", "421"};
    }
    void sameAnswers() {
        QFETCH(QStringList, args);
        const ProgramRun fromImport =
            Start(Program("zelt-order"), QStringList{"--data", imported_} + args);
        const ProgramRun fromSql =
            Start(Program("zelt-order"), QStringList{"--data", built_} + args);
        // Status 3 is what zelt-order gives at start-up on an old-format folder, as
        // oldFormatAtStartUp expects. Checking for it here makes sure the built folder was
        // accepted, so the comparison below means something.
        QVERIFY2(fromSql.exitCode >= 0 && fromSql.exitCode != 3, fromSql.errBytes.constData());
        // An answer on one stream or the other (a part without a price is a named fault).
        QVERIFY(!fromSql.outBytes.isEmpty() || !fromSql.errBytes.isEmpty());
        // Status, standard output and standard error must match byte for byte. Any difference in
        // wording, order or encoding between the two folders fails the row.
        QCOMPARE(fromImport.exitCode, fromSql.exitCode);
        QCOMPARE(fromImport.outBytes, fromSql.outBytes);
        QCOMPARE(fromImport.errBytes, fromSql.errBytes);
    }

    // A data folder still holding files in the old format (the catalogue, the workgroup file,
    // which is a Jet file too, or both): start-up says so and names the import command.
    void oldFormatAtStartUp_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("oldCatalogue");
        QTest::addColumn<bool>("oldWorkgroup");
        // Each program gives three rows: old catalogue only, old workgroup file only, and both.
        // That makes six rows, expecting status 3 from zelt-order and 1 from zelt-pricelist.
        for (const auto& [program, status] :
             {std::pair{"zelt-order", 3}, std::pair{"zelt-pricelist", 1}}) {
            QTest::addRow("%s, old catalogue", program) << program << status << true << false;
            QTest::addRow("%s, old workgroup file", program) << program << status << false << true;
            QTest::addRow("%s, both old", program) << program << status << true << true;
        }
    }
    void oldFormatAtStartUp() {
        QFETCH(QString, program);
        QFETCH(int, status);
        QFETCH(bool, oldCatalogue);
        QFETCH(bool, oldWorkgroup);
        QTemporaryDir folder;
        const QString old = Fixture("catalogue-small.mdb");
        // Each of the two fixed file names is filled either with the old fixture or with the
        // new-format file from built_. This way only the chosen files are in the old format.
        QVERIFY(QFile::copy(oldCatalogue ? old : built_ + QStringLiteral("/ZELT2019-1.mdb"),
                            folder.filePath("ZELT2019-1.mdb")));
        QVERIFY(QFile::copy(oldWorkgroup ? old : built_ + QStringLiteral("/System.mdw"),
                            folder.filePath("System.mdw")));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("ZELT_DATA_FOLDER"), folder.path());
        // The offscreen platform lets a program that opens windows start without a display.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // zelt-order is given a search so it has a command to run; zelt-pricelist gets no
        // arguments.
        const QStringList args =
            program == QLatin1String("zelt-order") ? QStringList{"search", "SI"} : QStringList{};
        const ProgramRun run = Start(BuiltProgram(program), args, environment);
        QCOMPARE(run.exitCode, status);
        QVERIFY(run.outBytes.isEmpty());
        const QString message = QString::fromUtf8(run.errBytes);
        QVERIFY2(message.contains(QStringLiteral("old Access (Jet) format")),
                 run.errBytes.constData());
        // An old-format workgroup file must be reported as old format, not as something that is no
        // workgroup file.
        QVERIFY2(!message.contains(QStringLiteral("is not a workgroup file")),
                 run.errBytes.constData());
        // With an old catalogue, the message must name the exact copied path in single quotes.
        // With only the workgroup file old, it must name the generic OLD.mdb form.
        const QString command = oldCatalogue ? QStringLiteral("zelt-catalogue import '") +
                                                   folder.filePath("ZELT2019-1.mdb") + u'\''
                                             : QStringLiteral("zelt-catalogue import OLD.mdb");
        QVERIFY2(message.contains(command), run.errBytes.constData());
        if (oldWorkgroup)
            QVERIFY2(message.contains(QStringLiteral("new workgroup file")),
                     run.errBytes.constData());
    }

    // A workgroup file is not converted: the import says so, and that it makes a new one.
    void workgroupFileNotConverted() {
        // The file holds the same bytes as the catalogue imported in initTestCase, differing only
        // in name and folder. Yet the import must refuse it as a workgroup file.
        QTemporaryDir folder;
        const QString workgroup = folder.filePath(QStringLiteral("System.mdw"));
        QVERIFY(QFile::copy(Fixture("catalogue-small.mdb"), workgroup));
        const ProgramRun run = Start(Program("zelt-catalogue"),
                                     {"import", workgroup, folder.filePath(QStringLiteral("new"))});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.errBytes.contains("a workgroup file is not converted") &&
                     run.errBytes.contains("makes a new workgroup file"),
                 run.errBytes.constData());
        // On refusal no output folder is left behind.
        QVERIFY(!QFileInfo::exists(folder.filePath(QStringLiteral("new"))));
    }
};

// The test itself needs no GUI; programs that need one run as separate processes.
QTEST_GUILESS_MAIN(tst_ImportCommand)
#include "tst_importcommand.moc"
