/*
 * Exercises services that run without windows: message boxes take their answers from a queue and
 * then from a default chosen by style, and beeps, clipboard text, the pointer, event pumping and
 * modal shows are recorded for checking. ShowModal hands the form to the queued modal handlers in
 * order and then to defaultModal, and when neither hides the form it closes it through
 * CloseFromTitleBar, then hides it regardless. The file also checks Form's change listeners and
 * how their subscriptions end. Each test builds its own services, so nothing is shared between
 * tests.
 */
#include "ui/Controls.h"
#include "ui/Form.h"
#include "ui/ScriptedServices.h"

#include <QTest>

#include <vector>

namespace {

// CloseFromTitleBar hides the form unless refuseClose is set; Activate records Visible() at each
// call, so a test can see that activation comes while the form is on show.
class TestForm final : public ui::Form {
public:
    QString FormName() const override { return QStringLiteral("TestForm"); }
    void CloseFromTitleBar() override {
        ++titleBarCloses;
        if (!refuseClose)
            Hide();
    }
    void Activate() override { activations.push_back(Visible()); }
    int titleBarCloses = 0;
    bool refuseClose = false;
    std::vector<bool> activations;  // whether the form was on show, per activation
};

}  // namespace

class tst_ScriptedServices final : public QObject {
    Q_OBJECT

private slots:
    void defaultAnswers_data() {
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("answer");
        // With no queued answers, the answer follows from the style: 0, 16, 48 and 1 give vbOK, 36
        // gives vbYes and 21 gives vbCancel.
        QTest::newRow("OK only") << 0 << ui::vbOK;
        QTest::newRow("exclamation") << 48 << ui::vbOK;
        QTest::newRow("critical") << 16 << ui::vbOK;
        QTest::newRow("yes/no question") << 36 << ui::vbYes;
        QTest::newRow("retry/cancel critical") << 21 << ui::vbCancel;
        QTest::newRow("OK/cancel") << 1 << ui::vbOK;
    }
    void defaultAnswers() {
        QFETCH(int, buttons);
        QFETCH(int, answer);
        ui::ScriptedServices services;
        // Each call is logged in messageBoxes with its style and the answer it returned.
        QCOMPARE(services.MsgBox(QStringLiteral("Question"), buttons, QStringLiteral("T")), answer);
        QCOMPARE(services.messageBoxes.size(), std::size_t(1));
        QCOMPARE(services.messageBoxes[0].answer, answer);
        QCOMPARE(services.messageBoxes[0].buttons, buttons);
    }

    void queuedAnswersInOrder() {
        ui::ScriptedServices services;
        // Answers are used front to back; once the queue is empty, the default for the style
        // applies.
        services.msgBoxAnswers = {ui::vbNo, ui::vbYes};
        std::vector<QString> printed;
        // The hook sees every call, including one answered by default.
        services.onMessageBox = [&](const ui::ScriptedServices::MessageBoxCall& call) {
            printed.push_back(call.prompt);
        };
        QCOMPARE(services.MsgBox(QStringLiteral("a"), 36), ui::vbNo);
        QCOMPARE(services.MsgBox(QStringLiteral("b"), 36), ui::vbYes);
        QCOMPARE(services.MsgBox(QStringLiteral("c"), 36), ui::vbYes);  // queue empty: default
        QCOMPARE(printed, (std::vector<QString>{QStringLiteral("a"), QStringLiteral("b"),
                                                QStringLiteral("c")}));
    }

    void recordsOtherCalls() {
        ui::ScriptedServices services;
        services.Beep();
        services.Beep();
        services.ClipboardSetText(QStringLiteral("ZX100-A\r\n"));
        services.SetMousePointer(ui::vbHourglass);
        QCOMPARE(services.beeps, 2);
        QCOMPARE(services.clipboard, QStringLiteral("ZX100-A\r\n"));
        QCOMPARE(services.MousePointer(), ui::vbHourglass);
    }

    void doEventsDoesNotRecurse() {
        ui::ScriptedServices services;
        int calls = 0;
        services.onDoEvents = [&] {
            ++calls;
            // The nested DoEvents is counted but does not run the handler again, so there are two
            // calls counted and one run of the handler.
            services.DoEvents();  // a handler that pumps events itself
        };
        services.DoEvents();
        QCOMPARE(calls, 1);
        QCOMPARE(services.doEvents, 2);
    }

    void modalHandlersThenDefault() {
        ui::ScriptedServices services;
        TestForm form;
        bool visibleInHandler = false;
        // Queued handlers are used one per show; the next show finds none and falls to
        // defaultModal.
        services.modalHandlers.push_back([&](ui::Form& f) {
            visibleInHandler = f.Visible();
            f.Hide();
        });
        services.ShowModal(form);
        QVERIFY(visibleInHandler);
        QCOMPARE(form.titleBarCloses, 0);

        int defaults = 0;
        services.defaultModal = [&](ui::Form& f) {
            ++defaults;
            f.Hide();
        };
        services.ShowModal(form);
        QCOMPARE(defaults, 1);
        // modalShown records the form's name for each show.
        QCOMPARE(services.modalShown,
                 (std::vector<QString>{QStringLiteral("TestForm"), QStringLiteral("TestForm")}));
        // Each modal show activates the form once, after showing it.
        QCOMPARE(form.activations, (std::vector<bool>{true, true}));
    }

    // Every listener hears every change, in the order added, until its subscription ends; one
    // that ends another's subscription during a change stops it hearing that change.
    void changeListeners() {
        TestForm form;
        std::vector<int> heard;
        // Listeners are called in the order they were added. Here third is added before second and
        // resets it during the call, so second never runs and 2 is never heard.
        auto first = form.OnChange([&] { heard.push_back(1); });
        ui::Form::Subscription second;
        auto third = form.OnChange([&] {
            heard.push_back(3);
            second.Reset();
        });
        second = form.OnChange([&] { heard.push_back(2); });
        form.Show();
        QCOMPARE(heard, (std::vector<int>{1, 3}));
        heard.clear();
        {
            // The scoped subscription ends with this block, so it hears the Hide but not the Show
            // that follows.
            auto scoped = form.OnChange([&] { heard.push_back(4); });
            form.Hide();
        }
        form.Show();
        // The Hide gives 1, 3, 4 and the following Show gives 1, 3.
        QCOMPARE(heard, (std::vector<int>{1, 3, 4, 1, 3}));
        // A subscription that outlives its form does nothing when it ends.
        ui::Form::Subscription outliving;
        {
            TestForm gone;
            outliving = gone.OnChange([&] { heard.push_back(5); });
        }
        // Ending a subscription after its form has been destroyed must not touch the destroyed
        // form.
        outliving.Reset();
    }

    void modalAlwaysReturns() {
        ui::ScriptedServices services;
        TestForm form;
        // No script: closed from the title bar.
        services.ShowModal(form);
        QCOMPARE(form.titleBarCloses, 1);
        QVERIFY(!form.Visible());
        // A handler that leaves the form open: closed for it.
        services.modalHandlers.push_back([](ui::Form&) {});
        services.ShowModal(form);
        QCOMPARE(form.titleBarCloses, 2);
        // A form that refuses to close is hidden all the same, so the caller goes on.
        form.refuseClose = true;
        // CloseFromTitleBar now leaves the form visible, yet ShowModal still returns with the form
        // hidden.
        services.ShowModal(form);
        QVERIFY(!form.Visible());
    }
};

// No windows are built here, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(tst_ScriptedServices)
#include "tst_scriptedservices.moc"
