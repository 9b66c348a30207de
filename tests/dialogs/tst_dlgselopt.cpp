/*
 * Tests dlgSelOpt::Run with scripted services. A handler pushed before each call gets the dialog
 * as a ui::Form. It checks which option is preselected and the layout, may choose an option, and
 * leaves by OK, Cancel or the title bar. Run returns the chosen index, or -1 for Cancel.
 * firstActivationOnly calls Form_Activate on a bare dialog to check that the default is applied on
 * the first activation only.
 */
#include "dialogs/dlgSelOpt.h"

#include "common/ScriptedToolkit.h"

#include <QTest>

#include <optional>

using dialogs::dlgSelOpt;

namespace {

dlgSelOpt& AsDlg(ui::Form& form) {
    return dynamic_cast<dlgSelOpt&>(form);
}

const QStringList kRetrySkip{QStringLiteral("Retry ?"), QStringLiteral("Skip Change  ?")};

}  // namespace

class tst_DlgSelOpt final : public QObject {
    Q_OBJECT

    std::optional<ScriptedToolkit> toolkit;  // fresh for each test
    ui::ScriptedServices* services = nullptr;

private slots:
    void init() { services = &toolkit.emplace().services(); }
    void cleanup() {
        toolkit.reset();
        services = nullptr;
    }

    void answers_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("defaultIndex");
        QTest::addColumn<int>("choose");  // -1 none
        QTest::addColumn<int>("exit");    // 0 OK, 1 Cancel, 2 title bar
        QTest::addColumn<int>("result");
        QTest::newRow("default 0 preselected, OK") << "Error" << 0 << -1 << 0 << 0;
        // A default past the last option checks no option, and OK without a choice returns the
        // default itself, 32.
        QTest::newRow("default 32, OK without a choice") << "Error" << 32 << -1 << 0 << 32;
        QTest::newRow("default 32, second chosen") << "Error" << 32 << 1 << 0 << 1;
        QTest::newRow("default 0, second chosen") << "Error" << 0 << 1 << 0 << 1;
        QTest::newRow("Cancel whatever is selected") << "Error" << 0 << 1 << 1 << -1;
        QTest::newRow("title bar is Cancel") << "Error" << 0 << -1 << 2 << -1;
        QTest::newRow("empty message reads as Cancel") << "" << 0 << -1 << 0 << -1;
    }
    void answers() {
        QFETCH(QString, message);
        QFETCH(int, defaultIndex);
        QFETCH(int, choose);
        QFETCH(int, exit);
        QFETCH(int, result);
        services->modalHandlers.push_back([=](ui::Form& form) {
            dlgSelOpt& dlg = AsDlg(form);
            // The first option starts checked only when the default is 0; the second starts
            // unchecked in every row.
            QCOMPARE(dlg.OneOfTheFollowing[0].Value, defaultIndex == 0);
            QVERIFY(!dlg.OneOfTheFollowing[1].Value);
            if (choose >= 0)
                dlg.Choose(choose);
            if (exit == 0)
                dlg.OK_Click();
            if (exit == 1)
                dlg.CmdCancel_Click();
            if (exit == 2)
                dlg.CloseFromTitleBar();
        });
        // The result is cast to int so that it compares with the row's int column.
        QCOMPARE(int(dlgSelOpt::Run(message, int16_t(defaultIndex), kRetrySkip,
                                    QStringLiteral("StepThroughTheData Err: 3021"))),
                 result);
    }

    void layoutOfFiveOptions() {
        services->modalHandlers.push_back([](ui::Form& form) {
            dlgSelOpt& dlg = AsDlg(form);
            QCOMPARE(dlg.Caption, QStringLiteral("Select Alternate Codes"));
            QCOMPARE(dlg.TxtMsg.Text, QStringLiteral("Message"));
            QCOMPARE(dlg.OneOfTheFollowing.size(), std::size_t(5));
            // Options stand 331.5 twips apart, so the fifth is 4 * 331.5 = 1326 below the first.
            // The form ends 510 below the fifth option's top, before the frame is added.
            QCOMPARE(dlg.OptionGeom[1].Top - dlg.OptionGeom[0].Top, 331.5);
            QCOMPARE(dlg.OptionGeom[4].Top - dlg.OptionGeom[0].Top, 1326.0);
            QCOMPARE(dlg.OuterHeight - dlg.FrameAllowance - dlg.OptionGeom[4].Top, 510.0);
            QCOMPARE(dlg.OneOfTheFollowing[4].Caption, QStringLiteral("e"));
            // LastIndex is the highest option index: five options give 4.
            QCOMPARE(int(dlg.LastIndex), 4);
            dlg.Choose(3);
            dlg.Choose(4);  // a later choice in the group wins
            dlg.OK_Click();
        });
        QCOMPARE(int(dlgSelOpt::Run(QStringLiteral("Message"), 0,
                                    {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                                     QStringLiteral("d"), QStringLiteral("e")},
                                    QStringLiteral("Select Alternate Codes"))),
                 4);
    }

    void firstActivationOnly() {
        dlgSelOpt dlg;
        dlg.OneOfTheFollowing.resize(2);
        dlg.LastIndex = 1;
        dlg.DefaultIndex = 1;
        dlg.FirstActivation = true;
        // With FirstActivation set, activation applies DefaultIndex and checks option 1.
        dlg.Form_Activate();
        QVERIFY(dlg.OneOfTheFollowing[1].Value);
        dlg.Choose(0);
        dlg.Form_Activate();  // a later activation leaves the user's choice alone
        QVERIFY(dlg.OneOfTheFollowing[0].Value);
        QVERIFY(!dlg.OneOfTheFollowing[1].Value);
    }

    void unansweredDialogIsCancel() {
        // With no script the dialog is closed as from the title bar.
        QCOMPARE(int(dlgSelOpt::Run(QStringLiteral("M"), 0, kRetrySkip, QStringLiteral("C"))), -1);
        // modalShown shows that the dialog was still shown once, even with no handler to answer
        // it.
        QCOMPARE(services->modalShown, std::vector<QString>{QStringLiteral("dlgSelOpt")});
    }
};

// QTEST_GUILESS_MAIN makes a QCoreApplication, which is enough here because the scripted services
// create no widgets.
QTEST_GUILESS_MAIN(tst_DlgSelOpt)
#include "tst_dlgselopt.moc"

#include "common/ScriptedToolkit.h"
