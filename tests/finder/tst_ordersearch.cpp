// zelt-order search, guide and detail on the sample catalogue print what the finder shows.
#include "TestCatalogue.h"
#include "common/RunProgram.h"
#include "common/ScriptedToolkit.h"
#include "finder/FinderQueries.h"
#include "finder/KeptIndex.h"
#include "finder/qsg.h"
#include "startup/modsqg.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// Runs the built zelt-order program with the data arguments placed before the given ones. The
// default "--test-data" serves the sample catalogue; callers pass {"--data", folder} to point it
// at a catalogue built for one test.
ProgramRun ZeltOrder(const QStringList& args,
                     const QStringList& data = {QStringLiteral("--test-data")}) {
    return RunProgram(BuiltProgram(QStringLiteral("zelt-order")), data + args);
}

// Ends every row with a newline, the way the program prints its lines, so an empty list gives an
// empty string and compares equal to a run that printed nothing.
QString Lines(const QStringList& rows) {
    QString text;
    for (const QString& row : rows)
        text += row + QLatin1Char('\n');
    return text;
}

}  // namespace

// Drives the finder form in process and zelt-order as a child process on the same catalogue, then
// requires the program's standard output to match what the form lists, line for line.
class tst_ordersearch : public QObject {
    Q_OBJECT

private:
    // Declared before services, which is bound to it in declaration order; swapping the two would
    // bind the reference to a toolkit not yet built.
    ScriptedToolkit toolkit;  // the scripted services of every test
    ui::ScriptedServices& services = toolkit.services();

private slots:
    // Opens the sample catalogue once, for every form that the tests build in process.
    void initTestCase() { OpenTestCatalogue(ZELT_TESTDATA_DIR); }

    // err is the exact standard error expected: empty when rows are found, and also for a single
    // character, which lists nothing without giving a reason.
    void search_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("err");
        QTest::newRow("a word") << "isolator"
                                << "";
        QTest::newRow("non-ASCII text") << "°C"
                                        << "";
        QTest::newRow("a quote") << "6'"
                                 << "";
        QTest::newRow("one character lists nothing") << "Z"
                                                     << "";
        // No match is no error: the reason on standard error, no row, exit 0.
        QTest::newRow("discontinued part") << "ZZ-300"
                                           << "No products match \"ZZ-300\"\n";
        QTest::newRow("no match") << "no such text"
                                  << "No products match \"no such text\"\n";
    }
    // The form is loaded, activated, switched to the text search and typed into, as a user would.
    // Its List1 rows then give the expected output for the same text.
    void search() {
        QFETCH(QString, text);
        QFETCH(QString, err);
        finder::qsg form;
        form.Form_Load();
        form.Form_Activate();
        form.optSearchType_Click(1);
        form.Filter.Text = text;
        form.Filter_Change();
        const ProgramRun run = ZeltOrder({"search", text});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, Lines(form.List1.AllItems()));
        QCOMPARE(run.err, err);
        // The same bytes from the query's rows sorted here and from kept rows.
        QTemporaryDir empty;
        QTemporaryDir kept;
        QVERIFY(empty.isValid() && kept.isValid());
        // Fills the second folder with kept rows before the loop, and the next check proves a file
        // landed there. This way the loop's second pass reads kept rows rather than the query.
        QVERIFY(finder::kept::LoadOrRead(*modsqg::CatalogueDatabase, finder::TextSearchSql(), {},
                                         kept.path()));
        QVERIFY(!QDir(kept.path()).isEmpty());
        // First pass: an empty cache folder, so the child reads the rows by query. Second pass:
        // the filled one. Both must give the same bytes as the run above, and the same reason on
        // standard error.
        for (const QString& cache : {empty.path(), kept.path()}) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("ZELT_CACHE_FOLDER"), cache);
            // The cache folder reaches the child only through ZELT_CACHE_FOLDER in its
            // environment. The catalogue folder is named with --data.
            const ProgramRun again = RunProgram(
                BuiltProgram(QStringLiteral("zelt-order")),
                {QStringLiteral("--data"), ZELT_TESTDATA_DIR, QStringLiteral("search"), text},
                {.environment = environment});
            QCOMPARE(again.exitCode, 0);
            QCOMPARE(again.outBytes, run.outBytes);
            QCOMPARE(again.err, err);
        }
    }

    // Type codes name which boxes are ticked, and an empty list leaves the boxes as the form
    // starts. Keys pick input, function and output in turn. With n keys, lstQSG[n] is the list
    // expected, so no keys compares the inputs and three keys compares the products.
    void guide_data() {
        QTest::addColumn<QStringList>("types");  // ticked type codes
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<bool>("rows");  // the list is expected to have rows
        QTest::newRow("inputs") << QStringList{} << QStringList{} << true;
        QTest::newRow("functions") << QStringList{} << QStringList{"1"} << true;
        QTest::newRow("outputs") << QStringList{} << QStringList{"1", "20"} << true;
        QTest::newRow("products") << QStringList{} << QStringList{"1", "20", "40"} << true;
        QTest::newRow("accessories only")
            << QStringList{"20", "21", "22"} << QStringList{"10", "26", "46"} << true;
        QTest::newRow("a group no row carries") << QStringList{} << QStringList{"77"} << false;
    }
    void guide() {
        QFETCH(QStringList, types);
        QFETCH(QStringList, keys);
        QFETCH(bool, rows);
        finder::qsg form;
        // With types given, every box is set from its Tag, so unlisted boxes are cleared. This is
        // done before Form_Load and Form_Activate so the first fill already uses the ticks.
        if (!types.isEmpty()) {
            for (ui::CheckBox& box : form.chkProdTypes)
                box.Value = types.contains(box.Tag) ? 1 : 0;
        }
        form.Form_Load();
        form.Form_Activate();
        // For each step, finds the row whose second tab field is the key. There is no break, so
        // the last such row is chosen. If no row carries the key, a row "\t"+key is added and
        // chosen. The click then queries a key the catalogue lacks, which is how the "77" case
        // ends with an empty list.
        for (int step = 0; step < keys.size(); ++step) {
            ui::ListBox& list = form.lstQSG[step];
            list.ListIndex = -1;
            for (int i = 0; i < list.ListCount(); ++i) {
                if (list.Items[i].section('\t', 1) == keys[step])
                    list.ListIndex = i;
            }
            if (list.ListIndex < 0) {
                list.AddItem("\t" + keys[step]);
                list.ListIndex = list.ListCount() - 1;
            }
            form.lstQSG_Click(step);
        }
        const QStringList expected = form.lstQSG[keys.size()].Items;
        QCOMPARE(!expected.isEmpty(), rows);

        // The command line takes the same choice as "guide", then "--types" with the codes joined
        // by commas, then the keys in step order.
        QStringList args{"guide"};
        if (!types.isEmpty())
            args << "--types" << types.join(',');
        const ProgramRun run = ZeltOrder(args + keys);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, Lines(expected));
    }

    void detail_data() {
        QTest::addColumn<QString>("part");
        QTest::newRow("price block") << "ZDM-96";
        QTest::newRow("accessory") << "ZP-RAIL";
        QTest::newRow("discontinued") << "ZZ-300";
        QTest::newRow("quote in the part number") << "CBL-6'";
        QTest::newRow("a single switch row") << "WPS-24";
    }
    // Pressing the order button on SelectedItem appends the part's text to WizardResults. Its CRLF
    // line ends are turned into newlines to match the program's output. The pane ends in a blank
    // line, so the text must end with "\n\n".
    void detail() {
        QFETCH(QString, part);
        finder::qsg form;
        form.Form_Load();
        form.SelectedItem = part;
        form.cmdOrder_Click();
        QString expected = form.WizardResults.Text;
        expected.replace("\r\n", "\n");
        QVERIFY(expected.endsWith("\n\n"));
        const ProgramRun run = ZeltOrder({"detail", part});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, expected);
    }

    // Uses its own catalogue, passed with --data. ACW is an accessory (type 20) with two switch
    // rows. The program prints the accessory warning, then stops with exit code 4 and names the
    // wizard records on standard error.
    void accessoryWithWizardRecords() {
        // The accessory warning is in the pane before the hand-over to the wizard, which the
        // command line does not run.
        const QString folder = MakeCatalogueFolder(QStringLiteral(
            "INSERT INTO ObPartsCat (ItemBase, ProdType, Cat, Sort) VALUES ('AC', 20, -1, 1);"
            "INSERT INTO ObParts (Item, ItemBase, Description, P_Sell, Sq) VALUES "
            "('ACW', 'AC', 'Accessory with options', 5, -1);"
            "INSERT INTO ObPartsExtention (Item, SWRec, Menu, Switch, SwitchDigits, SWValue, "
            "SWCode, Grp) VALUES ('ACW', 1, 0, 1, 1, 0, 'SuffixWidth', 'Z'), "
            "('ACW', 2, 0, 1, 1, 1, 'OPT', '01');"));
        const ProgramRun run = ZeltOrder({"detail", "ACW"}, {QStringLiteral("--data"), folder});
        QCOMPARE(run.exitCode, 4);
        QCOMPARE(run.out, QStringLiteral("Warning Part Number: ACW is a Accessory\n"));
        QVERIFY(run.err.contains(QStringLiteral("wizard records")));
    }

    // Exit code 4 is for parts the program cannot detail, and 2 for bad arguments. In every case
    // nothing reaches standard output and a reason reaches standard error.
    void refusals_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("unknown part") << QStringList{"detail", "NO-SUCH"} << 4;
        QTest::newRow("part without category row") << QStringList{"detail", "ZN-PROTO"} << 4;
        QTest::newRow("wizard part, hand-over not wired") << QStringList{"detail", "WTT-420"} << 4;
        QTest::newRow("type code no box carries") << QStringList{"guide", "--types", "1,25"} << 2;
        QTest::newRow("group that is no number") << QStringList{"guide", "1;DROP"} << 2;
        // Four group numbers are one more than the guide's three steps.
        QTest::newRow("four group numbers") << QStringList{"guide", "1", "20", "40", "1"} << 2;
        QTest::newRow("search without text") << QStringList{"search"} << 2;
        QTest::newRow("detail without part") << QStringList{"detail"} << 2;
    }
    void refusals() {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        const ProgramRun run = ZeltOrder(args);
        QCOMPARE(run.exitCode, exitCode);
        QCOMPARE(run.out, QString());
        QVERIFY(!run.err.isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_ordersearch)
#include "tst_ordersearch.moc"
