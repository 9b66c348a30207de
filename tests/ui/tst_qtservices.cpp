/*
 * Checks the Qt side of the services the windows call: message boxes, clipboard text, the mouse
 * pointer, modal forms, tab stops and twips. MsgBox blocks inside the box's own event loop, so a
 * test first arms AnswerNextBox, whose timer runs in that loop, finds the box, records what it
 * shows and presses a button. ShowModal looks up a dialog factory registered under the form's name
 * and returns once the form is hidden, either by the dialog's own button or through the form's
 * CloseFromTitleBar. A single `services` object serves every test function. cleanup waits until no
 * top-level widget is left, so each test must close or delete every window it opens.
 */
#include "ui/Controls.h"
#include "ui/Form.h"
#include "ui/qt/ControlViews.h"
#include "ui/qt/QtServices.h"
#include "ui/qt/TabStopList.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFontMetricsF>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <functional>

namespace {

// Presses `button` on the message box once it shows, and remembers what it showed.
struct BoxAnswer {
    // The button to click; it is ignored when escape is set. The remaining fields are filled in
    // from the box once it is found.
    QMessageBox::StandardButton button = QMessageBox::NoButton;
    bool escape = false;
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QList<QMessageBox::StandardButton> buttons;
};

// The timer is parented to qApp, so it lives until it finds a box, and it looks every 10 ms.
// `answer` is captured by reference, which works because the caller's local outlives the blocking
// MsgBox call.
void AnswerNextBox(BoxAnswer& answer) {
    auto* poll = new QTimer(qApp);
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, &answer] {
        // While no message box is the active modal widget, the tick does nothing and polling goes
        // on.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        // Stopping before pressing the button means one call answers one box only; deleteLater is
        // needed because this code runs inside the timer's own timeout.
        poll->stop();
        poll->deleteLater();
        answer.title = box->windowTitle();
        answer.text = box->text();
        answer.icon = box->icon();
        // Each button is recorded as its standard button, so a test can compare the set of buttons
        // the box offered.
        for (QAbstractButton* b : box->buttons())
            answer.buttons.append(box->standardButton(b));
        if (answer.escape) {
            // Escape triggers the box's escape button; the "retry/cancel Esc" row expects 2, the
            // same result as pressing Cancel in "OK/cancel Cancel".
            QTest::keyClick(box, Qt::Key_Escape);
        } else {
            box->button(answer.button)->click();
        }
    });
    poll->start();
}

class TestForm final : public ui::Form {
public:
    QString FormName() const override { return QStringLiteral("TestForm"); }
    // Counts the closes and hides the form, so a test can see when ShowModal took the
    // window-system close path.
    void CloseFromTitleBar() override {
        ++titleBarCloses;
        Hide();
    }
    int titleBarCloses = 0;
};

}  // namespace

class tst_QtServices final : public QObject {
    Q_OBJECT

    ui::QtServices services;

private slots:
    // QTRY_VERIFY polls until its timeout, which gives dialogs freed with deleteLater time to go.
    void cleanup() { QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty()); }

    // code is the style passed to MsgBox, and result is what MsgBox returns; in these rows Ok
    // gives 1, Cancel 2, Retry 4, Yes 6 and No 7.
    void msgBox_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("press");  // StandardButton
        QTest::addColumn<bool>("escape");
        QTest::addColumn<int>("icon");
        QTest::addColumn<int>("result");
        QTest::newRow("OK only") << 0 << int(QMessageBox::Ok) << false << int(QMessageBox::NoIcon)
                                 << 1;
        QTest::newRow("exclamation OK")
            << 48 << int(QMessageBox::Ok) << false << int(QMessageBox::Warning) << 1;
        QTest::newRow("question Yes")
            << 36 << int(QMessageBox::Yes) << false << int(QMessageBox::Question) << 6;
        QTest::newRow("question No")
            << 36 << int(QMessageBox::No) << false << int(QMessageBox::Question) << 7;
        QTest::newRow("critical retry")
            << 21 << int(QMessageBox::Retry) << false << int(QMessageBox::Critical) << 4;
        QTest::newRow("retry/cancel Esc") << 5 << 0 << true << int(QMessageBox::NoIcon) << 2;
        QTest::newRow("OK/cancel Cancel")
            << 1 << int(QMessageBox::Cancel) << false << int(QMessageBox::NoIcon) << 2;
        QTest::newRow("information")
            << 64 << int(QMessageBox::Ok) << false << int(QMessageBox::Information) << 1;
    }
    void msgBox() {
        QFETCH(int, code);
        QFETCH(int, press);
        QFETCH(bool, escape);
        QFETCH(int, icon);
        QFETCH(int, result);
        BoxAnswer answer;
        answer.button = QMessageBox::StandardButton(press);
        answer.escape = escape;
        AnswerNextBox(answer);
        // The "\r\n" in the prompt shows as "\n" in the box, and with no title argument the title
        // is "ZELT Price List".
        QCOMPARE(services.MsgBox(QStringLiteral("line one\r\nline two"), code), result);
        QCOMPARE(answer.title, QStringLiteral("ZELT Price List"));
        QCOMPARE(answer.text, QStringLiteral("line one\nline two"));
        QCOMPARE(int(answer.icon), icon);
    }

    void msgBoxTitleAndPlainText() {
        BoxAnswer answer;
        answer.button = QMessageBox::Ok;
        AnswerNextBox(answer);
        // The third argument replaces the default title; with style 48 the box offers OK as its
        // only button.
        services.MsgBox(QStringLiteral("<b>not bold</b>"), 48, QStringLiteral("ZELT Order Wizard"));
        QCOMPARE(answer.title, QStringLiteral("ZELT Order Wizard"));
        QCOMPARE(answer.buttons, QList<QMessageBox::StandardButton>{QMessageBox::Ok});
    }

    void clipboardAndPointer() {
        // The platform's line end on the clipboard.
        services.ClipboardSetText(QStringLiteral("ZX100-AB\r\nPrice: $1.00\r\n"));
#ifdef Q_OS_WIN
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral("ZX100-AB\r\nPrice: $1.00\r\n"));
#else
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("ZX100-AB\nPrice: $1.00\n"));
#endif
        services.SetMousePointer(ui::vbHourglass);
        QVERIFY(QGuiApplication::overrideCursor());
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        // A second hourglass does not add a second override, since one vbDefault is enough to
        // clear it.
        services.SetMousePointer(ui::vbHourglass);  // twice does not stack
        services.SetMousePointer(ui::vbDefault);
        QVERIFY(!QGuiApplication::overrideCursor());
        QCOMPARE(services.MousePointer(), ui::vbDefault);
    }

    void showModalThroughRegisteredView() {
        TestForm form;
        QDialog* shown = nullptr;
        // RegisterView is static and maps a form name to a dialog factory; ShowModal finds the
        // factory through FormName(). The Done button hides the form, and `shown` keeps the dialog
        // so the timers below can reach it.
        ui::QtServices::RegisterView(QStringLiteral("TestForm"), [&](ui::Form& f) -> QDialog* {
            auto* dialog = new QDialog;
            auto* button = new QPushButton(QStringLiteral("Done"), dialog);
            button->setObjectName(QStringLiteral("done"));
            QObject::connect(button, &QPushButton::clicked, dialog, [&f] { f.Hide(); });
            shown = dialog;
            return dialog;
        });
        // A zero-delay timer fires only once ShowModal's event loop is running, so the dialog
        // already exists when it does.
        QTimer::singleShot(
            0, [&] { shown->findChild<QPushButton*>(QStringLiteral("done"))->click(); });
        services.ShowModal(form);
        QVERIFY(!form.Visible());
        QCOMPARE(form.titleBarCloses, 0);

        // Closed by the window system: the form's title-bar close decides.
        QTimer::singleShot(0, [&] { shown->close(); });
        services.ShowModal(form);
        QVERIFY(!form.Visible());
        QCOMPARE(form.titleBarCloses, 1);
    }

    // The form is activated once its window is on screen; one that hides itself then ends the
    // modal show.
    void showModalActivatesOnScreen() {
        // Activate records whether a modal widget is active at the time it is called, which shows
        // the dialog is already up, and hiding the form ends the show.
        class Activating final : public ui::Form {
        public:
            QString FormName() const override { return QStringLiteral("ActivatingForm"); }
            void Activate() override {
                ++activations;
                onScreen = QApplication::activeModalWidget() != nullptr;
                Hide();
            }
            int activations = 0;
            bool onScreen = false;
        } form;
        ui::QtServices::RegisterView(QStringLiteral("ActivatingForm"),
                                     [](ui::Form&) -> QDialog* { return new QDialog; });
        services.ShowModal(form);
        QVERIFY(!form.Visible());
        QCOMPARE(form.activations, 1);
        QVERIFY(form.onScreen);
    }

    // With no factory registered for the name, ShowModal returns and leaves the form hidden
    // instead of blocking.
    void showModalWithoutView() {
        class Unregistered final : public ui::Form {
        public:
            QString FormName() const override { return QStringLiteral("Unregistered"); }
        } form;
        services.ShowModal(form);
        QVERIFY(!form.Visible());
    }

    // characters 0 means the default stop, which the expected value counts as 8 characters.
    void tabStopPixels_data() {
        QTest::addColumn<int>("pointSize");
        QTest::addColumn<int>("characters");
        QTest::newRow("guide list, 26 characters") << 8 << 26;
        QTest::newRow("product list, 5 characters") << 8 << 5;
        QTest::newRow("three characters at double size") << 16 << 3;
        QTest::newRow("default stop") << 8 << 0;
    }
    void tabStopPixels() {
        QFETCH(int, pointSize);
        QFETCH(int, characters);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPointSize(pointSize);
        // The average width is the advance of the 36 digits and capitals divided by 36, and the
        // expected stop is characters times that average, rounded to nearest; with an average of
        // 6.0 and 26 characters, the stop is 156.
        const float average = float(QFontMetricsF(font).horizontalAdvance(
                                  QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"))) /
                              36.0F;
        const int expected = int(std::nearbyint(float(characters > 0 ? characters : 8) * average));
        QCOMPARE(ui::TabStopPixels(font, characters), expected);
        // A positive value rules out a font with zero width making both sides 0.
        QVERIFY(expected > 0);
    }

    void tabStopListDrawsColumns() {
        // The second column starts at the tab stop, at normal and at double font size.
        for (int pointSize : {8, 16}) {
            ui::TabStopList list;
            QFont font = list.font();
            font.setPointSize(pointSize);
            list.setFont(font);
            ui::ListBox state;
            state.AddItem(QStringLiteral("Temperature\t 12"));
            state.AddItem(QStringLiteral("Pressure\t 3"));
            // A 26-character stop, which the delegate is expected to turn into TabStopPixels(font,
            // 26).
            state.TabStopChars = 26;
            state.ListIndex = 1;
            list.Show(state);
            QCOMPARE(list.count(), 2);
            QCOMPARE(list.currentRow(), 1);
            QCOMPARE(list.Delegate()->TabStop(), ui::TabStopPixels(font, 26));
            const QFontMetrics metrics(font);
            // Measures "Pressure\tX" with tabs expanded at the delegate's stop; a width at least
            // as large as the stop means the X is placed at or after it.
            const int expanded =
                metrics
                    .size(Qt::TextExpandTabs | Qt::TextSingleLine, QStringLiteral("Pressure\tX"),
                          list.Delegate()->TabStop())
                    .width();
            QVERIFY2(expanded >= list.Delegate()->TabStop(),
                     "text after the tab starts at the stop");
            list.resize(400, 200);
            list.show();
            QVERIFY(QTest::qWaitForWindowExposed(&list));
            // Grabbing paints the list through its delegate at the current size.
            QVERIFY(!list.grab().isNull());
        }
    }

    void twips() {
        // Each value is divided by 15: 1080 gives 72, and the rect's 120, 1785, 6555 and 285 give
        // 8, 119, 437 and 19, width and height included.
        QCOMPARE(ui::TwipsToPixels(1080), 72);
        QCOMPARE(ui::TwipsRect(120, 1785, 6555, 285), QRect(8, 119, 437, 19));
    }
};

// The widgets, the clipboard and the cursor need a full QApplication.
QTEST_MAIN(tst_QtServices)
#include "tst_qtservices.moc"
