// The wizard window's "Explain..." after a decipher whose rebuilt code differs.
#include "wizard/PartWiz.h"
#include "wizard/qt/PartWizView.h"

#include "dialogs/qt/DialogViews.h"
#include "ui/qt/QtServices.h"

#include "common/TestCatalogue.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <functional>

using wizard::PartWiz;

namespace {

// Returns the active modal widget only when it is a visible QDialog with the given object name,
// and null otherwise, so a caller can poll for one particular window while another modal window
// may be on top.
QDialog* Modal(const QString& name) {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    return dialog && dialog->isVisible() && dialog->objectName() == name ? dialog : nullptr;
}

// Runs `act` once `ready` holds, polling the event loop the modal windows run.
void When(std::function<bool()> ready, std::function<void()> act, int delay = 0) {
    // The first try runs on the next event-loop pass (delay 0) and each retry runs 10 ms later.
    // The lambdas are copied into the timer, but what they capture by reference must outlive them.
    // That holds here because the test function stays blocked inside the wizard run. If `ready`
    // never holds, the retries never stop.
    QTimer::singleShot(delay, [ready, act] {
        if (ready())
            act();
        else
            When(ready, act, 10);
    });
}

// Null unless the wizard itself is the active modal dialog, so a button is only found and clicked
// when no editor, message box or explain window covers it.
QPushButton* WizardButton(const QString& name) {
    QDialog* wiz = Modal(QStringLiteral("PartWiz"));
    return wiz ? wiz->findChild<QPushButton*>(name) : nullptr;
}

// One row of the explanation table whose first cell carries a true Qt::UserRole flag: the texts of
// columns 0, 1 and 3.
struct MarkedRow {
    QString position;
    QString entered;
    QString status;
};

}  // namespace

// Each slot drives the real Qt windows by queuing its steps with When before making the call that
// starts a modal loop.
class tst_ExplainWindow final : public QObject {
    Q_OBJECT

    ui::QtServices services;

private slots:
    // Installs the Qt services as the toolkit and registers the dialog and wizard views so the
    // wizard opens real Qt windows, then opens the test catalogue from the test data folder.
    void initTestCase() {
        ui::SetToolkit(&services);
        dialogs::RegisterDialogViews();
        wizard::RegisterWizardView();
        OpenTestCatalogue(QStringLiteral(ZELT_TESTDATA_DIR));
    }
    // Clears the toolkit pointer, which points at the services member that goes away with the test
    // object.
    void cleanupTestCase() { ui::SetToolkit(nullptr); }
    // Every test must leave no top-level window behind; QTRY_VERIFY keeps polling while closed
    // windows are still being deleted.
    void cleanup() { QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty()); }

    // The code types a range the grouping it chose hides and a supply that does not exist: the
    // comparison message comes as before, then "Explain..." shows the table with those two
    // positions marked.
    void explainMarksTheWrongPositions() {
        // These locals are filled by the queued callbacks while the wizard runs and are checked
        // only after TreeRun returns.
        QStringList messages;
        QList<MarkedRow> marked;
        int rows = 0;
        bool fitsWidth = false;
        bool wrapped = false;
        QStringList cut;
        bool explainHiddenBefore = false;
        bool done = false;

        // Runs while the explain window is the active modal dialog: records the marked rows, then
        // checks the table's layout at a smaller size.
        auto explain = [&] {
            QDialog* dialog = Modal(QStringLiteral("ExplainCode"));
            auto* table = dialog->findChild<QTableWidget*>(QStringLiteral("TblPositions"));
            rows = table->rowCount();
            for (int r = 0; r < rows; ++r) {
                // A row counts as marked only by the flag on its first cell; column 2 is not kept.
                if (table->item(r, 0)->data(Qt::UserRole).toBool())
                    marked << MarkedRow{table->item(r, 0)->text(), table->item(r, 1)->text(),
                                        table->item(r, 3)->text()};
            }
            // Narrowed, the table still shows every text whole: the meanings wrap in the width
            // the window leaves them, their rows grow.
            dialog->resize(560, 420);
            // Lets the resize and the row heights it causes take effect before anything is
            // measured.
            QApplication::processEvents();
            // The table fits when the right edge of its last column lies inside the viewport, so
            // no horizontal scrolling is needed.
            const int last = table->columnCount() - 1;
            fitsWidth = table->columnViewportPosition(last) + table->columnWidth(last) <=
                        table->viewport()->width();
            for (int r = 0; r < rows; ++r) {
                for (int c = 0; c <= last; ++c) {
                    const QTableWidgetItem* item = table->item(r, c);
                    // The box is as wide as the column minus 8 pixels for cell margins and tall
                    // enough (10000) not to limit the wrap. A text whose wrapped height exceeds
                    // its row height is recorded as cut, e.g. three lines of 15 px (45 px) in a 30
                    // px row.
                    const QRect needed =
                        QFontMetrics(item->font())
                            .boundingRect(QRect(0, 0, table->columnWidth(c) - 8, 10000),
                                          Qt::TextWordWrap, item->text());
                    if (needed.height() > table->rowHeight(r))
                        cut << item->text();
                }
                // A row taller than two lines of the table's font shows that a text wrapped and
                // its row grew.
                wrapped = wrapped || table->rowHeight(r) > 2 * table->fontMetrics().height();
            }
            // Closing returns to the wizard. Cancel is queued for when the wizard is modal again,
            // and done is set only after that click, as the last step.
            dialog->findChild<QPushButton*>(QStringLiteral("CmdClose"))->click();
            When([] { return Modal(QStringLiteral("PartWiz")) != nullptr; },
                 [&] {
                     WizardButton(QStringLiteral("CmdCancel"))->click();
                     done = true;
                 });
        };
        // Called once a message box is the active modal widget; its text is the comparison
        // message.
        auto comparison = [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            messages << box->text();
            // Each click below returns only when the window it opens is closed: the next step
            // is queued first.
            When(
                [] {
                    QPushButton* button = WizardButton(QStringLiteral("CmdExplain"));
                    return button && button->isVisible();
                },
                [&] {
                    // The explain step is queued before the click because the click does not
                    // return until the explain window closes.
                    When([] { return Modal(QStringLiteral("ExplainCode")) != nullptr; }, explain);
                    WizardButton(QStringLiteral("CmdExplain"))->click();
                });
            // Closing the box lets the wizard go on and show its Explain button.
            box->buttons().first()->click();
        };
        auto typeCode = [&] {
            QDialog* ed = Modal(QStringLiteral("dlgEd"));
            auto* edit = ed->findChild<QLineEdit*>(QStringLiteral("GenImp_0"));
            // Selecting all makes the typed digits replace whatever the field holds; with part
            // WTT-420 this gives the code WTT-420-21170.
            edit->selectAll();
            QTest::keyClicks(edit, QStringLiteral("21170"));
            // The grouping page waits for the user: the code's choice stands, Continue.
            When(
                [] {
                    QPushButton* forward = WizardButton(QStringLiteral("CmdBackNext_1"));
                    return forward && forward->text() == QLatin1String("Continue");
                },
                [&] {
                    // The wait for the message box is queued before Continue, whose click blocks
                    // while the box is open.
                    When(
                        [] {
                            return qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                        },
                        comparison);
                    WizardButton(QStringLiteral("CmdBackNext_1"))->click();
                });
            // Accepting the editor hands the typed code back to the wizard.
            ed->findChild<QPushButton*>(QStringLiteral("OK"))->click();
        };
        // Once the first page is built.
        When(
            [] {
                // LabInst reads "Step; 1" once the first page is built.
                QDialog* wiz = Modal(QStringLiteral("PartWiz"));
                return wiz && wiz->findChild<QLabel*>(QStringLiteral("LabInst"))->text() ==
                                  QLatin1String("Step; 1");
            },
            [&] {
                // Before any code is entered, the Explain button must be hidden.
                explainHiddenBefore = !WizardButton(QStringLiteral("CmdExplain"))->isVisible();
                When([] { return Modal(QStringLiteral("dlgEd")) != nullptr; }, typeCode);
                WizardButton(QStringLiteral("CmdEnterCode"))->click();
            });

        QString details;
        // TreeRun shows the wizard for part WTT-420 as a modal window and returns only when it
        // closes, so every queued step runs inside its event loop; after Cancel it is expected to
        // return false.
        QVERIFY(!PartWiz::TreeRun(QStringLiteral("WTT-420"), details));
        QTRY_VERIFY(done);

        QVERIFY(explainHiddenBefore);
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages[0].startsWith(QStringLiteral("Code Entered:WTT-420-21170")),
                 qPrintable(messages[0]));
        // The box ends with the first wrong position, in the explanation's words.
        QVERIFY2(messages[0].endsWith(QStringLiteral(
                     "incomplete.\n\nPosition 2 (\"1\" entered, Range 02): 0 to 100°C: hidden by "
                     "the functional grouping chosen; may be 3 = 0 to 600°C, 4 = 0 to 1200°C "
                     "($25.00), 9 = Custom range (state range and units) ($40.00).")),
                 qPrintable(messages[0]));
        QVERIFY(fitsWidth);
        QVERIFY(wrapped);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u'|')));
        // Five rows against the five digits of 21170: position 2 holds "1" and position 4 holds
        // "7", the two rows marked excluded and invalid.
        QCOMPARE(rows, 5);
        QCOMPARE(marked.size(), 2);
        QCOMPARE(marked[0].position, QStringLiteral("2"));
        QCOMPARE(marked[0].entered, QStringLiteral("1"));
        QCOMPARE(marked[0].status, QStringLiteral("excluded"));
        QCOMPARE(marked[1].position, QStringLiteral("4"));
        QCOMPARE(marked[1].entered, QStringLiteral("7"));
        QCOMPARE(marked[1].status, QStringLiteral("invalid"));
    }
};

QTEST_MAIN(tst_ExplainWindow)
#include "tst_explainwindow.moc"
