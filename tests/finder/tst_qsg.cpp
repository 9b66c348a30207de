// The finder window's logic over a small catalogue: the guide, the text search, the order step,
// the output pane, the hover help and the closing question.
#include "FinderFixture.h"
#include "TestCatalogue.h"
#include "common/ScriptedToolkit.h"
#include "finder/qsg.h"
#include "startup/modsqg.h"

#include <QtTest>

#include <memory>
#include <optional>

using finder::qsg;

namespace {

// Tab separates the fields of list rows; CRLF ends each line in the output pane.
const QString kTab = QStringLiteral("\t");
const QString kCrLf = QStringLiteral("\r\n");

// A product list row: part number, padded description and type code, each followed by a tab, so
// the row ends in a tab.
QString ProductRow(const QString& item, const QString& description, const QString& type) {
    return item + kTab + finder::PadDescription(description) + kTab + type + kTab;
}

// The pane text for a priced part, for example PriceBlock("Mounting rail", "ACC-1", "$10.00")
// gives "Mounting rail\r\nPart Number: ACC-1\r\n Price: $10.00\r\n\r\n". The price line starts
// with a blank, and the block ends in an empty line.
QString PriceBlock(const QString& description, const QString& item, const QString& price) {
    return description + kCrLf + QStringLiteral("Part Number: ") + item + kCrLf +
           QStringLiteral(" Price: ") + price + kCrLf + kCrLf;
}

// The first tab field of each row, which is the part number in product lists.
QStringList PartNumbers(const ui::ListBox& list) {
    QStringList parts;
    for (const QString& row : list.AllItems())
        parts << row.section(kTab, 0, 0);
    return parts;
}

}  // namespace

// Drives the finder form's handlers directly over a fixture catalogue. Scripted services record
// message boxes, the mouse pointer and DoEvents calls, so the tests can check what the form did.
class tst_qsg : public QObject {
    Q_OBJECT

private:
    // Rebuilt in init and dropped in cleanup. Recorded message boxes, scripted answers and
    // DoEvents hooks therefore never carry over from one test to the next.
    std::optional<ScriptedToolkit> toolkit;  // fresh for each test
    ui::ScriptedServices* services = nullptr;

    // Sets the click mode before Form_Activate, because activation starts the guide. optClick[0]
    // is one click moves on; optClick[1] is select only, where a double click moves on.
    std::unique_ptr<qsg> Started(bool oneClick = true) {
        auto form = std::make_unique<qsg>();
        form->Form_Load();
        form->optClick[0].Value = oneClick;
        form->optClick[1].Value = !oneClick;
        form->Form_Activate();
        return form;
    }
    // Sets the selection first, then fires the handler, as a mouse click does.
    static void Click(qsg& form, int index, int row) {
        form.lstQSG[index].ListIndex = row;
        form.lstQSG_Click(index);
    }
    // Sets the text, then fires the change handler, as typing does.
    static void Type(qsg& form, const QString& text) {
        form.Filter.Text = text;
        form.Filter_Change();
    }

private slots:
    // One catalogue built from the fixture SQL serves every test in this class.
    void initTestCase() { OpenTestCatalogue(MakeCatalogueFolder(FinderFixtureSql())); }
    void init() { services = &toolkit.emplace().services(); }
    void cleanup() {
        toolkit.reset();
        services = nullptr;
    }

    // ticked holds indexes into chkProdTypes. The rows show index 0 maps to code 1, index 1 to
    // code 2, index 4 to code 5, and indexes 5–7 to codes 20–22. With nothing ticked the fragment
    // is empty, not an empty AND.
    void andCatProductType_data() {
        QTest::addColumn<QList<int>>("ticked");
        QTest::addColumn<QString>("expected");
        QTest::newRow("Premier and Standard, as at start")
            << QList<int>{0, 1} << " AND ( (ObPartsCat.ProdType = 1) OR (ObPartsCat.ProdType = 2))";
        QTest::newRow("Phase Out alone") << QList<int>{4} << " AND ( (ObPartsCat.ProdType = 5))";
        QTest::newRow("the three accessory kinds")
            << QList<int>{5, 6, 7}
            << " AND ( (ObPartsCat.ProdType = 20) OR (ObPartsCat.ProdType = 21) OR "
               "(ObPartsCat.ProdType = 22))";
        QTest::newRow("none ticked") << QList<int>{} << "";
    }
    void andCatProductType() {
        QFETCH(QList<int>, ticked);
        QFETCH(QString, expected);
        qsg form;
        // All eight boxes are set, so no box keeps its starting value.
        for (int i = 0; i < 8; ++i)
            form.chkProdTypes[i].Value = ticked.contains(i) ? 1 : 0;
        QCOMPARE(form.AndCatProductType(), expected);
    }

    // Box 0 set to 2 (greyed) does not count. The fragment holds only code 2, from box 1's
    // starting tick.
    void greyedBoxIsNotTicked() {
        qsg form;
        form.chkProdTypes[0].Value = 2;
        QCOMPARE(form.AndCatProductType(), QString(" AND ( (ObPartsCat.ProdType = 2))"));
    }

    // messages are the prompts expected, in order. "&gt;" becomes ">", and any other entity name,
    // matched with its exact case, is dropped with "unknown code: name". A "&" with no ";" after
    // it drops the rest of the text and shows "Start of code with no end".
    void convertHtml_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("greater-than signs") << "a&gt;b&gt;c"
                                            << "a>b>c" << QStringList{};
        QTest::newRow("entity at the end") << "Amps &gt;"
                                           << "Amps >" << QStringList{};
        QTest::newRow("unknown entity vanishes") << "x&amp;y"
                                                 << "xy" << QStringList{"unknown code: amp"};
        QTest::newRow("entity names are exact") << "a&GT;b"
                                                << "ab" << QStringList{"unknown code: GT"};
        QTest::newRow("unterminated entity drops the rest")
            << "p&q"
            << "p" << QStringList{"Start of code with no end"};
        QTest::newRow("unknown then unterminated")
            << "a&lt;b&c"
            << "ab" << QStringList{"unknown code: lt", "Start of code with no end"};
        QTest::newRow("no entity") << "plain text"
                                   << "plain text" << QStringList{};
        QTest::newRow("empty") << ""
                               << "" << QStringList{};
    }
    // Every message box must be OK-only with an empty title; their prompts are gathered in the
    // order shown.
    void convertHtml() {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QFETCH(QStringList, messages);
        qsg form;
        QCOMPARE(form.ConvertHTMLtoText(input), expected);
        QStringList shown;
        for (const auto& box : services->messageBoxes) {
            QCOMPARE(box.buttons, ui::vbOKOnly);
            QVERIFY(box.title.isEmpty());
            shown << box.prompt;
        }
        QCOMPARE(shown, messages);
    }

    // The input rows are "title\tkey". Guide lists use tab stops of 26 characters, and the product
    // list uses 3.
    void guideOneClick() {
        auto form = Started(true);
        QCOMPARE(form->lstQSG[0].Items, (QStringList{"Amps > 20\t2", "Volts\t1"}));
        QCOMPARE(form->lstQSG[0].TabStopChars, 26);
        QCOMPARE(form->ReportStatus.Caption, QString());
        QVERIFY(!form->cmdOrder.Enabled);
        QVERIFY(!form->ListBusy);
        QCOMPARE(services->mousePointer, ui::vbDefault);

        // In one-click mode a click moves on at once. The row's key becomes SelectedInput and its
        // title becomes the step's caption. The function list is filled and shown, and the input
        // list is hidden. The third step stays disabled, captioned "none", until a function is
        // chosen.
        Click(*form, 0, 1);
        QCOMPARE(form->SelectedInput, QString("1"));
        QCOMPARE(form->optSelect[0].Caption, QString("Volts"));
        QCOMPARE(form->lstQSG[1].Items, (QStringList{"Convert\t21", "Isolate\t20"}));
        QVERIFY(form->optSelect[1].Enabled);
        QVERIFY(form->optSelect[1].Value);
        QVERIFY(form->lstQSG[1].Visible);
        QVERIFY(!form->lstQSG[0].Visible);
        QCOMPARE(form->optSelect[2].Caption, QString("none"));
        QVERIFY(!form->optSelect[2].Enabled);

        Click(*form, 1, 1);
        QCOMPARE(form->lstQSG[2].Items, (QStringList{"Current\t40", "Voltage\t41"}));
        QVERIFY(form->optSelect[2].Value);
        QVERIFY(form->lstQSG[2].Visible && !form->lstQSG[1].Visible);
        QCOMPARE(form->ReportStatus.Caption, QString());

        // Choosing an output shows the product list beside the output list, rather than in its
        // place.
        Click(*form, 2, 0);
        QCOMPARE(form->ReportStatus.Caption, QString("Select Products . . . "));
        QVERIFY(form->lstQSG[2].Visible && form->lstQSG[3].Visible);
        QCOMPARE(form->lstQSG[3].TabStopChars, 3);
        // A-100 meets the conditions through two adjacent output rows and is listed once.
        QCOMPARE(form->lstQSG[3].Items,
                 (QStringList{ProductRow("A-100", "Alpha isolator", "1"),
                              ProductRow("H-OEM", "Hidden category board", "1"),
                              ProductRow("A-200",
                                         "Alpha isolator, long description that runs well past "
                                         "the sixty character column",
                                         "1"),
                              ProductRow("A-ONE", "Alpha single switch", "1")}));
        // The list field is cut at 60 characters: the expected text is exactly 60 long.
        QCOMPARE(form->lstQSG[3].Items[2].section(kTab, 1, 1),
                 QString("Alpha isolator, long description that runs well past the six"));

        // In one-click mode choosing a product also writes its price block to the pane. The
        // double-click test shows the pane staying empty until the double click.
        Click(*form, 3, 0);
        QCOMPARE(form->SelectedItem, QString("A-100"));
        QCOMPARE(form->ReportStatus.Caption, QString("A-100 is a Premier product"));
        QVERIFY(form->cmdOrder.Enabled);
        QCOMPARE(form->WizardResults.Text, PriceBlock("Alpha isolator", "A-100", "$1,234.50"));

        // A new input resets the later steps; the later lists keep their rows until refilled.
        Click(*form, 0, 0);
        // The function list now holds only the rows for the new input, "Amps > 20". The output
        // list still shows its old rows because nothing refilled it.
        QCOMPARE(form->optSelect[2].Caption, QString("none"));
        QVERIFY(!form->optSelect[2].Enabled);
        QVERIFY(!form->lstQSG[3].Visible);
        QVERIFY(!form->cmdOrder.Enabled);
        QCOMPARE(form->lstQSG[2].Items, (QStringList{"Current\t40", "Voltage\t41"}));
        QCOMPARE(form->lstQSG[1].Items, (QStringList{"Convert\t21"}));
        QCOMPARE(form->optSelect[0].Caption, QString("Amps > 20"));
    }

    // In select-only mode a click fills the next list and enables its step but keeps the current
    // list on screen. Only lstQSG_DblClick switches to the next list, and on a product only the
    // double click writes the price block.
    void guideDoubleClick() {
        auto form = Started(false);
        Click(*form, 0, 1);
        QCOMPARE(form->lstQSG[1].ListCount(), 2);
        QVERIFY(form->optSelect[1].Enabled);
        QVERIFY(form->lstQSG[0].Visible);
        QVERIFY(!form->lstQSG[1].Visible);
        form->lstQSG_DblClick(0);
        QVERIFY(form->lstQSG[1].Visible);
        QVERIFY(!form->lstQSG[0].Visible);

        Click(*form, 1, 1);
        QVERIFY(!form->lstQSG[2].Visible);
        form->lstQSG_DblClick(1);
        QVERIFY(form->lstQSG[2].Visible);
        Click(*form, 2, 0);
        Click(*form, 3, 3);
        QCOMPARE(form->ReportStatus.Caption, QString("A-ONE is a Premier product"));
        QVERIFY(form->cmdOrder.Enabled);
        QCOMPARE(form->WizardResults.Text, QString());
        form->lstQSG_DblClick(3);
        QCOMPARE(form->WizardResults.Text, PriceBlock("Alpha single switch", "A-ONE", "$80.00"));
    }

    // Clearing boxes 0 and 1 leaves no type ticked. The form empties the input list and says so in
    // the status. Ticking box 4 (code 5) restarts the guide with the one input of that type.
    void typeBoxesRestartTheGuide() {
        auto form = Started();
        Click(*form, 0, 1);
        for (int i = 0; i < 2; ++i) {
            form->chkProdTypes[i].Value = 0;
            form->chkProdTypes_Click(i);
        }
        QCOMPARE(form->ReportStatus.Caption, QString("Must select at least one Include"));
        QCOMPARE(form->lstQSG[0].ListCount(), 0);
        QVERIFY(!form->cmdOrder.Enabled);
        QVERIFY(!form->ListBusy);

        form->chkProdTypes[4].Value = 1;
        form->chkProdTypes_Click(4);
        QCOMPARE(form->lstQSG[0].Items, QStringList{"Ohms\t3"});
        QCOMPARE(form->ReportStatus.Caption, QString());
    }

    // Switching to the text search shows and enables picQSG[1], hides picQSG[0] and asks for focus
    // on Filter. In select-only mode a List1 click still enables the order button. Switching back
    // refills the guide from its first step and disables the button.
    void searchModeSwitchRestartsTheGuide() {
        auto form = Started();
        Click(*form, 0, 1);
        form->optSearchType_Click(1);
        QVERIFY(form->picQSG[1].Visible && form->picQSG[1].Enabled);
        QVERIFY(!form->picQSG[0].Visible && !form->picQSG[0].Enabled);
        QCOMPARE(form->FocusRequest, QString("Filter"));
        Type(*form, "alpha");
        QVERIFY(form->List1.ListCount() > 0);
        form->List1.ListIndex = 0;
        form->optClick[0].Value = false;  // select only
        form->optClick[1].Value = true;
        form->List1_Click();
        QVERIFY(form->cmdOrder.Enabled);

        form->optSearchType_Click(0);
        QVERIFY(form->picQSG[0].Visible && !form->picQSG[1].Visible);
        QCOMPARE(form->lstQSG[0].ListCount(), 2);
        QVERIFY(!form->cmdOrder.Enabled);
        // Later activations (after the wizard) do not restart anything.
        form->lstQSG[0].ListIndex = 1;
        form->Form_Activate();
        QCOMPARE(form->lstQSG[0].ListIndex, 1);
    }

    // onDoEvents runs while a list fills. Clicks and double clicks sent from inside it must change
    // nothing. The state afterwards is that of the click on row 1 alone, and nested > 0 proves the
    // fill did yield.
    void clicksDuringAFillAreIgnored() {
        auto form = Started();
        int nested = 0;
        services->onDoEvents = [&] {
            ++nested;
            form->lstQSG[0].ListIndex = 0;
            form->lstQSG_Click(0);
            form->lstQSG_DblClick(0);
        };
        Click(*form, 0, 1);
        services->onDoEvents = nullptr;
        QVERIFY(nested > 0);
        QCOMPARE(form->SelectedInput, QString("1"));
        QCOMPARE(form->optSelect[0].Caption, QString("Volts"));
        QCOMPARE(form->lstQSG[1].Items, (QStringList{"Convert\t21", "Isolate\t20"}));
        QVERIFY(!form->ListBusy);
    }

    // A type box ticked while a list fills restarts the guide at once; the overtaken fill stops.
    void newerQueryOvertakesAFill() {
        auto form = Started();
        // The hook acts only once, so the restarted fill is not itself overtaken.
        bool done = false;
        services->onDoEvents = [&] {
            if (done)
                return;
            done = true;
            form->chkProdTypes[0].Value = 0;
            form->chkProdTypes_Click(0);
        };
        Click(*form, 0, 1);
        services->onDoEvents = nullptr;
        // Only the code-2 input is left once box 0 is cleared. The overtaken function fill stopped
        // after at most one row, and its step stays disabled.
        QCOMPARE(form->lstQSG[0].Items, QStringList{"Amps > 20\t2"});
        QVERIFY(form->lstQSG[1].ListCount() <= 1);
        QVERIFY(!form->optSelect[1].Enabled);
        QVERIFY(!form->ListBusy);
        QCOMPARE(services->mousePointer, ui::vbDefault);
        Click(*form, 0, 0);
        QCOMPARE(form->lstQSG[1].Items, QStringList{"Convert\t21"});
    }

    // Unticking a type restarts the guide: nothing of the old steps stays on screen, so no
    // product of the excluded type is offered.
    void typeChangeLeavesNoStaleLists() {
        auto form = Started(true);
        Click(*form, 0, 1);
        Click(*form, 1, 1);
        Click(*form, 2, 0);
        QVERIFY(form->lstQSG[3].ListCount() > 0 && form->lstQSG[3].Visible);
        form->chkProdTypes[1].Value = 0;
        form->chkProdTypes_Click(1);
        // Lists 1 to 3 are emptied as well as hidden, and the step captions go back to their
        // numbered defaults.
        for (int i = 1; i < 4; ++i) {
            QCOMPARE(form->lstQSG[i].ListCount(), 0);
            QVERIFY2(!form->lstQSG[i].Visible, qPrintable(QString::number(i)));
        }
        QVERIFY(form->lstQSG[0].Visible);
        QVERIFY(form->optSelect[0].Value && form->optSelect[0].Enabled);
        QCOMPARE(form->optSelect[0].Caption, QString("(1) Input"));
        QCOMPARE(form->optSelect[1].Caption, QString("(2) Function"));
        QCOMPARE(form->optSelect[2].Caption, QString("(3) Output"));
        QVERIFY(!form->optSelect[1].Enabled && !form->optSelect[2].Enabled);
        QVERIFY(!form->cmdOrder.Enabled);
    }

    // Emptying the shared database pointer makes every query fail; database keeps the real one
    // until it is put back below. Failures go to the status caption with a prefix, never to a
    // message box. "Start QSG Error." is 16 characters, so the size check requires more text after
    // the prefix.
    void failingQueriesLeaveTheGuideUsable() {
        auto form = Started();
        const auto database = modsqg::CatalogueDatabase;
        modsqg::CatalogueDatabase.reset();
        form->StartQSG();
        QVERIFY2(form->ReportStatus.Caption.startsWith("Start QSG Error.") &&
                     form->ReportStatus.Caption.size() > 16,
                 qPrintable(form->ReportStatus.Caption));
        QCOMPARE(form->lstQSG[0].ListCount(), 0);
        QVERIFY(!form->ListBusy);
        QCOMPARE(services->mousePointer, ui::vbDefault);

        // A row is put in by hand so the click has a key to query with while the database is gone.
        form->lstQSG[0].Items = QStringList{"Volts\t1"};
        Click(*form, 0, 0);
        QVERIFY(form->ReportStatus.Caption.startsWith("Select Functions Error."));
        QVERIFY(!form->optSelect[1].Enabled);
        QVERIFY(!form->ListBusy);

        form->optSearchType_Click(1);
        Type(*form, "alpha");
        QVERIFY(form->ReportStatus.Caption.startsWith("Error."));
        QCOMPARE(form->List1.ListCount(), 0);
        QVERIFY(!form->ListBusy);
        QCOMPARE(services->messageBoxes.size(), size_t(0));

        // With the database back, switching to the guide refills it and clicks work again.
        modsqg::CatalogueDatabase = database;
        form->optSearchType_Click(0);
        QCOMPARE(form->lstQSG[0].ListCount(), 2);
        Click(*form, 0, 1);
        QCOMPARE(form->lstQSG[1].ListCount(), 2);
    }

    // parts is the expected list in order. "%", "_" and "*" are matched as plain characters, not
    // as patterns. A quote is an ordinary character, and blanks round the text are trimmed.
    // Discontinued, hidden and uncategorised parts are never listed, even when typed exactly.
    void textSearch_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("parts");
        QTest::newRow("by type, then description")
            << "alpha" << QStringList{"A-WIZ", "A-100", "A-200", "A-ONE"};
        QTest::newRow("letter case ignored") << "ALPHA CONF" << QStringList{"A-WIZ"};
        QTest::newRow("by part number") << "-10" << QStringList{"A-100", "B-100"};
        QTest::newRow("discontinued never listed") << "isolator" << QStringList{"A-100", "A-200"};
        QTest::newRow("discontinued part typed exactly") << "D-OLD" << QStringList{};
        QTest::newRow("Sq false hidden") << "B-HID" << QStringList{};
        QTest::newRow("category with Cat false hidden") << "H-OEM" << QStringList{};
        QTest::newRow("no category row") << "N-CAT" << QStringList{};
        QTest::newRow("quote is an ordinary character") << "q'T" << QStringList{"B-Q'T"};
        QTest::newRow("percent found literally") << "100%" << QStringList{"B-100"};
        QTest::newRow("underscore found literally") << "A_1" << QStringList{};
        QTest::newRow("star found literally") << "A*" << QStringList{};
        QTest::newRow("blanks round the text trimmed") << "  rail " << QStringList{"ACC-1"};
    }
    // With matches, the status is empty and List1 uses 5-character tab stops. With none, the
    // status names the trimmed text.
    void textSearch() {
        QFETCH(QString, text);
        QFETCH(QStringList, parts);
        auto form = Started();
        form->optSearchType_Click(1);
        Type(*form, text);
        QCOMPARE(PartNumbers(form->List1), parts);
        QVERIFY(!form->ListBusy);
        QCOMPARE(services->mousePointer, ui::vbDefault);
        QCOMPARE(services->messageBoxes.size(), size_t(0));
        if (!parts.isEmpty()) {
            QCOMPARE(form->ReportStatus.Caption, QString());
            QCOMPARE(form->List1.TabStopChars, 5);
        } else {
            // No match is an answer, not an engine failure.
            QCOMPARE(form->ReportStatus.Caption,
                     QString("No products match \"%1\"").arg(text.trimmed()));
        }
    }

    // The text search runs here without switching modes, right after activation. Type code 20
    // gives the row's "20" and the status "Preferred Accessory product".
    void textSearchRows() {
        auto form = Started();
        Type(*form, "mounting");
        QCOMPARE(form->List1.AllItems(), QStringList{ProductRow("ACC-1", "Mounting rail", "20")});
        form->List1.ListIndex = 0;
        form->List1_Click();
        QCOMPARE(form->SelectedItem, QString("ACC-1"));
        QCOMPARE(form->ReportStatus.Caption, QString("ACC-1 is a Preferred Accessory product"));
    }

    // The command line and the server read the lists as typed rows, never their tabs.
    void guideAsTypedRows() {
        auto form = std::make_unique<qsg>();
        // Codes given in any order come out ascending in the fragment: 21, 1, 2 gives 1, 2, 21.
        // They are set before Form_Load so the first fill uses them.
        form->IncludeTypes({"21", "1", "2"});
        QCOMPARE(form->AndCatProductType(),
                 QString(" AND ( (ObPartsCat.ProdType = 1) OR (ObPartsCat.ProdType = 2) OR "
                         "(ObPartsCat.ProdType = 21))"));
        form->Form_Load();
        form->Form_Activate();
        const std::vector<finder::GuideRow> inputs = form->GuideRows(finder::GuideStep::Input);
        QCOMPARE(inputs.size(), size_t(2));
        QCOMPARE(inputs[0].title, QString("Amps > 20"));
        QCOMPARE(inputs[0].key, QString("2"));
        // Keys are matched, not titles: "Volts" is the title of key "1" and is not found.
        QVERIFY(form->GuideListsKey(finder::GuideStep::Input, "1"));
        QVERIFY(!form->GuideListsKey(finder::GuideStep::Input, "Volts"));
        form->ChooseGuideKey(finder::GuideStep::Input, "1");
        form->ChooseGuideKey(finder::GuideStep::Function, "20");
        form->ChooseGuideKey(finder::GuideStep::Output, "40");
        // The typed rows give the same lines as the form's product list.
        QCOMPARE(form->GuideLines(finder::GuideStep::Products), form->lstQSG[3].AllItems());
        const std::vector<finder::ProductRow> products = form->GuideProducts();
        QCOMPARE(products.size(), size_t(4));
        QCOMPARE(products[0].part, QString("A-100"));
        QCOMPARE(products[0].description, QString("Alpha isolator"));  // no padding blanks
        QCOMPARE(products[0].type, QString("1"));
        QCOMPARE(products[2].description,
                 QString("Alpha isolator, long description that runs well past the six"));
    }

    void searchAsTypedRows() {
        auto form = Started();
        // The first search runs the query, the second searches the rows read into memory:
        // both give the same typed rows.
        for (int run = 0; run < 2; ++run) {
            Type(*form, "alpha");
            // SearchRows(first, count) pages through the found rows. (1, 2) gives rows 1 and 2,
            // and a start at the row count gives nothing.
            QCOMPARE(form->SearchRowCount(), 4);
            QCOMPARE(form->SearchLines(), form->List1.AllItems());
            const std::vector<finder::ProductRow> all = form->SearchRows(0, 100);
            QCOMPARE(all.size(), size_t(4));
            QCOMPARE(all[1].part, QString("A-100"));
            QCOMPARE(all[1].type, QString("1"));
            const std::vector<finder::ProductRow> page = form->SearchRows(1, 2);
            QCOMPARE(page.size(), size_t(2));
            QCOMPARE(page[0].part, QString("A-100"));
            QCOMPARE(page[1].part, QString("A-200"));
            QVERIFY(form->SearchRows(4, 10).empty());
        }
    }

    // A fresh form has not been activated, so typing then fills nothing. After activation the
    // search needs two characters, and the text is tested before trimming.
    void textSearchStartsAtTwoCharacters() {
        auto form = std::make_unique<qsg>();
        form->Form_Load();
        Type(*form, "alpha");  // before the first activation: ignored
        QCOMPARE(form->List1.ListCount(), 0);
        form->Form_Activate();

        Type(*form, "a");
        QCOMPARE(form->List1.ListCount(), 0);
        Type(*form, "al");
        QCOMPARE(form->List1.ListCount(), 4);
        // Deleting down to one character empties the list: it no longer answers the text.
        form->List1.ListIndex = 0;
        form->List1_Click();
        QVERIFY(form->cmdOrder.Enabled);
        Type(*form, "a");
        QCOMPARE(form->List1.ListCount(), 0);
        QVERIFY(!form->cmdOrder.Enabled);
        QCOMPARE(form->ReportStatus.Caption, QString());

        // Two blanks pass the length test but stop after trimming: the list empties, the
        // button disabled.
        Type(*form, "al");
        QCOMPARE(form->List1.ListCount(), 4);
        form->List1.ListIndex = 0;
        form->List1_Click();
        QVERIFY(form->cmdOrder.Enabled);
        Type(*form, "  ");
        QVERIFY(!form->cmdOrder.Enabled);
        QCOMPARE(form->List1.ListCount(), 0);
        QCOMPARE(form->ReportStatus.Caption, QString());
        QVERIFY(!form->ListBusy);

        // A text with no match says so, and the list is empty.
        Type(*form, "zzz");
        QCOMPARE(form->List1.ListCount(), 0);
        QCOMPARE(form->ReportStatus.Caption, QString("No products match \"zzz\""));
    }

    // The hook types one more key of "pha co" at each DoEvents, so keys keep arriving while a
    // search runs. OnChange counts a completed search each time the status goes from "Searching
    // fields....." to empty. Typing "al" only schedules a search, and Timer1 ticks run it. The
    // 50-tick limit keeps a search that never settles from looping forever. Only the search for
    // the final text "alpha co" may complete.
    void quickTypingLeavesOneCompletedSearch() {
        auto form = Started();
        form->optSearchType_Click(1);
        QString status;
        int completed = 0;
        const ui::Form::Subscription watch = form->OnChange([&] {
            if (status == "Searching fields....." && form->ReportStatus.Caption.isEmpty())
                ++completed;
            status = form->ReportStatus.Caption;
        });
        QString keys = "pha co";
        services->onDoEvents = [&] {
            if (keys.isEmpty())
                return;
            Type(*form, form->Filter.Text + keys.front());
            keys.remove(0, 1);
        };
        Type(*form, "al");
        QVERIFY(form->SearchPending);
        QVERIFY(form->Timer1.Enabled);
        QCOMPARE(completed, 0);
        for (int tick = 0; form->Timer1.Enabled && tick < 50; ++tick)
            form->Timer1_Timer();
        QVERIFY(keys.isEmpty());
        QVERIFY(!form->Timer1.Enabled);
        QVERIFY(!form->SearchPending);
        QVERIFY(!form->ListBusy);
        QCOMPARE(completed, 1);
        QCOMPARE(form->Filter.Text, QString("alpha co"));
        QCOMPARE(PartNumbers(form->List1), QStringList{"A-WIZ"});
    }

    // A tick while ListBusy is set runs nothing and leaves the timer on. The next tick after the
    // list is free runs the search and stops the timer.
    void timerWaitsForABusyList() {
        auto form = Started();
        form->Filter.Text = "alpha";
        form->ListBusy = true;
        form->RequestTextSearch();
        QVERIFY(form->Timer1.Enabled && form->SearchPending);
        form->Timer1_Timer();
        QVERIFY(form->Timer1.Enabled);
        QCOMPARE(form->List1.ListCount(), 0);
        form->ListBusy = false;
        form->Timer1_Timer();
        QVERIFY(!form->Timer1.Enabled && !form->SearchPending);
        QCOMPARE(form->List1.ListCount(), 4);
    }

    // A price block is written for parts with no or one switch row, with an accessory warning
    // first for code 20. A discontinued part gets only its notice. Several switch rows run the
    // wizard, and its details are appended with CRLF only when it finishes. A missing part or
    // category row writes nothing.
    void orderStep_data() {
        QTest::addColumn<QString>("part");
        QTest::addColumn<int>("wizard");  // 0 not wired, 1 finishes, 2 cancelled
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("wizardRuns");
        QTest::newRow("no switch rows: price block")
            << "A-100" << 1 << PriceBlock("Alpha isolator", "A-100", "$1,234.50") << 0;
        QTest::newRow("one switch row: price block, no wizard")
            << "A-ONE" << 1 << PriceBlock("Alpha single switch", "A-ONE", "$80.00") << 0;
        QTest::newRow("accessory: warning, then price")
            << "ACC-1" << 1
            << "Warning Part Number: ACC-1 is a Accessory\r\n" +
                   PriceBlock("Mounting rail", "ACC-1", "$10.00")
            << 0;
        QTest::newRow("discontinued: notice only, whatever its switch rows")
            << "D-OLD" << 1
            << "Delta discontinued isolator\r\nPart Number: D-OLD\r\n is discontinued use "
               "alternate or call for quote\r\n\r\n"
            << 0;
        QTest::newRow("wizard result added") << "A-WIZ" << 1 << "A-WIZ result\r\n" << 1;
        QTest::newRow("wizard cancelled adds nothing") << "A-WIZ" << 2 << "" << 1;
        QTest::newRow("wizard not wired adds nothing") << "A-WIZ" << 0 << "" << 0;
        QTest::newRow("part without category row") << "N-CAT" << 1 << "" << 0;
        QTest::newRow("unknown part") << "NO-SUCH" << 1 << "" << 0;
        QTest::newRow("quote in the part number")
            << "B-Q'T" << 1 << PriceBlock("Beta quote part", "B-Q'T", "$60.00") << 0;
    }
    void orderStep() {
        QFETCH(QString, part);
        QFETCH(int, wizard);
        QFETCH(QString, expected);
        QFETCH(int, wizardRuns);
        qsg form;
        form.Form_Load();
        int runs = 0;
        // With wizard 0, TreeRun is left unset, which is the not-wired case. Otherwise the stub
        // fills details and reports success only for wizard 1.
        if (wizard != 0) {
            form.TreeRun = [&](const QString& partToOrder, QString& details) {
                ++runs;
                details = partToOrder + " result";
                return wizard == 1;
            };
        }
        form.SelectedItem = part;
        form.cmdOrder_Click();
        QCOMPARE(form.WizardResults.Text, expected);
        QCOMPARE(runs, wizardRuns);
        QCOMPARE(services->messageBoxes.size(), size_t(0));
    }

    // The row's third field is the type. An empty type or an empty part number disables the order
    // button and writes nothing to the pane.
    void partDetailNeedsANumericType() {
        qsg form;
        form.Form_Load();
        form.cmdOrder.Enabled = true;
        form.SelectedItem = "A-100";
        form.DisplayPartDetail("A-100\tAlpha\t\t");
        QVERIFY(!form.cmdOrder.Enabled);
        form.SelectedItem.clear();
        form.DisplayPartDetail("\tAlpha\t1\t");
        QVERIFY(!form.cmdOrder.Enabled);
        QCOMPARE(form.WizardResults.Text, QString());
    }

    void paneTrimming_data() {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("trimmed");
        QTest::newRow("21,001 characters lose the first 1,999") << 21001 << true;
        QTest::newRow("21,000 characters stay") << 21000 << false;
    }
    // The pane is filled with a–z repeated to the exact length. Past 21,000 characters the first
    // 1,999 are dropped before the block is added, so 21,001 leaves 19,002 plus the block.
    // SelStart ends at the text's end.
    void paneTrimming() {
        QFETCH(int, length);
        QFETCH(bool, trimmed);
        qsg form;
        form.Form_Load();
        QString before;
        for (int i = 0; before.size() < length; ++i)
            before += QChar('a' + i % 26);
        before.truncate(length);
        form.WizardResults.Text = before;
        form.SelectedItem = "A-100";
        form.cmdOrder_Click();
        const QString block = PriceBlock("Alpha isolator", "A-100", "$1,234.50");
        QCOMPARE(form.WizardResults.Text, (trimmed ? before.mid(1999) : before) + block);
        QCOMPARE(form.WizardResults.SelStart, int(form.WizardResults.Text.size()));
    }

    // Scripted answers are used in order. The first (No) makes Form_QueryUnload return true and
    // leaves the pane's text alone. The second (Yes) makes it return false.
    void closingQuestion() {
        qsg form;
        form.WizardResults.Text = "kept";
        services->msgBoxAnswers = {ui::vbNo, ui::vbYes};
        QVERIFY(form.Form_QueryUnload());
        QCOMPARE(services->messageBoxes.back().prompt,
                 QString("Do you wish to close the ZELT price list"));
        QCOMPARE(services->messageBoxes.back().buttons, 36);
        QVERIFY(services->messageBoxes.back().title.isEmpty());
        QCOMPARE(form.WizardResults.Text, QString("kept"));
        QVERIFY(!form.Form_QueryUnload());
    }

    // OnChange records Helper's back colour after each change. Hovering a new key changes the
    // colour twice, and hovering the same key again changes nothing. An unknown key clears the
    // caption but is still kept as LastHelpKey. HelpText also answers codes directly, with an
    // empty text for an unknown one.
    void hoverHelp() {
        qsg form;
        std::vector<uint32_t> colours;
        const ui::Form::Subscription watch =
            form.OnChange([&] { colours.push_back(form.Helper.BackColor); });
        form.MouseMove(form.cmdOrder.Tag);
        QVERIFY(form.Helper.Caption.startsWith("The ordering wizard will build the full ZELT"));
        QCOMPARE(colours, (std::vector<uint32_t>{0x80FFFF, 0xFFFFFF}));
        colours.clear();
        form.MouseMove(form.cmdOrder.Tag);
        QVERIFY(colours.empty());

        form.MouseMove(form.optSearchType[0].Tag);
        QCOMPARE(form.Helper.Caption,
                 QString("Select to use the quick selection guide. The QSG can find products by "
                         "selecting Input, then Function, then Output and finally a product.  The "
                         "ordering wizard button will be available after a product is selected."));
        form.MouseMove(form.chkProdTypes[4].Tag);
        QVERIFY(form.Helper.Caption.startsWith("Phase-out products"));
        form.MouseMove(form.lstQSG[3].Tag);
        QCOMPARE(form.Helper.Caption,
                 QString("Select a product to enable the ordering wizard button."));
        form.MouseMove("no such key");
        QCOMPARE(form.Helper.Caption, QString());
        QCOMPARE(form.LastHelpKey, QString("no such key"));
        QCOMPARE(finder::HelpText("25"),
                 QString("Discontinued Accessory are not generally no longer available and "
                         "alternate products are usually listed."));
        QCOMPARE(finder::HelpText("Owb"), QString());
    }
};

QTEST_GUILESS_MAIN(tst_qsg)
#include "tst_qsg.moc"
