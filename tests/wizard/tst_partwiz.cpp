/*
 * Drives the PartWiz order wizard with no visible window, against a small catalogue loaded once in
 * initTestCase in which each FX part is built for one situation. Most tests open the wizard on a
 * part and step through its pages with CmdBackNext_Click, LstOpt_Select, GO0_Select/GO1_Select,
 * Chk_Set and TypeIn_Set, then check captions, list items, the composed lines, the suffix and the
 * price. A ScriptedToolkit records message boxes, beeps, clipboard text and the modal dialogs
 * shown. It answers those dialogs from the queued modalHandlers or from defaultModal, and init
 * empties all of it before each test. Helper tests load a one-row Recordset into WizRs and call
 * PartWiz routines directly.
 */
#include "wizard/PartWiz.h"
#include "wizard/WizardDriver.h"

#include "catalogue/Variant.h"
#include "dialogs/dlgEd.h"
#include "dialogs/dlgSelOpt.h"
#include "startup/modsqg.h"

#include "common/ScriptedToolkit.h"
#include "common/TestCatalogue.h"

#include <QTest>

using catalogue::Variant;
using wizard::PartWiz;

namespace {

// Line end used when the result lines are joined for the clipboard and for TreeRun's details;
// every line, the last included, ends with it.
const QString kCrLf = QStringLiteral("\r\n");

// Small products, one per situation. Record numbers are the answers the tests choose.
const char* const kFixture = R"sql(
INSERT INTO ObPartsCat (ItemBase, ProdType, Cat, Sort) VALUES ('FX', 1, -1, 1);
INSERT INTO ObParts (Item, ItemBase, Description, P_Sell, Sq) VALUES
    ('FX-GRP', 'FX', 'Grouped fixture', 100, -1),
    ('FX-TYPE', 'FX', 'Type-in fixture', 50, -1),
    ('FX-ONE', 'FX', 'One character type-in', 10, -1),
    ('FX-BIG', 'FX', 'Runs past position 13', 10, -1),
    ('FX-P13', 'FX', 'Thirteen pages', 10, -1),
    ('FX-P15', 'FX', 'Fifteen pages', 10, -1),
    ('FX-Z', 'FX', 'Only directives', 10, -1),
    ('FX-NULL', 'FX', 'A null description', 10, -1),
    ('FX-NONE', 'FX', 'No wizard records', 10, -1),
    ('FX-BAD', 'FX', 'Type-in without a maximum, no layout record', 10, -1),
    ('FX-RULE', 'FX', 'A rule that does not parse', 10, -1),
    ('FX-W0', 'FX', 'Suffix length nought', 10, -1);

INSERT INTO obPartsOptions (SWCode, Typ, SWHeading, SWDesc, AddPrice, Hed1, Hed2, Hed3, Cal1, Cal2, Cal3, Helper) VALUES
    ('SuffixWidth', 'ZZZ', 'Code', 'Width', 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
    ('Double', 'ZZZ', 'Code', 'Double', 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
    ('Empty', 'ZZZ', 'Code', 'Empty', 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
    ('Fill_if_Row_Col', 'ZZZ', 'Code', 'If', 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
    ('Fill_NotRow_Col', 'ZZZ', 'Code', 'Not', 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
    ('RefuseIf_RowCol', 'ZZZ', 'Code', 'Refuse', 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
    ('Refuse_RowCol>', 'ZZZ', 'Code', 'Refuse', 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
    ('G-A1', 'A', 'Type', 'Alpha', 0, NULL, NULL, NULL, NULL, NULL, NULL, 'Alpha help'),
    ('G-A2', 'A', 'Type', 'Beta', 0, NULL, NULL, NULL, NULL, NULL, NULL, 'Beta help'),
    ('G-L1', 'L', 'Range', 'Low', 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
    ('G-L2', 'L', 'Range', 'High', 15, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
    ('G-L9', 'L', 'Range', 'Custom', 40, 'Low', 'High', 'Units', '0', '100', 'C', 'Give the range.'),
    ('G-O1', 'OP-', 'Output', 'Current', 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
    ('G-O2', 'OP-', 'Output', 'Voltage', 12, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
    ('G-P1', 'OP-', 'Power', 'DC', 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
    ('G-P2', 'OP-', 'Power', 'AC', 35, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
    ('G-X1', 'OP-', 'Extra', 'Third heading', 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
    ('G-C1', 'CE+', 'Options', 'Coated', 18, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
    ('G-C2', 'CM+', 'Options', 'Certificate', 30, 'To', NULL, NULL, 'Works', NULL, NULL, NULL),
    ('G-Q1', 'CQ+', 'Options', 'Spares', 12.5, 'Quantity', 'Tag', NULL, '1', 'SP', NULL, NULL),
    ('T-L1', 'IN', 'Input', 'Twelve', 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
    ('T-L2', 'IN', 'Input', 'Five', 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
    ('T-T1', 'NNT', 'Count', '40', 2, NULL, NULL, NULL, NULL, NULL, NULL, 'Type a count.'),
    ('T-T2', 'NNT', 'Channels', '40', 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
    ('P-1', 'P', 'Page', 'Only entry', 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
    ('B-1', 'B', 'Wide', 'Two characters at 13', 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
    ('N-1', 'N', 'Null', NULL, 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
    ('X-T', 'NNT', 'How many', 'many', 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL);

INSERT INTO ObPartsExtention (Item, SWRec, Menu, Switch, SwitchDigits, SWValue, SWCode, Grp, Ns, Nv, Nw) VALUES
    ('FX-GRP', 1, 0, 6, 1, 0, 'SuffixWidth', 'Z-', NULL, NULL, NULL),
    ('FX-GRP', 2, 0, 5, 1, 3, 'Double', 'Z', NULL, NULL, NULL),
    ('FX-GRP', 3, 0, 5, 1, 0, 'Empty', 'Z', NULL, NULL, NULL),
    ('FX-GRP', 4, 0, 3, 1, 2, 'RefuseIf_RowCol', 'Z4,2', NULL, NULL, NULL),
    ('FX-GRP', 5, 0, 6, 1, 1, 'Refuse_RowCol>', 'Z2,2', NULL, NULL, NULL),
    ('FX-GRP', 6, 0, 6, 1, 0, 'Empty', 'Z', NULL, NULL, NULL),
    ('FX-GRP', 10, 1, 1, 1, 1, 'G-A1', '01', NULL, NULL, NULL),
    ('FX-GRP', 11, 2, 1, 1, 2, 'G-A2', '01', NULL, NULL, NULL),
    ('FX-GRP', 20, 1, 2, 1, 1, 'G-L1', '02', NULL, NULL, NULL),
    ('FX-GRP', 21, 2, 2, 1, 2, 'G-L2', '02', NULL, NULL, NULL),
    ('FX-GRP', 22, 0, 2, 1, 9, 'G-L9', '02', NULL, NULL, NULL),
    ('FX-GRP', 30, 0, 3, 1, 1, 'G-O1', '03', NULL, NULL, NULL),
    ('FX-GRP', 31, 0, 3, 1, 2, 'G-O2', '03', NULL, NULL, NULL),
    ('FX-GRP', 32, 0, 4, 1, 1, 'G-P1', '03', NULL, NULL, NULL),
    ('FX-GRP', 33, 0, 4, 1, 2, 'G-P2', '03', NULL, NULL, NULL),
    ('FX-GRP', 34, 0, 6, 1, 3, 'G-X1', '03', NULL, NULL, NULL),
    ('FX-GRP', 40, 0, 5, 1, 1, 'G-C1', '04', NULL, NULL, NULL),
    ('FX-GRP', 41, 0, 5, 1, 2, 'G-C2', '04', NULL, NULL, NULL),
    ('FX-GRP', 42, 0, 6, 1, 1, 'G-Q1', '04', NULL, NULL, NULL),
    ('FX-GRP', 900, 0, 3, 1, 7, 'G-O1', '03', 3, 1, 1),
    ('FX-TYPE', 1, 0, 4, 1, 0, 'SuffixWidth', 'Z', NULL, NULL, NULL),
    ('FX-TYPE', 2, 0, 4, 1, 7, 'Fill_if_Row_Col', 'Z1,12', NULL, NULL, NULL),
    ('FX-TYPE', 3, 0, 4, 1, 0, 'Fill_NotRow_Col', 'Z1,12', NULL, NULL, NULL),
    ('FX-TYPE', 10, 0, 1, 1, 12, 'T-L1', '01', NULL, NULL, NULL),
    ('FX-TYPE', 11, 0, 1, 1, 5, 'T-L2', '01', NULL, NULL, NULL),
    ('FX-TYPE', 20, 0, 2, 2, 3, 'T-T1', '02', NULL, NULL, NULL),
    ('FX-ONE', 1, 0, 1, 1, 0, 'SuffixWidth', 'Z', NULL, NULL, NULL),
    ('FX-ONE', 20, 0, 1, 1, 1, 'T-T2', '01', NULL, NULL, NULL),
    ('FX-BIG', 1, 0, 13, 1, 0, 'SuffixWidth', 'Z-', NULL, NULL, NULL),
    ('FX-BIG', 10, 0, 13, 2, 1, 'B-1', '01', NULL, NULL, NULL),
    ('FX-Z', 1, 0, 3, 1, 0, 'SuffixWidth', 'Z', NULL, NULL, NULL),
    ('FX-Z', 2, 0, 1, 1, 0, 'Empty', 'Z', NULL, NULL, NULL),
    ('FX-NULL', 1, 0, 1, 1, 0, 'SuffixWidth', 'Z', NULL, NULL, NULL),
    ('FX-NULL', 10, 0, 1, 1, 1, 'N-1', '01', NULL, NULL, NULL),
    ('FX-BAD', 10, 0, 1, 1, 1, 'X-T', '01', NULL, NULL, NULL),
    ('FX-RULE', 1, 0, 1, 1, 0, 'SuffixWidth', 'Z', NULL, NULL, NULL),
    ('FX-RULE', 2, 0, 1, 1, 1, 'RefuseIf_RowCol', 'Zq', NULL, NULL, NULL),
    ('FX-RULE', 10, 0, 1, 1, 1, 'P-1', '01', NULL, NULL, NULL),
    ('FX-W0', 1, 0, 0, 1, 0, 'SuffixWidth', 'Z-', NULL, NULL, NULL),
    ('FX-W0', 10, 0, 1, 1, 1, 'P-1', '01', NULL, NULL, NULL);
)sql";

// A product of `pages` option pages, one list entry each, all writing position 1.
QString ManyPages(const QString& part, int pages) {
    // The first row is the layout record: Switch 1 makes the suffix one character, and Grp "Z"
    // gives no separator.
    QString sql = QStringLiteral(
                      "INSERT INTO ObPartsExtention (Item, SWRec, Menu, Switch, SwitchDigits, "
                      "SWValue, SWCode, "
                      "Grp) VALUES ('%1', 1, 0, 1, 1, 0, 'SuffixWidth', 'Z')")
                      .arg(part);
    // Page i is record i + 10, with Grp equal to i in two digits. For pages = 2 this adds record
    // 11 with group '01' and record 12 with group '02', each writing 1 at position 1.
    for (int i = 1; i <= pages; ++i)
        sql += QStringLiteral(", ('%1', %2, 0, 1, 1, 1, 'P-1', '%3')")
                   .arg(part)
                   .arg(i + 10)
                   .arg(i, 2, 10, QLatin1Char('0'));
    // The statement is closed here so that callers can append it after kFixture and after each
    // other.
    return sql + QStringLiteral(";\n");
}

// The wizard loaded for a part, as the window's first activation leaves it.
std::unique_ptr<PartWiz> Open(const QString& part) {
    auto wiz = std::make_unique<PartWiz>();
    wiz->ResetWizard();
    // The part is read from Part.Caption, so it has to be set before Form_Activate loads the
    // records and builds the first page.
    wiz->Part.Caption = part;
    wiz->Form_Activate();
    return wiz;
}

// A one-row record set for the routines that read the current record.
std::unique_ptr<catalogue::Recordset> OneRow(const QStringList& columns,
                                             std::vector<Variant> values) {
    // The record set owns the one row; callers hand it to WizRs.
    auto rs = std::make_unique<catalogue::Recordset>(
        columns, std::vector<std::vector<Variant>>{std::move(values)});
    // Makes the single row current, since SwitchCode, ParseGroupRowCol and DetermineSuffixWidth
    // read fields of WizRs's current record.
    rs->MoveFirst();
    return rs;
}

}  // namespace

class tst_PartWiz final : public QObject {
    Q_OBJECT

private:
    ScriptedToolkit toolkit;  // the scripted services of every test
    // Bound in its initializer to toolkit's services. This works only because toolkit is declared
    // first and so is constructed first.
    ui::ScriptedServices& services = toolkit.services();

    // Answers the next calibration dialog with these texts (OK), or cancels it.
    void AnswerDetails(const QStringList& texts, bool ok = true) {
        // The tests queue handlers in the order the dialogs appear. dynamic_cast to a reference
        // throws std::bad_cast if some other form arrives. Only as many fields are filled as both
        // lists have, so the rest keep the wizard's initial texts: two texts for Custom's three
        // fields leave Units at C.
        services.modalHandlers.push_back([texts, ok](ui::Form& form) {
            auto& ed = dynamic_cast<dialogs::dlgEd&>(form);
            for (int i = 0; i < texts.size() && i < int(ed.GenImp.size()); ++i)
                ed.GenImp[size_t(i)].Text = texts[i];
            if (ok)
                ed.OK_Click();
            else
                ed.CmdCancel_Click();
        });
    }

private slots:
    void initTestCase() {
        // One catalogue serves the whole class. A non-directive record writes SWValue at position
        // Switch, SwitchDigits wide, on the page its Grp names. A nonzero Menu ties it to one
        // grouping, and Hed and Cal hold detail labels and default texts. A type-in (Typ ending in
        // T) takes SWValue as its minimum and SWDesc as its maximum, as T-T1's 3 and 40 show.
        const QString folder = MakeCatalogueFolder(QString::fromUtf8(kFixture) +
                                                   ManyPages(QStringLiteral("FX-P13"), 13) +
                                                   ManyPages(QStringLiteral("FX-P15"), 15));
        // Records whose Grp starts with Z are directives, never pages. SuffixWidth's Switch is the
        // suffix length and the text after its Z is the separator. Fill, Refuse and Double records
        // act on the positions named by their Switch and their "Zrow,col" group.
        OpenTestCatalogue(folder);
    }

    void init() {
        // Counts such as messageBoxes.size() are asserted exactly, and a handler left over from
        // one test would answer a dialog in the next, so every recorded result is reset first.
        services.messageBoxes.clear();
        services.modalHandlers.clear();
        services.modalShown.clear();
        services.defaultModal = nullptr;
        services.beeps = 0;
        services.clipboard.clear();
    }

    // Values of 10 to 35 become the letters A to Z (12 is C, 35 is Z) and are padded with zeros,
    // but never with more than three: 7 in five characters gives 0007. A negative value is a
    // character code taken by its magnitude, so -65 gives A, padded with ? to at most four
    // characters.
    void switchCode_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("digits");
        QTest::addColumn<QString>("code");
        QTest::newRow("zero padded to two") << 7.0 << 2 << "07";
        QTest::newRow("12 in one character is C") << 12.0 << 1 << "C";
        QTest::newRow("12 in two characters") << 12.0 << 2 << "12";
        QTest::newRow("35 is Z") << 35.0 << 1 << "Z";
        QTest::newRow("character code alone") << -65.0 << 1 << "A";
        QTest::newRow("character code padded with ?") << -65.0 << 3 << "??A";
        QTest::newRow("character code never beyond four") << -65.0 << 6 << "???A";
        QTest::newRow("zero") << 0.0 << 1 << "0";
        QTest::newRow("at most three zeros") << 7.0 << 5 << "0007";
    }
    void switchCode() {
        QFETCH(double, value);
        QFETCH(int, digits);
        QFETCH(QString, code);
        PartWiz wiz;
        wiz.WizRs = OneRow({QStringLiteral("SWValue"), QStringLiteral("SwitchDigits")},
                           {Variant::Double(value), Variant::Int16(int16_t(digits))});
        QCOMPARE(wiz.SwitchCode(), code);
    }

    // Grp reads "Z row,col". The Z is optional, surrounding blanks are ignored, and with no comma
    // the one number serves as both. On failure a part parsed before the bad one keeps its value:
    // "Z2,y" leaves row 2 and the column at its starting -1.
    void parseGroupRowCol_data() {
        QTest::addColumn<Variant>("grp");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("col");
        QTest::newRow("Z, row and column") << Variant::Text("Z3,1") << true << 3 << 1;
        QTest::newRow("without the Z") << Variant::Text("3,1") << true << 3 << 1;
        QTest::newRow("blanks round it") << Variant::Text(" Z12,40 ") << true << 12 << 40;
        QTest::newRow("no comma: both the same") << Variant::Text("Z5") << true << 5 << 5;
        QTest::newRow("row not a number") << Variant::Text("Zx,1") << false << -1 << -1;
        QTest::newRow("column not a number") << Variant::Text("Z2,y") << false << 2 << -1;
        QTest::newRow("null") << Variant::Null() << false << -1 << -1;
    }
    void parseGroupRowCol() {
        QFETCH(Variant, grp);
        QFETCH(bool, ok);
        QFETCH(int, row);
        QFETCH(int, col);
        PartWiz wiz;
        wiz.WizRs = OneRow({QStringLiteral("Grp")}, {grp});
        // r and c start at -1 so the checks can see which outputs were written. sw is the switch
        // number the error message quotes.
        int16_t r = -1, c = -1, sw = 7;
        QCOMPARE(wiz.ParseGroupRowCol(r, c, sw), ok);
        QCOMPARE(int(r), row);
        QCOMPARE(int(c), col);
        // Success is silent. Each failure, a null group included, gives exactly one message box
        // naming the switch.
        if (ok) {
            QVERIFY(services.messageBoxes.empty());
        } else {
            QCOMPARE(services.messageBoxes.size(), size_t(1));
            QCOMPARE(services.messageBoxes[0].prompt,
                     QStringLiteral("Error in Directive Parameters. Switch: 7"));
            QCOMPARE(services.messageBoxes[0].title, QStringLiteral("Wizard Darta Error"));
            QCOMPARE(services.messageBoxes[0].buttons, 48);
        }
    }

    // PadText repeats the filler up to the width and cuts a longer text to it: "abcdef" with "-+"
    // to 4 gives "abcd", and 150 x's to 100 gives 100 x's. FormatHeading adds a single space after
    // the heading.
    void padText() {
        QCOMPARE(PartWiz::PadText(QStringLiteral("abc"), QStringLiteral("."), 5),
                 QStringLiteral("abc.."));
        QCOMPARE(PartWiz::PadText(QStringLiteral("abcdef"), QStringLiteral("-+"), 4),
                 QStringLiteral("abcd"));
        const QString padded = PartWiz::PadText(QStringLiteral("Option"), QStringLiteral("."), 100);
        QCOMPARE(padded.size(), 100);
        QVERIFY(padded.startsWith(QStringLiteral("Option....")));
        QCOMPARE(PartWiz::PadText(QString(150, u'x'), QStringLiteral("."), 100),
                 QString(100, u'x'));
        QCOMPARE(PartWiz::FormatHeading(QStringLiteral("Part Number:")),
                 QStringLiteral("Part Number: "));
    }

    // The width is taken from Switch whatever the group holds, so it is 4 in every row, failures
    // included. The separator is the text after a leading Z.
    void determineSuffixWidth_data() {
        QTest::addColumn<Variant>("grp");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QString>("status");
        QTest::newRow("Z alone: no separator") << Variant::Text("Z") << true << ""
                                               << "";
        QTest::newRow("Z and a hyphen") << Variant::Text("Z-") << true << "-"
                                        << "";
        // A group that does not start with Z still leaves its whole text as the separator. The
        // call returns false, and the status line and one beep report it.
        QTest::newRow("no Z first")
            << Variant::Text("X-") << false << "X-"
            << "SuffixWidth rec must have \"Z\" as first char in group fld.";
        // A null group returns false with an empty separator, and a message box reports it rather
        // than the status line.
        QTest::newRow("null group") << Variant::Null() << false << ""
                                    << "";
    }
    void determineSuffixWidth() {
        QFETCH(Variant, grp);
        QFETCH(bool, ok);
        QFETCH(QString, separator);
        QFETCH(QString, status);
        PartWiz wiz;
        wiz.WizRs =
            OneRow({QStringLiteral("SWCode"), QStringLiteral("Switch"), QStringLiteral("Grp")},
                   {Variant::Text("SuffixWidth"), Variant::Int16(4), grp});
        int16_t width = 0;
        QCOMPARE(wiz.DetermineSuffixWidth(width), ok);
        QCOMPARE(int(width), 4);
        QCOMPARE(wiz.SeperatorGlob, separator);
        if (!status.isEmpty()) {
            QCOMPARE(wiz.LabInst.Caption, status);
            QCOMPARE(services.beeps, 1);
        }
        if (grp.IsNull()) {
            QCOMPARE(services.messageBoxes.size(), size_t(1));
            QCOMPARE(services.messageBoxes[0].prompt,
                     QStringLiteral("Group has dot been filled in SuffixWidth"));
            QCOMPARE(services.messageBoxes[0].title,
                     QStringLiteral("Determine Group/SuffixWidth Err:  94"));
        }
    }

    // A current record other than SuffixWidth fails with the status text that asks for one.
    void noSuffixWidthRecord() {
        PartWiz wiz;
        wiz.WizRs = OneRow({QStringLiteral("SWCode")}, {Variant::Text("Other")});
        int16_t width = 0;
        QVERIFY(!wiz.DetermineSuffixWidth(width));
        QCOMPARE(wiz.LabInst.Caption,
                 QStringLiteral("Error in Wizard Data: MUST contain a \"SuffixWidth\" record."));
    }

    // Page 0 is the grouping page: all its records show, with the notice; the choice there
    // hides the other grouping's records on the next page.
    void groupingPageAndMenu() {
        // Entries read description, tab, price (a blank when the option adds nothing), tab, record
        // number. Alpha (Menu 1) and Beta (Menu 2) are both offered on this page. The list caption
        // joins the heading with the page's group, "Type 01", and Back is disabled on the first
        // page.
        auto wiz = Open(QStringLiteral("FX-GRP"));
        QCOMPARE(wiz->Description.Caption, QStringLiteral("Grouped fixture"));
        QCOMPARE(wiz->BasePrice.Caption, QStringLiteral("Base Price: $100.00"));
        QCOMPARE(wiz->LabInst.Caption, QStringLiteral("Step; 1"));
        QCOMPARE(wiz->LstOpt.Items,
                 QStringList({QStringLiteral("Alpha\t \t 10"), QStringLiteral("Beta\t \t 11")}));
        QCOMPARE(wiz->LstOpt.ListIndex, 0);
        QCOMPARE(wiz->LabListCap.Caption, QStringLiteral("Type 01"));
        QVERIFY(wiz->LabMenu.Visible);
        QVERIFY(wiz->LabMenu.Caption.startsWith(
            QStringLiteral("This item requires pre-selection of a major functional grouping")));
        QVERIFY(!wiz->CmdBackNext[0].Enabled);

        // With Beta's grouping 2 in force after Next, page 1 offers High (Menu 2) and Custom (Menu
        // 0) but leaves out Low (Menu 1).
        wiz->LstOpt_Select(1);  // Beta, grouping 2
        QCOMPARE(wiz->Helper.Caption, QStringLiteral("Beta help"));
        wiz->CmdBackNext_Click(1);
        QCOMPARE(wiz->StepNo, int16_t(1));
        QCOMPARE(wiz->MenuSel, int16_t(2));
        QCOMPARE(wiz->LstOpt.Items, QStringList({QStringLiteral("High\t$15.00\t 21"),
                                                 QStringLiteral("Custom\t$40.00\t 22")}));
        QVERIFY(!wiz->LabMenu.Visible);
        QVERIFY(wiz->CmdBackNext[0].Enabled);

        // Back to page 0: the stored answer is selected again; choosing Alpha shows Low instead.
        wiz->CmdBackNext_Click(0);
        QCOMPARE(wiz->StepNo, int16_t(0));
        QVERIFY(!wiz->CmdBackNext[0].Enabled);
        QCOMPARE(wiz->LstOpt.ListIndex, 1);
        wiz->LstOpt_Select(0);
        wiz->CmdBackNext_Click(1);
        QCOMPARE(wiz->LstOpt.Items, QStringList({QStringLiteral("Low\t \t 20"),
                                                 QStringLiteral("Custom\t$40.00\t 22")}));
    }

    // Two option groups take the first two headings; the third heading is dropped.
    void optionGroupsAndCheckBoxes() {
        // Two Nexts on the defaults reach page 2 (group 03), where Output and Power fill the two
        // frames and Extra, a third heading, gets none. A button caption is the description padded
        // with dots to 100, plus a tab and the record number: 100 + "\t 30" = 104 characters. Each
        // group's first option starts selected, and unused buttons stay hidden with their GO0
        // caption.
        auto wiz = Open(QStringLiteral("FX-GRP"));
        wiz->CmdBackNext_Click(1);
        wiz->CmdBackNext_Click(1);
        QCOMPARE(wiz->Groups[0].Frame.Caption, QStringLiteral("Output"));
        QCOMPARE(wiz->Groups[1].Frame.Caption, QStringLiteral("Power"));
        QVERIFY(wiz->Groups[0].Buttons[0].Caption.startsWith(QStringLiteral("Current....")));
        QVERIFY(wiz->Groups[0].Buttons[0].Caption.endsWith(QStringLiteral("\t 30")));
        QCOMPARE(wiz->Groups[0].Buttons[0].Caption.size(), 104);
        QCOMPARE(wiz->Groups[0].Prices[1].Caption, QStringLiteral("$12.00"));
        QVERIFY(wiz->Groups[0].Buttons[0].Value && wiz->Groups[1].Buttons[0].Value);
        QVERIFY(!wiz->Groups[0].Buttons[2].Visible);
        QCOMPARE(wiz->Groups[0].Buttons[2].Caption, QStringLiteral("GO0"));
        for (const auto& button : wiz->Groups[1].Buttons)
            QVERIFY(!button.Caption.contains(QStringLiteral("Third heading")));
        // Page 3's Options become check boxes, all unchecked at first. Chk[3] is unused and keeps
        // its CHK caption.
        wiz->CmdBackNext_Click(1);
        QVERIFY(wiz->CHKPF.Visible);
        QVERIFY(wiz->Chk[0].Caption.startsWith(QStringLiteral("Coated")));
        QVERIFY(wiz->Chk[2].Caption.startsWith(QStringLiteral("Spares")));
        QCOMPARE(wiz->Chk[0].Value, 0);
        QCOMPARE(wiz->Chk[3].Caption, QStringLiteral("CHK"));
    }

    void defaultsComposeAndCopy() {
        // Four Nexts cross pages 0 to 3 on the defaults and compose. Alpha, Low, Current and DC
        // each write 1, and positions 5 and 6 hold 0, giving FX-GRP-111100 at the base price. The
        // Next button then reads Copy, and after that Close.
        auto wiz = Open(QStringLiteral("FX-GRP"));
        for (int i = 0; i < 4; ++i)
            wiz->CmdBackNext_Click(1);
        QCOMPARE(wiz->CmdBackNext[1].Caption, QStringLiteral("Copy"));
        QCOMPARE(wiz->LabInst.Caption, QStringLiteral("Complete !!"));
        const QStringList expected = {
            QStringLiteral("Grouped fixture"), QStringLiteral("Part Number: FX-GRP-111100"),
            QStringLiteral("Type 01 Alpha"),   QStringLiteral("Range 02 Low"),
            QStringLiteral("Output Current"),  QStringLiteral("Power DC"),
            QStringLiteral("Price: $100.00")};
        QCOMPARE(wiz->LstResults.Items, expected);
        QVERIFY(wiz->LstResults.Visible);
        // Copy puts every line on the clipboard with a CRLF after each and keeps the same text in
        // DetailsGlob.
        wiz->CmdBackNext_Click(1);
        QCOMPARE(services.clipboard, expected.join(kCrLf) + kCrLf);
        QCOMPARE(wiz->DetailsGlob, services.clipboard);
        QCOMPARE(wiz->CmdBackNext[1].Caption, QStringLiteral("Close"));
        QVERIFY(wiz->Visible() == false);  // never shown here; Close only hides
        // Close hides the window, which can only be seen after Show.
        wiz->Show();
        wiz->CmdBackNext_Click(1);
        QVERIFY(!wiz->Visible());
    }

    // Quantity arithmetic, details of three fields, the M kind and the Double directive.
    void detailsQuantityAndDouble() {
        // Price 100 + 40 (Custom) + 18 (Coated) + 30 (Certificate) = 188. Only one dialog is
        // shown, for Custom's three details. Custom writes 9 at position 2, and position 5, with
        // both options chosen, comes out as 3, the SWValue of the Double record for that position:
        // 291130.
        auto wiz = Open(QStringLiteral("FX-GRP"));
        wiz->LstOpt_Select(1);
        wiz->CmdBackNext_Click(1);
        wiz->LstOpt_Select(1);  // Custom: three detail fields
        wiz->CmdBackNext_Click(1);
        wiz->CmdBackNext_Click(1);
        wiz->Chk_Set(0, true);  // Coated
        wiz->Chk_Set(1, true);  // Certificate (M: no dialog)
        AnswerDetails({QStringLiteral("5"), QStringLiteral("50")});
        wiz->CmdBackNext_Click(1);
        QCOMPARE(wiz->CmdBackNext[1].Caption, QStringLiteral("Copy"));
        QCOMPARE(services.modalShown, std::vector<QString>{QStringLiteral("dlgEd")});
        QCOMPARE(
            wiz->LstResults.Items,
            QStringList({QStringLiteral("Grouped fixture"),
                         QStringLiteral("Part Number: FX-GRP-291130"),
                         QStringLiteral("Type 01 Beta"), QStringLiteral("Range 02 Custom"),
                         QStringLiteral("  Low 5"), QStringLiteral("  High 50"),
                         QStringLiteral("  Units C"), QStringLiteral("Output Current"),
                         QStringLiteral("Power DC"), QStringLiteral("Options Coated"),
                         QStringLiteral("Options Certificate"), QStringLiteral("Price: $188.00")}));
    }

    void quantityOption() {
        // Spares is a quantity option. Its dialog asks for Quantity and Tag, and its line shows 3
        // x $12.50 = $37.50, so the price is 100 + 37.50 = 137.50. It writes 1 at position 6,
        // giving FX-GRP-111101.
        auto wiz = Open(QStringLiteral("FX-GRP"));
        for (int i = 0; i < 3; ++i)
            wiz->CmdBackNext_Click(1);
        wiz->Chk_Set(2, true);  // Spares, quantity kind
        AnswerDetails({QStringLiteral("3"), QStringLiteral("T1")});
        wiz->CmdBackNext_Click(1);
        const QStringList lines = wiz->LstResults.Items;
        QCOMPARE(lines[6], QStringLiteral("Options Spares ( 3 x $12.50 = $37.50)"));
        QCOMPARE(lines[7], QStringLiteral("  Tag T1"));
        QCOMPARE(lines[8], QStringLiteral("Price: $137.50"));
        QCOMPARE(lines[1], QStringLiteral("Part Number: FX-GRP-111101"));
    }

    // Cancel in the calibration dialog abandons the composition and returns to the last page.
    void detailsCancelled() {
        // After the cancel the wizard stays on page 3 with Finish, its results hidden and the
        // Spares box still checked.
        auto wiz = Open(QStringLiteral("FX-GRP"));
        for (int i = 0; i < 3; ++i)
            wiz->CmdBackNext_Click(1);
        wiz->Chk_Set(2, true);
        AnswerDetails({}, false);
        wiz->CmdBackNext_Click(1);
        QCOMPARE(wiz->CmdBackNext[1].Caption, QStringLiteral("Finish"));
        QCOMPARE(wiz->StepNo, int16_t(3));
        QVERIFY(!wiz->LstResults.Visible);
        QCOMPARE(wiz->Chk[2].Value, 1);  // the answer is shown again
        // Finish asks again, from the initial texts.
        AnswerDetails({});
        wiz->CmdBackNext_Click(1);
        QCOMPARE(wiz->CmdBackNext[1].Caption, QStringLiteral("Copy"));
        QVERIFY(wiz->LstResults.Items.contains(
            QStringLiteral("Options Spares ( 1 x $12.50 = $12.50)")));
    }

    // Indices: rangeChoice 0 is Low and 1 is Custom in grouping 1's list; power 1 is AC, output 1
    // is Voltage, and spares checks Chk[2].
    void refusals_data() {
        QTest::addColumn<int>("listChoice");  // page 0 entry
        QTest::addColumn<int>("rangeChoice");
        QTest::addColumn<int>("power");  // option of group 1
        QTest::addColumn<int>("output");
        QTest::addColumn<bool>("spares");
        QTest::addColumn<bool>("window");  // the window's wizard: back to the clash's page
        QTest::addColumn<int>("page");     // the page shown after the refusal
        QTest::addColumn<QString>("message");
        const QString voltageWithAc =
            QStringLiteral("Cannot have;\r\n\r\nOutput Voltage\r\n\r\nwith;\r\n\r\nPower AC");
        const QString sparesWithCustom =
            QStringLiteral("Cannot have;\r\n\r\nOptions Spares\r\n\r\nwith;\r\n\r\nRange Custom");
        // The RefuseIf record (Switch 3, value 2, Z4,2) refuses 2 at position 3 together with 2 at
        // position 4, so Voltage with AC fails.
        QTest::newRow("RefuseIf: Voltage with AC")
            << 0 << 0 << 1 << 1 << false << false << 3 << voltageWithAc;
        // The Refuse> record (Switch 6, value 1, Z2,2) refuses 1 at position 6 while position 2
        // holds more than 2: Custom writes 9 and fails, while Low's 1 passes.
        QTest::newRow("Refuse>: Spares with a range above 2")
            << 0 << 1 << 0 << 0 << true << false << 3 << sparesWithCustom;
        // Both clashing choices are on page 2: the window shows it, Next leads on.
        QTest::newRow("window: Voltage with AC, back on their page")
            << 0 << 0 << 1 << 1 << false << true << 2 << voltageWithAc;
        // Spares (page 3) came after Custom (page 1): the last page is the clash's page.
        QTest::newRow("window: Spares with Custom, on the last page")
            << 0 << 1 << 0 << 0 << true << true << 3 << sparesWithCustom;
        QTest::newRow("Refuse>: Spares with range 1 passes")
            << 0 << 0 << 0 << 0 << true << false << 0 << "";
        QTest::newRow("RefuseIf: Voltage with DC passes")
            << 0 << 0 << 0 << 1 << false << false << 0 << "";
    }
    void refusals() {
        QFETCH(int, listChoice);
        QFETCH(int, rangeChoice);
        QFETCH(int, power);
        QFETCH(int, output);
        QFETCH(bool, spares);
        QFETCH(bool, window);
        QFETCH(int, page);
        QFETCH(QString, message);
        // Every details dialog met on the way, for Custom or Spares, is confirmed with its initial
        // texts.
        services.defaultModal = [](ui::Form& form) {
            dynamic_cast<dialogs::dlgEd&>(form).OK_Click();
        };
        auto wiz = Open(QStringLiteral("FX-GRP"));
        // Decides where a refusal lands: without it, on the last page with Finish; with it, on the
        // page of the clashing answers.
        wiz->ClashToItsPage = window;
        wiz->LstOpt_Select(listChoice);
        wiz->CmdBackNext_Click(1);
        wiz->LstOpt_Select(rangeChoice);
        wiz->CmdBackNext_Click(1);
        wiz->GO0_Select(output);
        wiz->GO1_Select(power);
        wiz->CmdBackNext_Click(1);
        wiz->Chk_Set(2, spares);
        wiz->CmdBackNext_Click(1);
        if (message.isEmpty()) {
            QCOMPARE(wiz->CmdBackNext[1].Caption, QStringLiteral("Copy"));
            QVERIFY(services.messageBoxes.empty());
            return;
        }
        QCOMPARE(services.messageBoxes.size(), size_t(1));
        QCOMPARE(services.messageBoxes[0].prompt, message);
        QCOMPARE(services.messageBoxes[0].title, QStringLiteral("ZELT Order Wizard"));
        QCOMPARE(services.messageBoxes[0].buttons, 48);
        QCOMPARE(wiz->StepNo, int16_t(page));
        QVERIFY(!wiz->LstResults.Visible);
        // Rows that land on page 3, all of those without the window and the Spares row with it,
        // show Finish.
        if (page == 3) {
            QCOMPARE(wiz->CmdBackNext[1].Caption, QStringLiteral("Finish"));
            return;
        }
        // The clash's page with its answers, ready for a change; the pages after it keep
        // theirs.
        QCOMPARE(wiz->CmdBackNext[1].Caption, QStringLiteral("Next >"));
        QVERIFY(wiz->CmdBackNext[0].Enabled);
        QCOMPARE(wiz->Groups[0].Buttons[size_t(output)].Value, true);
        QCOMPARE(wiz->Groups[1].Buttons[size_t(power)].Value, true);
        // Changing Power to DC clears the clash. One Next reaches page 3 with its answers kept,
        // and the next composes.
        wiz->GO1_Select(0);  // DC
        wiz->CmdBackNext_Click(1);
        QCOMPARE(wiz->StepNo, int16_t(3));
        QCOMPARE(wiz->CmdBackNext[1].Caption, QStringLiteral("Next >"));
        wiz->CmdBackNext_Click(1);
        QCOMPARE(wiz->CmdBackNext[1].Caption, QStringLiteral("Copy"));
        QVERIFY(wiz->LstResults.Items.contains(QStringLiteral("Power DC")));
    }

    // Back from the result: "Next >" again, the list hidden, answers kept.
    void backFromResult() {
        // Step 4 is the result. Back returns to page 3 with Next again, and Next composes once
        // more.
        auto wiz = Open(QStringLiteral("FX-GRP"));
        for (int i = 0; i < 4; ++i)
            wiz->CmdBackNext_Click(1);
        QCOMPARE(wiz->StepNo, int16_t(4));
        wiz->CmdBackNext_Click(0);
        QCOMPARE(wiz->StepNo, int16_t(3));
        QCOMPARE(wiz->CmdBackNext[1].Caption, QStringLiteral("Next >"));
        QVERIFY(!wiz->LstResults.Visible);
        wiz->CmdBackNext_Click(1);
        QCOMPARE(wiz->CmdBackNext[1].Caption, QStringLiteral("Copy"));
    }

    // FX-TYPE's suffix is four characters with no separator: position 1 is the input, positions 2
    // and 3 the count in two digits, and position 4 is filled by rules. If position 1 holds 12
    // (Twelve, written C), Fill_if_Row_Col writes 7 there, otherwise Fill_NotRow_Col writes 0. So
    // Five with 3 gives 5030 and Twelve with 7 gives C077, while counts that are out of range or
    // not numeric become 40 or the minimum 3.
    void typeInAndFillRules_data() {
        QTest::addColumn<int>("entry");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("code");
        QTest::newRow("default minimum, Fill_NotRow_Col") << 0 << ""
                                                          << "Count\t 3"
                                                          << "FX-TYPE5030";
        QTest::newRow("C read back as 12, Fill_if_Row_Col") << 1 << "7"
                                                            << "Count\t 7"
                                                            << "FX-TYPEC077";
        QTest::newRow("above the maximum") << 0 << "45"
                                           << "Count\t 40"
                                           << "FX-TYPE5400";
        QTest::newRow("below the minimum") << 0 << "-5"
                                           << "Count\t 3"
                                           << "FX-TYPE5030";
        QTest::newRow("not numeric") << 0 << "abc"
                                     << "Count\t 3"
                                     << "FX-TYPE5030";
    }
    void typeInAndFillRules() {
        QFETCH(int, entry);
        QFETCH(QString, typed);
        QFETCH(QString, line);
        QFETCH(QString, code);
        auto wiz = Open(QStringLiteral("FX-TYPE"));
        // Five (record 11) comes first in the list, so entry 0 is Five and entry 1 is Twelve.
        QCOMPARE(wiz->LstOpt.Items[0], QStringLiteral("Five\t \t 11"));
        wiz->LstOpt_Select(entry);
        wiz->CmdBackNext_Click(1);
        QVERIFY(wiz->FrmTypeIn.Visible);
        QCOMPARE(wiz->FrmTypeIn.Caption, QStringLiteral("Count"));
        // The box starts out holding the minimum, with a leading space.
        QCOMPARE(wiz->TypeIn.Text, QStringLiteral(" 3"));
        QVERIFY(!wiz->Chk[6].Visible);
        if (!typed.isEmpty())
            wiz->TypeIn_Set(typed);
        wiz->CmdBackNext_Click(1);
        QCOMPARE(wiz->LstResults.Items.at(3), line);
        QCOMPARE(wiz->LstResults.Items.at(1), QStringLiteral("Part Number: ") + code);
        // 50 + 2 from the Count record = 52 in every row.
        QCOMPARE(wiz->LstResults.Items.at(4), QStringLiteral("Price: $52.00"));
        // A number Next brought within its bounds is said on the page it led to.
        const bool clamped = typed == QLatin1String("45") || typed == QLatin1String("-5") ||
                             typed == QLatin1String("abc");
        QCOMPARE(wiz->LabInst.Caption.endsWith(QStringLiteral(" was changed to ") +
                                               line.section(u'\t', 1).trimmed() + u')'),
                 clamped);
    }

    // TypeIn_Set checks each text as it changes and sets the status: not numeric, below 3, above
    // 40, or blank when valid. The bounds come from the Count record, SWValue 3 and SWDesc 40.
    void typeInChecks() {
        auto wiz = Open(QStringLiteral("FX-TYPE"));
        wiz->CmdBackNext_Click(1);
        wiz->TypeIn_Set(QStringLiteral("x"));
        QCOMPARE(wiz->LabInst.Caption, QStringLiteral("Should be numeric"));
        // The status texts name the bound.
        wiz->TypeIn_Set(QStringLiteral("2"));
        QCOMPARE(wiz->LabInst.Caption, QStringLiteral("Must be greater than a min value (3)"));
        wiz->TypeIn_Set(QStringLiteral("41"));
        QCOMPARE(wiz->LabInst.Caption, QStringLiteral("Must be less than a maximum value (40)"));
        wiz->TypeIn_Set(QStringLiteral(" 12"));
        QCOMPARE(wiz->LabInst.Caption, QString());
        // Focus shows the record's Helper text and selects the whole text, the 3 characters of "
        // 12".
        wiz->TypeIn_GotFocus();
        QCOMPARE(wiz->Helper.Caption, QStringLiteral("Type a count."));
        QCOMPARE(wiz->TypeIn.SelLength, 3);
        // Back and forward: the number typed is shown again.
        wiz->CmdBackNext_Click(1);
        wiz->CmdBackNext_Click(0);
        QCOMPARE(wiz->TypeIn.Text, QStringLiteral(" 12"));
    }

    // FX-ONE writes the count in one character, so values from 10 up become letters: 10 is A, 12
    // is C, 35 is Z. T-T2's maximum is 40, so none of these is clamped.
    void typeInOneCharacter_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("code");
        QTest::newRow("a digit") << "7"
                                 << "FX-ONE7";
        QTest::newRow("10 is A") << "10"
                                 << "FX-ONEA";
        QTest::newRow("12 is C") << "12"
                                 << "FX-ONEC";
        QTest::newRow("35 is Z") << "35"
                                 << "FX-ONEZ";
    }
    void typeInOneCharacter() {
        QFETCH(QString, typed);
        QFETCH(QString, code);
        // FX-ONE has a single page, so one Next composes.
        auto wiz = Open(QStringLiteral("FX-ONE"));
        wiz->TypeIn_Set(typed);
        wiz->CmdBackNext_Click(1);
        QCOMPARE(wiz->LstResults.Items.at(1), QStringLiteral("Part Number: ") + code);
    }

    // B-1 writes two characters starting at position 13. Composition stops with a message naming
    // record 10 and 13, and the wizard stays on page 0 with Finish.
    void thirteenPositionLimit() {
        auto wiz = Open(QStringLiteral("FX-BIG"));
        wiz->Show();
        wiz->CmdBackNext_Click(1);
        QCOMPARE(services.messageBoxes.size(), size_t(1));
        QCOMPARE(services.messageBoxes[0].title, QStringLiteral("ZELT Order Wizard"));
        QVERIFY(services.messageBoxes[0].prompt.contains(QStringLiteral("record 10")));
        QVERIFY(services.messageBoxes[0].prompt.contains(QStringLiteral("13")));
        QCOMPARE(wiz->CmdBackNext[1].Caption, QStringLiteral("Finish"));
        QCOMPARE(wiz->StepNo, int16_t(0));
    }

    // FX-P13 composes on its 13th Next. FX-P15 reaches its 14th page (StepNo 13, "Step; 14"), but
    // Next to page 15, record 25, is refused with a message, and StepNo stays 13.
    void pageLimit() {
        auto ok = Open(QStringLiteral("FX-P13"));
        for (int i = 0; i < 13; ++i)
            ok->CmdBackNext_Click(1);
        QCOMPARE(ok->StepNo, int16_t(13));
        QCOMPARE(ok->CmdBackNext[1].Caption, QStringLiteral("Copy"));
        QVERIFY(services.messageBoxes.empty());

        auto wiz = Open(QStringLiteral("FX-P15"));
        for (int i = 0; i < 13; ++i)
            wiz->CmdBackNext_Click(1);
        QCOMPARE(wiz->StepNo, int16_t(13));
        QCOMPARE(wiz->LabInst.Caption, QStringLiteral("Step; 14"));
        wiz->CmdBackNext_Click(1);
        QCOMPARE(services.messageBoxes.size(), size_t(1));
        QVERIFY(services.messageBoxes[0].prompt.contains(QStringLiteral("record 25")));
        QVERIFY(services.messageBoxes[0].prompt.contains(QStringLiteral("page 15")));
        QCOMPARE(wiz->StepNo, int16_t(13));
        QCOMPARE(wiz->LstOpt.ListCount(), 1);  // page 13 shown again
    }

    void recordsStartWithZ() {
        // Every FX-Z record is a directive. The wizard reports that there are no step details,
        // leaves the description blank and disables Back, Next and the code button.
        auto wiz = Open(QStringLiteral("FX-Z"));
        QCOMPARE(wiz->LabInst.Caption, QStringLiteral("There are no step details."));
        QVERIFY(wiz->Description.Caption.isEmpty());
        QVERIFY(!wiz->CmdBackNext[0].Enabled);
        QVERIFY(!wiz->CmdBackNext[1].Enabled);
        QVERIFY(!wiz->CmdEnterCode.Enabled);
    }

    // A part without records, an unknown part and a quoted part number all end in the same status
    // line, with no message box.
    void noWizardRecords_data() {
        QTest::addColumn<QString>("part");
        QTest::newRow("a part without records") << "FX-NONE";
        QTest::newRow("an unknown part") << "NOPE";
        QTest::newRow("quotes in the part number") << "FX' OR ''='";
    }
    void noWizardRecords() {
        QFETCH(QString, part);
        auto wiz = Open(part);
        QCOMPARE(wiz->LabInst.Caption,
                 QStringLiteral("There are no ordering details for this product"));
        QVERIFY(wiz->Description.Caption.isEmpty());
        QVERIFY(services.messageBoxes.empty());
    }

    // A null option text goes to the page builder's error handler; Skip leaves the page as far
    // as it was built and the wizard usable.
    void nullOptionText() {
        // N-1 has a null SWDesc, so building page 0 reaches the error dialog of
        // StepThroughTheData. The handler checks its caption, then picks entry 1 and confirms. The
        // page is left empty and Cancel still works.
        services.defaultModal = [](ui::Form& form) {
            auto& sel = dynamic_cast<dialogs::dlgSelOpt&>(form);
            QCOMPARE(sel.Caption, QStringLiteral("StepThroughTheData Err:  94"));
            sel.Choose(1);
            sel.OK_Click();
        };
        auto wiz = Open(QStringLiteral("FX-NULL"));
        QCOMPARE(services.modalShown, std::vector<QString>{QStringLiteral("dlgSelOpt")});
        QCOMPARE(wiz->LstOpt.ListCount(), 0);
        wiz->CmdCancel_Click();
        QCOMPARE(wiz->CmdCancel.Caption, QStringLiteral("Canceled"));
    }

    // Records that run out inside page 0 compose at once; without a layout record the
    // composition fails and, on page 0, the wizard closes.
    void runOutWithoutLayout() {
        // Built by hand without ResetWizard, and shown before activation, so that the wizard
        // closing at the end shows in Visible(). FX-BAD's only record is a type-in whose SWDesc,
        // "many", is not a number, giving one message about type-ins. The missing SuffixWidth
        // record then fails the composition.
        auto wiz = std::make_unique<PartWiz>();
        wiz->Part.Caption = QStringLiteral("FX-BAD");
        wiz->Show();
        wiz->Form_Activate();
        QCOMPARE(services.messageBoxes.size(), size_t(1));
        QCOMPARE(services.messageBoxes[0].title, QStringLiteral("ZELT Order Wizard"));
        QVERIFY(services.messageBoxes[0].prompt.startsWith(
            QStringLiteral("Wizard types '??T' are for type in boxes")));
        QVERIFY(services.messageBoxes[0].prompt.endsWith(
            QStringLiteral("\r\nDescription = the maximum number that is allowed\r\n"
                           "The entry must be numeric.")));
        QCOMPARE(wiz->LabInst.Caption,
                 QStringLiteral("Error in Wizard Data: MUST contain a \"SuffixWidth\" record."));
        QVERIFY(!wiz->Visible());
        QVERIFY(!wiz->LstResults.Visible);
    }

    void ruleThatDoesNotParse() {
        // The RefuseIf group "Zq" has no row number, so a message names its switch, 1. Composition
        // still goes on: P-1 writes 1 with no separator, giving FX-RULE1.
        auto wiz = Open(QStringLiteral("FX-RULE"));
        wiz->CmdBackNext_Click(1);
        QCOMPARE(services.messageBoxes.size(), size_t(1));
        QCOMPARE(services.messageBoxes[0].prompt,
                 QStringLiteral("Error in Directive Parameters. Switch: 1"));
        QCOMPARE(wiz->CmdBackNext[1].Caption, QStringLiteral("Copy"));
        QCOMPARE(wiz->LstResults.Items.at(1), QStringLiteral("Part Number: FX-RULE1"));
    }

    void hoverHelp() {
        auto wiz = Open(QStringLiteral("FX-GRP"));
        // The back colour changes on the first hover and stays the same on the next. Chk_Help on a
        // hidden box leaves the help text alone.
        const uint32_t before = wiz->Helper.BackColor;
        wiz->LstOpt_Help();
        QCOMPARE(wiz->Helper.Caption, QStringLiteral("Alpha help"));
        const uint32_t first = wiz->Helper.BackColor;
        QVERIFY(first != before);
        wiz->LstOpt_Help();
        QCOMPARE(wiz->Helper.BackColor, first);
        wiz->Chk_Help(0);  // hidden: nothing
        QCOMPARE(wiz->Helper.Caption, QStringLiteral("Alpha help"));
        wiz->CmdEnterCode_MouseMove();
        QCOMPARE(wiz->Helper.Caption,
                 QStringLiteral(
                     "The order wizard will attempt to decipher a entered order code suffix."));
    }

    // TreeRun shows the wizard modally, so each queued handler receives the PartWiz itself. Cancel
    // makes it return false and leaves details untouched.
    void treeRun() {
        // Cancel on the first page.
        services.modalHandlers.push_back([](ui::Form& form) {
            auto& wiz = dynamic_cast<PartWiz&>(form);
            QCOMPARE(wiz.LabInst.Caption, QStringLiteral("Step; 1"));
            wiz.CmdCancel_Click();
        });
        QString details = QStringLiteral("kept");
        QVERIFY(!PartWiz::TreeRun(QStringLiteral("FX-TYPE"), details));
        QCOMPARE(details, QStringLiteral("kept"));

        // Through to Copy and Close.
        services.modalHandlers.push_back([](ui::Form& form) {
            auto& wiz = dynamic_cast<PartWiz&>(form);
            QVERIFY(wiz.Notes[0].isEmpty());
            // The four Nexts go to page 1, compose, Copy and Close. On the defaults this gives
            // FX-TYPE5030, and details receives the lines, each ended with CRLF.
            wiz.CmdBackNext_Click(1);
            wiz.CmdBackNext_Click(1);
            wiz.CmdBackNext_Click(1);
            wiz.CmdBackNext_Click(1);
        });
        QVERIFY(PartWiz::TreeRun(QStringLiteral("FX-TYPE"), details));
        QCOMPARE(details, QStringLiteral("Type-in fixture\r\nPart Number: FX-TYPE5030\r\n"
                                         "Input 01 Five\r\nCount\t 3\r\nPrice: $52.00\r\n"));
    }

    // Lower case is accepted; EnteredSuffix holds the entry upper-cased.
    void decipherIdentical_data() {
        QTest::addColumn<QString>("part");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("code");
        QTest::newRow("digits") << "FX-TYPE"
                                << "5400"
                                << "FX-TYPE5400";
        QTest::newRow("lower case") << "FX-TYPE"
                                    << "c077"
                                    << "FX-TYPEC077";
    }
    // The dialog states the suffix length, 4, from FX-TYPE's SuffixWidth record. FX-TYPE's records
    // all have Menu 0, and the replay runs straight to Copy. With a code the wizard reproduces,
    // ReadHardWay stays false and no comparison box appears.
    void decipherIdentical() {
        QFETCH(QString, part);
        QFETCH(QString, typed);
        QFETCH(QString, code);
        auto wiz = Open(part);
        services.modalHandlers.push_back([typed](ui::Form& form) {
            auto& ed = dynamic_cast<dialogs::dlgEd&>(form);
            QCOMPARE(ed.Caption, QStringLiteral("Reverse Order Code Wizard"));
            QCOMPARE(ed.Message.Text, QStringLiteral("\r\nEnter the required suffix order code.\r\n"
                                                     "\r\nFX-TYPE has  4 digits in the suffix."));
            QCOMPARE(ed.GenLab[0].Caption, QStringLiteral("FX-TYPE"));
            ed.GenImp[0].Text = typed;
            ed.OK_Click();
        });
        wiz->CmdEnterCode_Click();
        QCOMPARE(wiz->CmdBackNext[1].Caption, QStringLiteral("Copy"));
        QCOMPARE(wiz->LstResults.Items.at(1), QStringLiteral("Part Number: ") + code);
        QCOMPARE(wiz->EnteredSuffix, typed.toUpper());
        QVERIFY(!wiz->ReadHardWay);
        QVERIFY(wiz->CmdEnterCode.Enabled);
        QVERIFY(services.messageBoxes.empty());
    }

    // The grouping page pauses the replay on "Continue"; a superseded option gives the
    // comparison message with its notes, which also end the result.
    void decipherPauseAndNotes() {
        // 227100 reads Beta (2), High (2) and a 7 at position 3, which only record 900 carries;
        // the rebuilt code takes Current's 1 there, giving FX-GRP-221100. The replay pauses on
        // page 0 with Beta selected and the code button disabled until Continue. The box, which
        // has no title, compares the two codes and names the superseded option, and the same note
        // lines end the result.
        auto wiz = Open(QStringLiteral("FX-GRP"));
        services.modalHandlers.push_back([](ui::Form& form) {
            auto& ed = dynamic_cast<dialogs::dlgEd&>(form);
            ed.GenImp[0].Text = QStringLiteral("227100");
            ed.OK_Click();
        });
        wiz->CmdEnterCode_Click();
        QCOMPARE(wiz->CmdBackNext[1].Caption, QStringLiteral("Continue"));
        QVERIFY(wiz->DecipherPaused);
        QVERIFY(!wiz->CmdEnterCode.Enabled);
        QCOMPARE(wiz->LstOpt.ListIndex, 1);  // Beta pre-selected from the code
        QCOMPARE(wiz->HardWayCode, QStringLiteral("FX-GRP-221100"));
        wiz->CmdBackNext_Click(1);
        QCOMPARE(wiz->CmdBackNext[1].Caption, QStringLiteral("Copy"));
        QVERIFY(!wiz->DecipherPaused);
        QCOMPARE(wiz->OrderSuffix, QStringLiteral("221100"));
        QCOMPARE(services.messageBoxes.size(), size_t(1));
        QCOMPARE(services.messageBoxes[0].title, QString());
        QCOMPARE(services.messageBoxes[0].prompt,
                 QStringLiteral("Code Entered:FX-GRP-227100\r\nWizard Result:FX-GRP-221100\r\n"
                                "The codes are not the same.\r\n\r\n"
                                "!! Part:  FX-GRP-227100 has superseded options !!\r\n"
                                "Output  Current\r\n"));
        const QStringList lines = wiz->LstResults.Items;
        QCOMPARE(lines.mid(lines.size() - 5),
                 QStringList({QStringLiteral("-"), QStringLiteral("NOTE:"),
                              QStringLiteral("!! Part:  FX-GRP-227100 has superseded options !!"),
                              QStringLiteral("Output  Current"), QString()}));
    }

    // A result rebuilt through deciphering (a quote line edited) offers the calibration
    // details of its saved lines, all of an option's or none, not the catalogue's defaults.
    void savedDetailsOffered_data() {
        // Saved lines are matched by the option's line and each detail's label. Custom's three
        // details are offered as saved; with nothing saved, or with one label renamed (Top for
        // High), all three fall back to 0, 100 and C. Spares gets 3 and T1 from its saved quantity
        // line and tag.
        QTest::addColumn<QString>("code");
        QTest::addColumn<QStringList>("saved");
        QTest::addColumn<QStringList>("offered");
        const QStringList custom{"Type 01 Beta", "Range 02 Custom", "  Low -5",
                                 "  High 250",   "  Units F",       "Output Current"};
        QTest::newRow("range details") << "291100" << custom << QStringList{"-5", "250", "F"};
        QTest::newRow("nothing saved") << "291100" << QStringList() << QStringList{"0", "100", "C"};
        QStringList renamed = custom;
        renamed[3] = QStringLiteral("  Top 250");
        QTest::newRow("a label that no longer matches")
            << "291100" << renamed << QStringList{"0", "100", "C"};
        QTest::newRow("quantity and tag")
            << "111101"
            << QStringList{"Options Spares ( 3 x $12.50 = $37.50)", "  Tag T1", "Price: $137.50"}
            << QStringList{"3", "T1"};
    }
    void savedDetailsOffered() {
        QFETCH(QString, code);
        QFETCH(QStringList, saved);
        QFETCH(QStringList, offered);
        auto wiz = Open(QStringLiteral("FX-GRP"));
        wiz->SavedResult = saved;
        // Used in order: first the code dialog, then the details dialog, whose field texts are
        // recorded.
        services.modalHandlers.push_back([code](ui::Form& form) {
            auto& ed = dynamic_cast<dialogs::dlgEd&>(form);
            ed.GenImp[0].Text = code;
            ed.OK_Click();
        });
        QStringList shown;
        services.modalHandlers.push_back([&shown](ui::Form& form) {
            auto& ed = dynamic_cast<dialogs::dlgEd&>(form);
            for (const auto& field : ed.GenImp)
                shown << field.Text;
            ed.OK_Click();
        });
        wiz->CmdEnterCode_Click();
        wiz->CmdBackNext_Click(1);  // Continue from the grouping page
        QCOMPARE(wiz->CmdBackNext[1].Caption, QStringLiteral("Copy"));
        QCOMPARE(shown.mid(0, offered.size()), offered);
        // No answer changed during the replay, so the suffix is the code entered.
        QCOMPARE(wiz->OrderSuffix, code);
    }

    // The window's deciphering: the comparison box ends with the first wrong position; a code
    // that deciphers cleanly is said on the status line. Without the window neither changes.
    void decipherSaysWhere_data() {
        // Position 1 of FX-TYPE takes 5 (Five) or C (Twelve), so 7 matches neither. With
        // ExplainDecipher the box adds the first wrong position and the characters that would fit,
        // and a clean code gets a sentence on the status line.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("window");
        QTest::addColumn<QString>("added");   // after the comparison's text
        QTest::addColumn<QString>("status");  // the status line after the replay
        QTest::newRow("wrong, window")
            << "7400" << true
            << "\r\n\r\nPosition 1 (\"7\" entered, Input 01): no option has these characters; "
               "may be 5 = Five, C = Twelve."
            << "Complete !!";
        QTest::newRow("wrong, headless") << "7400" << false << ""
                                         << "Complete !!";
        QTest::newRow("clean, window")
            << "5400" << true << ""
            << "Complete !!  The code entered deciphers cleanly: the wizard's result is the "
               "same code.";
        QTest::newRow("clean, headless") << "5400" << false << ""
                                         << "Complete !!";
    }
    void decipherSaysWhere() {
        QFETCH(QString, typed);
        QFETCH(bool, window);
        QFETCH(QString, added);
        QFETCH(QString, status);
        auto wiz = Open(QStringLiteral("FX-TYPE"));
        wiz->ExplainDecipher = window;
        services.modalHandlers.push_back([typed](ui::Form& form) {
            auto& ed = dynamic_cast<dialogs::dlgEd&>(form);
            ed.GenImp[0].Text = typed;
            ed.OK_Click();
        });
        wiz->CmdEnterCode_Click();
        QCOMPARE(wiz->LabInst.Caption, status);
        if (typed == QLatin1String("5400")) {
            QVERIFY(services.messageBoxes.empty());
            return;
        }
        // The comparison callers read keeps its text; only the box says more.
        QCOMPARE(services.messageBoxes.size(), size_t(1));
        // Comparison->text ends with "incomplete." whether the window is set or not; only the box
        // adds the position.
        QVERIFY(wiz->Comparison.has_value());
        QVERIFY(wiz->Comparison->text.endsWith(QLatin1String("incomplete.")));
        QCOMPARE(services.messageBoxes[0].prompt, wiz->Comparison->text + added);
    }

    void decodeWithSuffixLengthNought() {
        // A suffix length of 0 asks the code dialog for no limit: the code is deciphered, not
        // refused, and compared with the bare part number the wizard rebuilds.
        const wizard::DecodeOutcome outcome =
            wizard::RunDecode(QStringLiteral("FX-W0"), QStringLiteral("1"), {});
        // FX-W0's SuffixWidth record has Switch 0. The suffix "1" is still deciphered, and the
        // rebuilt code is the part and separator alone, so the two differ.
        QVERIFY(!outcome.same);
        QVERIFY(outcome.message.has_value());
        QVERIFY2(outcome.message->startsWith(QStringLiteral("Code Entered:FX-W0-1\r\n"
                                                            "Wizard Result:FX-W0-\r\n")),
                 qPrintable(*outcome.message));
    }

    // Cancel in the code dialog changes nothing: page 0, Next, and the code button still enabled.
    void decipherWithoutSuffix() {
        auto wiz = Open(QStringLiteral("FX-TYPE"));
        services.modalHandlers.push_back(
            [](ui::Form& form) { dynamic_cast<dialogs::dlgEd&>(form).CmdCancel_Click(); });
        wiz->CmdEnterCode_Click();
        QVERIFY(wiz->CmdEnterCode.Enabled);
        QCOMPARE(wiz->StepNo, int16_t(0));
        QCOMPARE(wiz->CmdBackNext[1].Caption, QStringLiteral("Next >"));
    }
};

// QTEST_GUILESS_MAIN runs under a QCoreApplication. Dialogs here are answered by the scripted
// services, not shown on screen.
QTEST_GUILESS_MAIN(tst_PartWiz)
#include "tst_partwiz.moc"
