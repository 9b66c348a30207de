// What a user types into the wizard never ends the program: a number beyond every range in the
// type-in box overflows (error 6) through the wizard's own error handling. (The same for a
// quantity: fuzz/regressions/wizard/quantity-beyond-any-number.)
#include "TestCatalogue.h"
#include "common/ScriptedToolkit.h"

#include "startup/modsqg.h"
#include "wizard/PartWiz.h"

#include <QtTest>

namespace {

const char* const kProduct = R"(
INSERT INTO ObParts (Item, ItemBase, Description, P_Sell, Sq) VALUES ('P1', 'P', 'Typed', 10, -1);
INSERT INTO obPartsOptions (SWCode, Typ, SWHeading, SWDesc, AddPrice, Hed1, Cal1) VALUES
    ('SuffixWidth', 'ZZZ', 'Order code', 'Width', 0, NULL, NULL),
    ('TI', 'NNT', 'Count', '20', 0, NULL, NULL),
    ('Q1', 'LQ', 'Spares', 'Spare module', 12.5, 'Quantity', '1');
INSERT INTO ObPartsExtention (Item, SWRec, Menu, Switch, SwitchDigits, SWValue, SWCode, Grp) VALUES
    ('P1', 1, 0, 3, 1, 0, 'SuffixWidth', 'Z'),
    ('P1', 10, 0, 1, 2, 5, 'TI', '01'),
    ('P1', 20, 0, 3, 1, 1, 'Q1', '02');
)";

}  // namespace

class tst_TypedInput final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { OpenTestCatalogue(MakeCatalogueFolder(QString::fromUtf8(kProduct))); }

    void hugeTypeIn() {
        wizard::PartWiz wiz;
        wiz.ResetWizard();
        wiz.Part.Caption = QStringLiteral("P1");
        wiz.Form_Activate();
        QVERIFY(wiz.FrmTypeIn.Visible);
        wiz.TypeIn_Set(QStringLiteral("1e999"));
        QCOMPARE(wiz.LabInst.Caption, QStringLiteral("Should be numeric"));
        const size_t boxes = services_.messageBoxes.size();
        wiz.CmdBackNext_Click(1);  // the navigation's trap shows the overflow (Cancel)
        QVERIFY(services_.messageBoxes.size() > boxes);
        QCOMPARE(services_.messageBoxes.back().prompt, QStringLiteral("Overflow"));
    }

private:
    ScriptedToolkit toolkit_;  // the scripted services of every test
    ui::ScriptedServices& services_ = toolkit_.services();
};

QTEST_GUILESS_MAIN(tst_TypedInput)
#include "tst_typedinput.moc"
