/*
 * Drives the real Qt views of dlgEd and dlgSelOpt with keys, clicks and close events. Each test
 * arms WhenShown and then calls the blocking dialog function. A polling timer finds the modal
 * dialog by object name once it is visible and answers it. That ends the nested event loop, and
 * the test then checks the value returned and the texts handed back. Qt services are the toolkit
 * for the whole test case, and cleanup waits until no top-level widget is left.
 */
#include "dialogs/dlgEd.h"
#include "dialogs/dlgSelOpt.h"
#include "dialogs/qt/DialogViews.h"
#include "ui/qt/QtServices.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Runs `answer` on the modal dialog once it is on screen.
void WhenShown(const QString& objectName, std::function<void(QDialog*)> answer) {
    // The timer is parented to qApp so that it is not tied to the caller's frame. It polls every
    // 10 ms because the dialog call blocks, and only its event loop runs the timer.
    auto* poll = new QTimer(qApp);
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, objectName, answer] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || dialog->objectName() != objectName || !dialog->isVisible())
            return;
        // The timer stops before answering so that it answers one dialog once; deleteLater frees
        // it after this slot returns.
        poll->stop();
        poll->deleteLater();
        answer(dialog);
    });
    poll->start();
}

void CloseFromTitleBar(QDialog* dialog) {
    // Sends the QCloseEvent that a title bar close delivers; the data rows expect it to act as
    // Cancel.
    QCloseEvent close;
    QApplication::sendEvent(dialog, &close);
}

}  // namespace

class tst_DialogViews final : public QObject {
    Q_OBJECT

    ui::QtServices services;

private slots:
    void initTestCase() {
        ui::SetToolkit(&services);
        dialogs::RegisterDialogViews();
    }
    void cleanupTestCase() { ui::SetToolkit(nullptr); }
    // QTRY_VERIFY retries for a while, which gives closed dialogs the event-loop turns they need
    // to go away. A dialog left open fails the test that left it.
    void cleanup() { QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty()); }

    void dlgEdExits_data() {
        QTest::addColumn<int>("exit");  // 0 Enter, 1 Esc, 2 title bar, 3 Cancel button
        QTest::addColumn<bool>("ok");
        QTest::newRow("Enter is OK") << 0 << true;
        QTest::newRow("Esc is Cancel") << 1 << false;
        QTest::newRow("title bar close is Cancel") << 2 << false;
        QTest::newRow("Cancel button") << 3 << false;
    }
    void dlgEdExits() {
        QFETCH(int, exit);
        QFETCH(bool, ok);
        bool answered = false;
        // The lambda captures locals by reference; it runs inside FldOne below, while they still
        // exist.
        WhenShown(QStringLiteral("dlgEd"), [&](QDialog* dialog) {
            auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("GenImp_0"));
            QVERIFY(edit);
            QCOMPARE(edit->text(), QStringLiteral("AB"));
            QCOMPARE(edit->maxLength(), 8);
            // 9 characters of 120 twips at 15 twips a pixel.
            QCOMPARE(edit->width(), 1080 / 15);
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Reverse Order Code Wizard"));
            // The edit is cleared first so that the typed keys make up the whole text, whatever
            // selection the dialog left.
            edit->setText(QString());
            QTest::keyClicks(edit, QStringLiteral("XY7"));
            answered = true;
            if (exit == 0)
                QTest::keyClick(edit, Qt::Key_Return);
            if (exit == 1)
                QTest::keyClick(edit, Qt::Key_Escape);
            if (exit == 2)
                CloseFromTitleBar(dialog);
            if (exit == 3)
                dialog->findChild<QPushButton*>(QStringLiteral("CmdCancel"))->click();
        });
        QString text = QStringLiteral("AB");
        // Blocks in the dialog's modal loop until the answer above closes it.
        const bool result = dialogs::dlgEd::FldOne(
            QStringLiteral("Type the suffix"), text, QStringLiteral("Suffix"), 8,
            QStringLiteral("Reverse Order Code Wizard"), QString());
        QVERIFY(answered);
        QCOMPARE(result, ok);
        // Every way out but Enter leaves the caller's text as it was.
        QCOMPARE(text, ok ? QStringLiteral("XY7") : QStringLiteral("AB"));
    }

    void dlgEdRows() {
        WhenShown(QStringLiteral("dlgEd"), [](QDialog* dialog) {
            auto* second = dialog->findChild<QLineEdit*>(QStringLiteral("GenImp_1"));
            QVERIFY(second);
            // The "*" password character passed below makes every row echo as a password; the
            // second row is checked here.
            QCOMPARE(second->echoMode(), QLineEdit::Password);
            second->setFocus();
            QTest::keyClicks(second, QStringLiteral("secret"));
            dialog->findChild<QPushButton*>(QStringLiteral("OK"))->click();
        });
        QStringList texts{QStringLiteral("one"), QString()};
        QVERIFY(dialogs::dlgEd::FldsEdit(
            QStringLiteral("Details"), texts, {QStringLiteral("A"), QStringLiteral("B")}, {30, 30},
            QStringLiteral("Addition Information Required"), QStringLiteral("*")));
        QCOMPARE(texts, (QStringList{QStringLiteral("one"), QStringLiteral("secret")}));
    }

    void dlgSelOptExits_data() {
        QTest::addColumn<int>("exit");  // 0 Enter, 1 Esc, 2 title bar, 3 choose second then OK
        QTest::addColumn<int>("result");
        QTest::newRow("Enter takes the preselected option") << 0 << 0;
        QTest::newRow("Esc is Cancel") << 1 << -1;
        QTest::newRow("title bar close is Cancel") << 2 << -1;
        QTest::newRow("second option clicked, OK") << 3 << 1;
    }
    void dlgSelOptExits() {
        QFETCH(int, exit);
        QFETCH(int, result);
        WhenShown(QStringLiteral("dlgSelOpt"), [exit](QDialog* dialog) {
            auto* first = dialog->findChild<QRadioButton*>(QStringLiteral("OneOfTheFollowing_0"));
            auto* second = dialog->findChild<QRadioButton*>(QStringLiteral("OneOfTheFollowing_1"));
            QVERIFY(first && second);
            // A default index of 0 makes the first option checked on show, so Enter alone returns
            // 0.
            QVERIFY(first->isChecked());
            QCOMPARE(second->text(), QStringLiteral("Skip Change  ?"));
            if (exit == 0)
                QTest::keyClick(dialog, Qt::Key_Return);
            if (exit == 1)
                QTest::keyClick(dialog, Qt::Key_Escape);
            if (exit == 2)
                CloseFromTitleBar(dialog);
            if (exit == 3) {
                second->click();
                dialog->findChild<QPushButton*>(QStringLiteral("OK"))->click();
            }
        });
        // -1 stands for Cancel; any other result is the index of the option checked at OK.
        QCOMPARE(int(dialogs::dlgSelOpt::Run(
                     QStringLiteral("Invalid use of Null"), 0,
                     {QStringLiteral("Retry ?"), QStringLiteral("Skip Change  ?")},
                     QStringLiteral("StepThroughTheData Err: 94"))),
                 result);
    }
};

QTEST_MAIN(tst_DialogViews)
#include "tst_dialogviews.moc"
