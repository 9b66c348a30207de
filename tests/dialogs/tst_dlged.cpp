/*
 * Tests dlgEd's FldOne and FldsEdit without a screen. Each test gets fresh scripted services and
 * pushes a handler that receives the dialog as a ui::Form when it is shown modally. The handler
 * checks captions, geometry in twips and edit limits, then leaves by OK, Cancel or the title bar.
 * The test then checks the value returned and the texts handed back. gotFocusSelectsAll calls a
 * focus handler on a dlgEd it makes itself, without any modal run.
 */
#include "dialogs/dlgEd.h"

#include "common/ScriptedToolkit.h"

#include <QTest>

#include <optional>

using dialogs::dlgEd;

namespace {

// A dynamic_cast to a reference throws std::bad_cast when the form is not a dlgEd, so a wrong
// dialog fails the test.
dlgEd& AsDlgEd(ui::Form& form) {
    return dynamic_cast<dlgEd&>(form);
}

}  // namespace

class tst_DlgEd final : public QObject {
    Q_OBJECT

    std::optional<ScriptedToolkit> toolkit;  // fresh for each test
    ui::ScriptedServices* services = nullptr;

private slots:
    // The optional is emplaced anew for each test and reset in cleanup, so handlers and recorded
    // forms never carry over. `services` points into it and is cleared with it.
    void init() { services = &toolkit.emplace().services(); }
    void cleanup() {
        toolkit.reset();
        services = nullptr;
    }

    void fldOneLayout_data() {
        QTest::addColumn<int>("fldLen");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("maxLength");
        // Width is (length + 1) * 120 twips: 8 gives 1080, 0 gives 120, 64 gives 7800. At 65 the
        // width would be 7920, so it is capped at 7905, while MaxLength stays at the field length.
        QTest::newRow("eight characters") << 8 << 1080 << 8;
        QTest::newRow("nothing typed: one character wide, no limit") << 0 << 120 << 0;
        QTest::newRow("just below the cap") << 64 << 7800 << 64;
        QTest::newRow("capped at the Cancel button's right edge") << 65 << 7905 << 65;
        QTest::newRow("long field capped") << 100 << 7905 << 100;
    }
    void fldOneLayout() {
        QFETCH(int, fldLen);
        QFETCH(int, width);
        QFETCH(int, maxLength);
        bool seen = false;
        // The handler records that it ran, so the test fails if no dialog reached it.
        services->modalHandlers.push_back([&](ui::Form& form) {
            dlgEd& dlg = AsDlgEd(form);
            seen = true;
            QCOMPARE(dlg.Caption, QStringLiteral("Reverse Order Code Wizard"));
            QCOMPARE(dlg.GenImpGeom[0].Width, width);
            QCOMPARE(dlg.GenImp[0].MaxLength, maxLength);
            QCOMPARE(dlg.GenImpGeom[0].Left, 120);
            QVERIFY(dlg.GenImpGeom[0].Left + dlg.GenImpGeom[0].Width <=
                    dlg.CmdCancelGeom.Left + dlg.CmdCancelGeom.Width);
            // One row gap (35) below the label's bottom (1565 + 570), plus the frame.
            QCOMPARE(dlg.OuterHeight - dlg.FrameAllowance, 1565 + 570 + 35);
            QVERIFY(!dlg.TxtMultiline.Visible);
            QVERIFY(!dlg.TxtMultiline.Enabled);
            // OK closes the dialog and makes FldOne return true with the box's text.
            dlg.OK_Click();
        });
        QString text = QStringLiteral("ABC");
        QVERIFY(dlgEd::FldOne(QStringLiteral("Enter the suffix"), text, QStringLiteral("Suffix"),
                              int16_t(fldLen), QStringLiteral("Reverse Order Code Wizard"),
                              QString()));
        QVERIFY(seen);
    }

    void fldOneAnswers() {
        // OK hands back the typed text; the initial text arrives selected so typing replaces it.
        services->modalHandlers.push_back([](ui::Form& form) {
            dlgEd& dlg = AsDlgEd(form);
            QCOMPARE(dlg.Message.Text, QStringLiteral("Prompt"));
            QCOMPARE(dlg.GenLab[0].Caption, QStringLiteral("Field"));
            QCOMPARE(dlg.FocusIndex, 0);
            QCOMPARE(dlg.GenImp[0].SelStart, 0);
            // A SelLength of 4 is the length of "init", the whole initial text.
            QCOMPARE(dlg.GenImp[0].SelLength, 4);
            QCOMPARE(dlg.PasswordChar, QStringLiteral("*"));
            dlg.GenImp[0].Text = QStringLiteral("typed");
            dlg.OK_Click();
        });
        QString text = QStringLiteral("init");
        QVERIFY(dlgEd::FldOne(QStringLiteral("Prompt"), text, QStringLiteral("Field"), 10,
                              QStringLiteral("Cap"), QStringLiteral("*")));
        QCOMPARE(text, QStringLiteral("typed"));
        // modalShown lists each form shown modally by name; here exactly one dlgEd was shown.
        QCOMPARE(services->modalShown, std::vector<QString>{QStringLiteral("dlgEd")});
    }

    void cancelLeavesTextsAlone_data() {
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<int>("exit");  // 0 OK, 1 Cancel, 2 title bar
        QTest::newRow("Cancel") << "Prompt" << 1;
        QTest::newRow("closed from the title bar") << "Prompt" << 2;
        QTest::newRow("empty prompt makes OK read as Cancel") << "" << 0;
    }
    void cancelLeavesTextsAlone() {
        QFETCH(QString, prompt);
        QFETCH(int, exit);
        // The same answer is pushed once before each of the two calls. It overwrites every box, so
        // a kept text shows that nothing was copied back.
        const auto answer = [exit](ui::Form& form) {
            dlgEd& dlg = AsDlgEd(form);
            for (auto& box : dlg.GenImp)
                box.Text = QStringLiteral("changed");
            if (exit == 0)
                dlg.OK_Click();
            if (exit == 1)
                dlg.CmdCancel_Click();
            if (exit == 2)
                dlg.CloseFromTitleBar();
        };
        services->modalHandlers.push_back(answer);
        QString text = QStringLiteral("kept");
        // A false return and an unchanged "kept" hold for every row, including OK with an empty
        // prompt.
        QVERIFY(
            !dlgEd::FldOne(prompt, text, QStringLiteral("F"), 5, QStringLiteral("C"), QString()));
        QCOMPARE(text, QStringLiteral("kept"));

        services->modalHandlers.push_back(answer);
        QStringList texts{QStringLiteral("a"), QStringLiteral("b")};
        QVERIFY(!dlgEd::FldsEdit(prompt, texts, {QStringLiteral("A"), QStringLiteral("B")},
                                 {30, 30}, QStringLiteral("C"), QString()));
        QCOMPARE(texts, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    }

    void fldsEditLayout() {
        services->modalHandlers.push_back([](ui::Form& form) {
            dlgEd& dlg = AsDlgEd(form);
            QCOMPARE(dlg.GenLab.size(), std::size_t(3));
            QCOMPARE(dlg.GenImp.size(), std::size_t(3));
            // Rows stack at label height plus row gap: 605 twips.
            QCOMPARE(dlg.GenLabGeom[1].Top - dlg.GenLabGeom[0].Top, 605);
            // The third label sits two rows down: 2 * 605 = 1210.
            QCOMPARE(dlg.GenLabGeom[2].Top - dlg.GenLabGeom[0].Top, 1210);
            for (std::size_t i = 0; i < 3; ++i) {
                QCOMPARE(dlg.GenImpGeom[i].Top - dlg.GenLabGeom[i].Top, 220);
                QVERIFY(dlg.GenLab[i].Visible);
                QVERIFY(dlg.GenImp[i].Visible);
            }
            // Each width is (length + 1) * 120: 30 gives 3720 and 5 gives 720, while 80 would give
            // 9720 and is capped at 7905.
            QCOMPARE(dlg.GenImpGeom[0].Width, 31 * 120);
            QCOMPARE(dlg.GenImpGeom[1].Width, 6 * 120);
            QCOMPARE(dlg.GenImp[1].MaxLength, 5);
            QCOMPARE(dlg.GenImpGeom[2].Width, 7905);
            QCOMPARE(dlg.GenLab[2].Caption, QStringLiteral("Range"));
            // Initial texts appear in their rows; the untouched middle one comes back as it was.
            QCOMPARE(dlg.GenImp[1].Text, QStringLiteral("mA"));
            // The dialog ends 35 twips below the third label.
            const auto& last = dlg.GenLabGeom[2];
            QCOMPARE(dlg.OuterHeight - dlg.FrameAllowance - (last.Top + last.Height), 35);
            dlg.GenImp[0].Text = QStringLiteral("Tag 1");
            dlg.GenImp[2].Text = QStringLiteral("0-100");
            dlg.OK_Click();
        });
        QStringList texts{QStringLiteral(""), QStringLiteral("mA"), QStringLiteral("")};
        QVERIFY(dlgEd::FldsEdit(
            QStringLiteral("Details"), texts,
            {QStringLiteral("Tag"), QStringLiteral("Unit"), QStringLiteral("Range")}, {30, 5, 80},
            QStringLiteral("Addition Information Required"), QString()));
        QCOMPARE(texts, (QStringList{QStringLiteral("Tag 1"), QStringLiteral("mA"),
                                     QStringLiteral("0-100")}));
    }

    void fldsEditShortArrays() {
        // Fewer texts and captions than lengths: the missing ones are empty, and OK returns all.
        services->modalHandlers.push_back([](ui::Form& form) {
            dlgEd& dlg = AsDlgEd(form);
            // With one text and one caption for two lengths, the second row gets an empty caption,
            // and its text can still be set and returned.
            QCOMPARE(dlg.GenLab[1].Caption, QString());
            dlg.GenImp[1].Text = QStringLiteral("x");
            dlg.OK_Click();
        });
        QStringList texts{QStringLiteral("a")};
        QVERIFY(dlgEd::FldsEdit(QStringLiteral("P"), texts, {QStringLiteral("A")}, {30, 30},
                                QStringLiteral("C"), QString()));
        QCOMPARE(texts, (QStringList{QStringLiteral("a"), QStringLiteral("x")}));
    }

    void mousePointerRestored() {
        // An hourglass set before the call must read as the default pointer while the dialog is up
        // and come back afterwards.
        services->SetMousePointer(ui::vbHourglass);
        // The handler captures `this` to reach `services` while the dialog is shown.
        services->modalHandlers.push_back([this](ui::Form& form) {
            QCOMPARE(services->MousePointer(), ui::vbDefault);
            AsDlgEd(form).OK_Click();
        });
        QString text;
        dlgEd::FldOne(QStringLiteral("P"), text, QStringLiteral("F"), 5, QStringLiteral("C"),
                      QString());
        QCOMPARE(services->MousePointer(), ui::vbHourglass);
    }

    void gotFocusSelectsAll() {
        // A dlgEd made directly, with no modal run, to call its focus handler.
        dlgEd dlg;
        dlg.GenImp[0].Text = QStringLiteral("12345");
        dlg.GenImp_GotFocus(0);
        QCOMPARE(dlg.GenImp[0].SelStart, 0);
        QCOMPARE(dlg.GenImp[0].SelLength, 5);
        // With an empty text, the focus handler leaves the selection empty.
        dlg.GenImp[0].Text.clear();
        dlg.GenImp[0].SelLength = 0;
        dlg.GenImp_GotFocus(0);
        QCOMPARE(dlg.GenImp[0].SelLength, 0);
    }
};

// QTEST_GUILESS_MAIN makes a QCoreApplication, which is enough here because the scripted services
// create no widgets.
QTEST_GUILESS_MAIN(tst_DlgEd)
#include "tst_dlged.moc"

#include "common/ScriptedToolkit.h"
