/*
 * Qt Test suite that drives the part wizard's modal window through its pages and checks what it
 * shows and returns, mostly against the output of the built zelt-order program run on the same
 * choices. PartWiz::TreeRun blocks in the wizard's own event loop, so each test first queues its
 * steps with When, which polls that loop until PageReady holds. Control and Act locate controls by
 * object name on the active modal dialog named "PartWiz" and turn short action strings into clicks
 * and keystrokes. An Answerer polls for nested dialogs (message boxes and the "dlgEd" detail
 * dialog), answers them, and records their texts and count. initTestCase must run first, since it
 * redirects settings, installs the Qt services, registers the views and opens the test catalogue.
 */
#include "wizard/PartWiz.h"
#include "wizard/qt/PartWizView.h"

#include "dialogs/qt/DialogViews.h"
#include "finder/qsg.h"
#include "finder/qt/QsgView.h"
#include "ui/qt/ListBoxView.h"
#include "ui/qt/QtServices.h"
#include "ui/qt/TabStopList.h"

#include "common/RunProgram.h"
#include "common/TestCatalogue.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>

using wizard::PartWiz;

namespace {

// Returns the topmost modal widget only when it is a visible QDialog with this object name,
// otherwise null. While a nested dialog sits on top of the wizard, this returns null for
// "PartWiz", which callers use to tell whether the wizard is still up.
QDialog* Modal(const QString& name) {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    return dialog && dialog->isVisible() && dialog->objectName() == name ? dialog : nullptr;
}

// Runs `act` once `ready` holds, polling the event loop the modal windows run.
void When(std::function<bool()> ready, std::function<void()> act, int delay = 0) {
    // A single shot is needed because the caller then blocks in TreeRun, and the queued callback
    // runs inside that modal loop. It first checks after `delay` ms, then re-checks every 10 ms
    // until `ready` holds.
    QTimer::singleShot(delay, [ready, act] {
        if (ready())
            act();
        else
            When(ready, act, 10);
    });
}

// Looks the child up only on the wizard window. If the wizard is not the active modal, or the name
// is absent, qFatal stops the whole run rather than leaving a null pointer to crash on.
template <typename T>
T* Control(const QString& name) {
    QDialog* wiz = Modal(QStringLiteral("PartWiz"));
    T* control = wiz ? wiz->findChild<T*>(name) : nullptr;
    if (!control)
        qFatal("no control %s on the wizard", qPrintable(name));
    return control;
}

// The forward button's caption tells the tests which page they are on, for example "Next >",
// "Finish" or "Copy" on the result page.
QString Forward() {
    return Control<QPushButton>(QStringLiteral("CmdBackNext_1"))->text();
}

// click() emits the button's signal at once, so a page change, or a nested dialog's loop, runs
// before this returns.
void Press(const QString& name) {
    Control<QPushButton>(name)->click();
}

// Item texts from top to bottom, as shown.
QStringList Rows(const QString& list) {
    QStringList rows;
    auto* widget = Control<QListWidget>(list);
    for (int i = 0; i < widget->count(); ++i)
        rows << widget->item(i)->text();
    return rows;
}

// Carries out one page's actions: "LstOpt=2" selects a list row, "GO0_1" sets an option,
// "Chk_0" ticks a box, "TypeIn=50" types a number.
void Act(const QString& actions) {
    // Empty items are skipped, so an empty string for a page means it is left at its defaults.
    for (const QString& action : actions.split(u',', Qt::SkipEmptyParts)) {
        // The name is the text before the first '=', and the value is everything after it.
        // "TypeIn=50" gives TypeIn and 50, while "Chk_0" gives Chk_0 and an empty value.
        const QString name = action.section(u'=', 0, 0);
        const QString value = action.section(u'=', 1);
        if (name == QLatin1String("LstOpt")) {
            auto* list = Control<ui::ListBoxView>(name);
            // The value is the row number; a non-numeric value gives toInt 0, and so row 0.
            list->setCurrentIndex(list->model()->index(value.toInt(), 0));
        } else if (name == QLatin1String("TypeIn")) {
            auto* edit = Control<QLineEdit>(name);
            // Selecting first makes the typed text replace the field's current number instead of
            // adding to it.
            edit->selectAll();
            QTest::keyClicks(edit, value);
        } else if (name.startsWith(QLatin1String("Chk"))) {
            Control<QCheckBox>(name)->click();
        } else {
            // Any other name is taken as a radio button, such as "GO0_1".
            Control<QRadioButton>(name)->click();
        }
    }
}

// The dialogs a run opens, answered as they come: calibration fields filled from `details`
// (one list of texts per dialog, in order; none left: the initial texts), message boxes OK.
class Answerer final {
public:
    // The timer ticks every 10 ms for as long as the object lives, so the answerer must be built
    // before TreeRun to act inside the wizard's loop.
    explicit Answerer(QList<QStringList> details = {}) : details_(std::move(details)) {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Answer(); });
        timer_.start();
    }
    // Text of each message box answered, in the order they appeared.
    QStringList messages;
    // Counts every "dlgEd" dialog seen, cancelled ones included.
    int dialogs = 0;
    // One-shot: the next detail dialog gets Cancel, and the flag is cleared.
    bool cancelNextDialog = false;

private:
    // The wizard itself is also the active modal between dialogs; it is neither a message box nor
    // "dlgEd", so it is left alone.
    void Answer() {
        QWidget* modal = QApplication::activeModalWidget();
        // Skips ticks where no modal is visible yet.
        if (!modal || !modal->isVisible())
            return;
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            messages << box->text();
            // OK if the box has one, otherwise its first button.
            box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->click()
                                         : box->buttons().first()->click();
        } else if (modal->objectName() == QLatin1String("dlgEd")) {
            ++dialogs;
            if (cancelNextDialog) {
                cancelNextDialog = false;
                modal->findChild<QPushButton*>(QStringLiteral("CmdCancel"))->click();
                return;
            }
            // Each detail dialog consumes one list. Once they run out, or for an empty inner list,
            // nothing is typed and OK keeps the texts the dialog opened with.
            const QStringList texts = details_.isEmpty() ? QStringList() : details_.takeFirst();
            for (int i = 0; i < texts.size(); ++i) {
                // Fields are matched by position: text i goes into GenImp_i.
                auto* edit = modal->findChild<QLineEdit*>(QStringLiteral("GenImp_%1").arg(i));
                edit->selectAll();
                QTest::keyClicks(edit, texts[i]);
            }
            modal->findChild<QPushButton*>(QStringLiteral("OK"))->click();
        }
    }
    QList<QStringList> details_;
    QTimer timer_;
};

// A page counts as ready once the wizard is up and its status label is neither empty nor still
// showing the record-selection message.
bool PageReady() {
    QDialog* wiz = Modal(QStringLiteral("PartWiz"));
    return wiz && wiz->findChild<QLabel*>(QStringLiteral("LabInst"))->text() != QString() &&
           wiz->findChild<QLabel*>(QStringLiteral("LabInst"))->text() !=
               QLatin1String("Selecting Records...");
}

// Runs the built zelt-order with "--test-data build" before the given arguments, and aborts the
// run if it does not finish. Stdout is split on '\n' with one trailing empty piece dropped, so
// "a\nb\n" gives ["a", "b"].
QStringList CommandLine(const QStringList& args, int* status = nullptr) {
    const ProgramRun run =
        RunProgram(BuiltProgram(QStringLiteral("zelt-order")),
                   QStringList{QStringLiteral("--test-data"), QStringLiteral("build")} + args);
    if (!run.finished)
        qFatal("zelt-order did not finish");
    if (status)
        *status = run.exitCode;
    QStringList lines = run.out.split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

}  // namespace

// Each slot queues its steps with When before calling TreeRun, then checks what those steps
// recorded once TreeRun has returned.
class tst_PartWizWindow final : public QObject {
    Q_OBJECT

    ui::QtServices services;
    // Temporary folder for the settings the tests write; it is removed when the test object is
    // destroyed.
    QTemporaryDir settingsFolder;

private slots:
    void initTestCase() {
        // This has to come before anything reads or writes QSettings, so that user-scope native
        // settings land in the temporary folder.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsFolder.path());
        ui::SetToolkit(&services);
        dialogs::RegisterDialogViews();
        wizard::RegisterWizardView();
        OpenTestCatalogue(QStringLiteral(ZELT_TESTDATA_DIR));
    }
    void cleanupTestCase() { ui::SetToolkit(nullptr); }
    // QTRY_VERIFY waits, up to its timeout, for every window to close, so a test that leaves the
    // wizard or a dialog open fails here.
    void cleanup() { QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty()); }

    // Every sample product, answered in the window and on the command line alike, gives the
    // same result lines (order code and price included).
    void sameAsCommandLine_data() {
        // Part name passed to both the wizard and the command line.
        QTest::addColumn<QString>("part");
        // Entry i holds the actions for page i; pages past the end of the list are passed with
        // their defaults.
        QTest::addColumn<QStringList>("pages");  // actions per page
        // One list of detail texts per detail dialog, in the order they are asked.
        QTest::addColumn<QList<QStringList>>("details");
        // Command-line arguments after the part name, which is prepended when the program is run.
        QTest::addColumn<QStringList>("args");
        using L = QList<QStringList>;
        const QStringList none;
        // No actions at all: every page's defaults on both sides.
        QTest::newRow("WTT-420 defaults") << "WTT-420" << none << L{} << QStringList{};
        QTest::newRow("WTT-420 thermocouple, custom range, both options, Double")
            << "WTT-420" << QStringList{"LstOpt=1", "LstOpt=2", "GO0_1", "Chk_0,Chk_1"}
            << L{{"-20", "150", "°F"}}
            << QStringList{"--choose", "11", "--choose", "24", "--choose", "31",
                           "--choose", "40", "--choose", "41", "--detail", "24=-20|150|°F"};
        // The list starts with the part name only for alignment, and .mid(1) drops it, because
        // sameAsCommandLine adds the part itself.
        QTest::newRow("WAL-2R four relays, type-in clamped, quantity")
            << "WAL-2R" << QStringList{"", "GO0_2", "TypeIn=120", "Chk_0,Chk_1"} << L{{"3", "A1"}}
            << QStringList{"WAL-2R", "--choose", "22", "--type-in", "30=120", "--choose",
                           "40",     "--choose", "41", "--detail",  "41=3|A1"}
                   .mid(1);
        QTest::newRow("WIS-CHK tag plate and LED")
            << "WIS-CHK" << QStringList{"", "Chk_0,Chk_7"} << L{{"TT-101"}}
            << QStringList{"--choose", "21", "--choose", "28", "--detail", "21=TT-101"};
        QTest::newRow("WDP-100 no suffix") << "WDP-100" << QStringList{"LstOpt=1", "GO0_1"} << L{}
                                           << QStringList{"--choose", "11", "--choose", "21"};
        QTest::newRow("WFQ-CNV 4-20mA fills position 5")
            << "WFQ-CNV" << QStringList{"LstOpt=2", "GO0_1,GO1_1"} << L{}
            << QStringList{"--choose", "12", "--choose", "20", "--choose", "23"};
        QTest::newRow("WFQ-CNV relay with details")
            << "WFQ-CNV" << QStringList{"", "", "Chk_0"} << L{{"5000"}}
            << QStringList{"--choose", "30", "--detail", "30=5000"};
        QTest::newRow("WLD-4 Double over two characters")
            << "WLD-4" << QStringList{"", "Chk_0,Chk_1"} << L{}
            << QStringList{"--choose", "20", "--choose", "21"};
        QTest::newRow("WSP-2 twelve channels, tag")
            << "WSP-2" << QStringList{"LstOpt=1", "TypeIn=12", "LstOpt=1"} << L{}
            << QStringList{"--choose", "11", "--type-in", "20=12", "--choose", "31"};
    }
    // Walks forward through every page, recording the result rows, then compares them, TreeRun's
    // result and the clipboard with the command-line output.
    void sameAsCommandLine() {
        QFETCH(QString, part);
        QFETCH(QStringList, pages);
        QFETCH(QList<QStringList>, details);
        QFETCH(QStringList, args);
        // Created before TreeRun so its timer answers the detail dialogs that Finish opens.
        Answerer answerer(details);
        QStringList shown;
        When(PageReady, [&] {
            // The bound of 14 only limits the walk; it ends as soon as the forward caption reads
            // "Copy", the result page.
            for (int page = 0; page < 14; ++page) {
                if (Forward() == QLatin1String("Copy"))
                    break;
                if (page < pages.size())
                    Act(pages[page]);
                Press(QStringLiteral("CmdBackNext_1"));
            }
            // Rows are read before Copy is pressed; the first press copies and the second closes,
            // ending TreeRun with true.
            shown = Rows(QStringLiteral("LstResults"));
            Press(QStringLiteral("CmdBackNext_1"));  // Copy
            Press(QStringLiteral("CmdBackNext_1"));  // Close
        });
        QString result;
        // Returns only after the wizard closes, so the queued callback has run by now.
        QVERIFY(PartWiz::TreeRun(part, result));
        QVERIFY(answerer.messages.isEmpty());
        int status = -1;
        const QStringList expected = CommandLine(QStringList{part} + args, &status);
        QCOMPARE(status, 0);
        QCOMPARE(shown, expected);
        // Every line, the last included, ends with CR LF: two lines "a" and "b" give "a\r\nb\r\n".
        QCOMPARE(result, expected.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
        // The clipboard ends lines as the platform does; the result keeps CR LF.
        QString onClipboard = result;
#ifndef Q_OS_WIN
        // Off Windows the clipboard is expected to hold "\n" line ends instead.
        onClipboard.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
#endif
        QCOMPARE(QApplication::clipboard()->text(), onClipboard);
    }

    // The option list shows options and prices in columns, not the record numbers its rows carry.
    void optionListColumns() {
        // The model's raw items hold tab-separated fields, while the view shows them split into
        // columns.
        QStringList rows;
        QString shownOption, shownPrice;
        int columns = 0;
        When(PageReady, [&] {
            auto* list = Control<ui::ListBoxView>(QStringLiteral("LstOpt"));
            rows = list->Model()->List().Items;
            columns = list->model()->columnCount();
            shownOption = list->model()->index(0, 0).data().toString();
            shownPrice = list->model()->index(0, 1).data().toString();
            // Cancelling makes TreeRun return false.
            Press(QStringLiteral("CmdCancel"));
        });
        QString result;
        QVERIFY(!PartWiz::TreeRun(QStringLiteral("WTT-420"), result));
        QVERIFY(!rows.isEmpty());
        QCOMPARE(columns, 2);
        // The shown option must equal the first tab field of the raw row, trimmed, and the price
        // the second.
        QCOMPARE(shownOption, rows[0].section(u'\t', 0, 0).trimmed());
        QVERIFY(!shownOption.contains(u'\t'));
        QCOMPARE(shownPrice, rows[0].section(u'\t', 1, 1).trimmed());
    }

    // The result of a typical product, its price line included, shows without scrolling; a
    // typed number beyond its maximum gets the bound in the status and a note when Next
    // changes it; Back puts the keyboard on the page, and the buttons have help.
    void resultShownWholeAndTypeInBounds() {
        // Details for the single detail dialog that Finish opens on this product.
        Answerer answerer(QList<QStringList>{{"3", "A1"}});
        QString tooHigh, afterClamp, backHelp, cancelHelp;
        bool helperPlain = false;
        QWidget* focusAfterBack = nullptr;
        QString focusName;
        QStringList shown;
        bool resultWhole = false, pageWhole = false;
        When(PageReady, [&] {
            // First page at its defaults, then option GO0_2, then a typed number (120) above the
            // maximum of 95; the status is read before leaving the page.
            Press(QStringLiteral("CmdBackNext_1"));
            Act(QStringLiteral("GO0_2"));
            Press(QStringLiteral("CmdBackNext_1"));
            Act(QStringLiteral("TypeIn=120"));
            tooHigh = Control<QLabel>(QStringLiteral("LabInst"))->text();
            // Next replaces 120 with 95 and notes the change in the status.
            Press(QStringLiteral("CmdBackNext_1"));
            afterClamp = Control<QLabel>(QStringLiteral("LabInst"))->text();
            // Back returns to the type-in page, where the keyboard focus target should be the
            // number field.
            Press(QStringLiteral("CmdBackNext_0"));
            auto* view = qobject_cast<wizard::PartWizView*>(Modal(QStringLiteral("PartWiz")));
            focusAfterBack = view->FocusTarget();
            focusName = focusAfterBack ? focusAfterBack->objectName() : QString();
            // Enter events are sent straight to the buttons, without a real mouse, so the helper
            // label shows each button's help text.
            QEvent enter(QEvent::Enter);
            QApplication::sendEvent(Control<QPushButton>(QStringLiteral("CmdBackNext_0")), &enter);
            backHelp = Control<QLabel>(QStringLiteral("Helper"))->text();
            QApplication::sendEvent(Control<QPushButton>(QStringLiteral("CmdCancel")), &enter);
            cancelHelp = Control<QLabel>(QStringLiteral("Helper"))->text();
            // The helper's background must match the view's Base colour.
            helperPlain =
                Control<QLabel>(QStringLiteral("Helper"))->palette().color(QPalette::Window) ==
                view->palette().color(QPalette::Base);
            Press(QStringLiteral("CmdBackNext_1"));
            Act(QStringLiteral("Chk_0,Chk_1"));
            // This Next is Finish. The detail dialog it opens is answered by the Answerer, so the
            // caption is polled until the result page shows "Copy".
            Press(QStringLiteral("CmdBackNext_1"));
            QTRY_COMPARE(Forward(), QStringLiteral("Copy"));
            // Lets the list lay out its items before their geometry is measured.
            QApplication::processEvents();
            auto* results = Control<QListWidget>(QStringLiteral("LstResults"));
            shown = Rows(QStringLiteral("LstResults"));
            const QRect last = results->visualItemRect(results->item(results->count() - 1));
            // A scroll-bar maximum of 0 means no scrolling; the last item's rectangle must also
            // lie fully inside the viewport.
            resultWhole = results->verticalScrollBar()->maximum() == 0 &&
                          results->viewport()->rect().contains(last);
            auto* page = Control<QScrollArea>(QStringLiteral("Page"));
            pageWhole = page->verticalScrollBar()->maximum() == 0;
            Press(QStringLiteral("CmdCancel"));
        });
        QString result;
        QVERIFY(!PartWiz::TreeRun(QStringLiteral("WAL-2R"), result));
        QCOMPARE(tooHigh, QStringLiteral("Must be less than a maximum value (95)"));
        QVERIFY2(afterClamp.endsWith(QStringLiteral("(the number typed, 120, was changed to 95)")),
                 qPrintable(afterClamp));
        QCOMPARE(focusName, QStringLiteral("TypeIn"));
        QVERIFY(backHelp.startsWith(QStringLiteral("Go back")));
        QVERIFY(cancelHelp.startsWith(QStringLiteral("Close the wizard")));
        QVERIFY(helperPlain);
        QVERIFY(shown.size() >= 8);
        // Either the exact price line or any line starting "Price:" is accepted.
        QVERIFY(shown.contains(QStringLiteral("Price: $302.50")) ||
                std::any_of(shown.begin(), shown.end(),
                            [](const QString& line) { return line.startsWith("Price:"); }));
        QVERIFY2(resultWhole, "the result list shows every line, the price included");
        QVERIFY2(pageWhole, "the page needs no scrolling");
    }

    // The result's headings (Part Number:, each choice's heading, a typed number's heading, the
    // price) form one column and their values a second; the rows keep their text.
    void resultInColumns() {
        QStringList headings, rows;
        bool fits = true;
        When(PageReady, [&] {
            Act(QStringLiteral("LstOpt=1"));
            Press(QStringLiteral("CmdBackNext_1"));
            Act(QStringLiteral("TypeIn=12"));
            // Up to five presses, stopping once the result page (caption "Copy") is reached.
            for (int i = 0; i < 5 && Forward() != QLatin1String("Copy"); ++i)
                Press(QStringLiteral("CmdBackNext_1"));
            auto* results = Control<ui::TabStopList>(QStringLiteral("LstResults"));
            for (int i = 0; i < results->count(); ++i) {
                const QString row = results->item(i)->text();
                // The heading role holds how many leading characters of the row form its heading;
                // 0 means the row has none.
                const int heading =
                    results->item(i)->data(ui::TabStopDelegate::kHeadingRole).toInt();
                rows << row;
                headings << row.left(heading);
                if (heading > 0)
                    fits = fits && results->fontMetrics().horizontalAdvance(row.left(heading)) <
                                       results->Delegate()->HeadingColumn();
            }
            Press(QStringLiteral("CmdCancel"));
        });
        QString result;
        // The run is cancelled, so its return value and result are not checked here.
        PartWiz::TreeRun(QStringLiteral("WSP-2"), result);
        QCOMPARE(rows,
                 CommandLine({QStringLiteral("WSP-2"), "--choose", "11", "--type-in", "20=12"}));
        QCOMPARE(headings.first(), QString());  // the description spans the row
        QCOMPARE(headings.at(1), QStringLiteral("Part Number:"));
        QVERIFY(headings.contains(QStringLiteral("Price:")));
        // At least four rows must carry a heading; for 10 rows, fewer than 7 may be without one.
        QVERIFY2(headings.count(QString()) < headings.size() - 3, qPrintable(headings.join('|')));
        QVERIFY2(fits, "every heading fits its column, with a gap");
    }

    // A refused combination sends the user back to the page where the clashing options were
    // chosen, answers kept and the keyboard on the page; a change of answer and forward again
    // give the result.
    void refusalBackToTheClash() {
        // The refusal comes before the calibration dialog: the dialog is asked once, for the
        // combination that stands.
        Answerer answerer(QList<QStringList>{{"-20", "150", "°F"}});
        QString captionAfterRefusal;
        bool answersKept = false;
        QString focused;
        QStringList shown;
        When(PageReady, [&] {
            Act(QStringLiteral("LstOpt=1"));
            Press(QStringLiteral("CmdBackNext_1"));
            Act(QStringLiteral("LstOpt=2"));
            Press(QStringLiteral("CmdBackNext_1"));
            // The two clashing choices are made on this page.
            Act(QStringLiteral("GO0_1,GO1_1"));  // 0-10V with 85-265VAC
            Press(QStringLiteral("CmdBackNext_1"));
            // The second press takes the wizard past the last page. The refusal's message box is
            // answered OK by the Answerer and the wizard returns to the clash, so the caption
            // reads "Next >" again.
            Press(QStringLiteral("CmdBackNext_1"));
            captionAfterRefusal = Forward();
            answersKept = Control<QRadioButton>(QStringLiteral("GO0_1"))->isChecked() &&
                          Control<QRadioButton>(QStringLiteral("GO1_1"))->isChecked();
            // The cast guards against the wizard not being the active modal at this point.
            if (auto* view = qobject_cast<wizard::PartWizView*>(Modal(QStringLiteral("PartWiz"))))
                focused = view->FocusTarget() ? view->FocusTarget()->objectName() : QString();
            // Picking the other supply removes the clash, and the next two presses reach the
            // result.
            Act(QStringLiteral("GO1_0"));
            Press(QStringLiteral("CmdBackNext_1"));
            Press(QStringLiteral("CmdBackNext_1"));
            shown = Rows(QStringLiteral("LstResults"));
            Press(QStringLiteral("CmdCancel"));
        });
        // Preset so the test can show that a cancelled run leaves the result untouched.
        QString result = QStringLiteral("untouched");
        QVERIFY(!PartWiz::TreeRun(QStringLiteral("WTT-420"), result));
        QCOMPARE(result, QStringLiteral("untouched"));
        QCOMPARE(captionAfterRefusal, QStringLiteral("Next >"));
        QVERIFY(answersKept);
        QCOMPARE(focused, QStringLiteral("GO0_1"));
        QCOMPARE(answerer.messages,
                 QStringList{QStringLiteral("Cannot have;\n\nOutput 0-10V, 3-wire\n\nwith;\n\n"
                                            "Supply 85-265VAC")});
        // Only one detail dialog was opened, which proves the refusal came before it.
        QCOMPARE(answerer.dialogs, 1);
        QCOMPARE(shown, CommandLine({QStringLiteral("WTT-420"), "--choose", "11", "--choose", "24",
                                     "--choose", "31", "--detail", "24=-20|150|°F"}));
    }

    // Cancel in the calibration dialog: back on the last page; Finish asks again.
    void calibrationCancelled() {
        Answerer answerer(QList<QStringList>{{"3", "A1"}});
        // The first detail dialog is cancelled; the second consumes the details.
        answerer.cancelNextDialog = true;
        QString afterCancel;
        QStringList shown;
        When(PageReady, [&] {
            Press(QStringLiteral("CmdBackNext_1"));
            Press(QStringLiteral("CmdBackNext_1"));
            Press(QStringLiteral("CmdBackNext_1"));
            Act(QStringLiteral("Chk_1"));
            // This press is Finish; the dialog it opens is cancelled, so the caption read next
            // should still be "Finish".
            Press(QStringLiteral("CmdBackNext_1"));
            afterCancel = Forward();
            // Finish again opens the second dialog, which is answered with 3 and A1; the last two
            // presses are Copy and Close.
            Press(QStringLiteral("CmdBackNext_1"));
            shown = Rows(QStringLiteral("LstResults"));
            Press(QStringLiteral("CmdBackNext_1"));
            Press(QStringLiteral("CmdBackNext_1"));
        });
        QString result;
        QVERIFY(PartWiz::TreeRun(QStringLiteral("WAL-2R"), result));
        QCOMPARE(afterCancel, QStringLiteral("Finish"));
        QCOMPARE(answerer.dialogs, 2);
        QVERIFY(shown.contains(
            QStringLiteral("Accessories Spare relay module ( 3 x $12.50 = $37.50)")));
        QVERIFY(shown.contains(QStringLiteral("Price: $302.50")));
    }

    // Back from the result and Finish again: the dialog holds what was typed, not the
    // catalogue's defaults (OK without typing keeps it).
    void typedDetailsKeptForTheRun() {
        // The empty second list makes the second dialog get OK with nothing typed, so its fields
        // must already hold 3 and A1 from the first run.
        Answerer answerer(QList<QStringList>{{"3", "A1"}, {}});
        QStringList first, second;
        When(PageReady, [&] {
            Press(QStringLiteral("CmdBackNext_1"));
            Press(QStringLiteral("CmdBackNext_1"));
            Press(QStringLiteral("CmdBackNext_1"));
            Act(QStringLiteral("Chk_1"));
            Press(QStringLiteral("CmdBackNext_1"));
            first = Rows(QStringLiteral("LstResults"));
            // Back from the result page, then Finish again opens the detail dialog a second time.
            Press(QStringLiteral("CmdBackNext_0"));
            Press(QStringLiteral("CmdBackNext_1"));
            second = Rows(QStringLiteral("LstResults"));
            Press(QStringLiteral("CmdCancel"));
        });
        QString result;
        PartWiz::TreeRun(QStringLiteral("WAL-2R"), result);
        QCOMPARE(answerer.dialogs, 2);
        const QString line =
            QStringLiteral("Accessories Spare relay module ( 3 x $12.50 = $37.50)");
        QVERIFY2(first.contains(line), qPrintable(first.join(u'|')));
        QVERIFY2(second.contains(line), qPrintable(second.join(u'|')));
    }

    // Both Cancel and closing the window itself end the run with false.
    void cancelAndTitleBar() {
        When(PageReady, [] { Press(QStringLiteral("CmdCancel")); });
        QString result;
        QVERIFY(!PartWiz::TreeRun(QStringLiteral("WSP-2"), result));

        When(PageReady, [] { Modal(QStringLiteral("PartWiz"))->close(); });
        QVERIFY(!PartWiz::TreeRun(QStringLiteral("WSP-2"), result));
    }

    // The finder's order button hands a wizard part over; the result lands in the output pane.
    void fromTheFinder() {
        // The finder is used without its window: Form_Load prepares it, and the order handler runs
        // the wizard, blocking until the queued steps close it.
        finder::qsg finder;
        finder.Form_Load();
        finder.SelectedItem = QStringLiteral("WSP-2");
        When(PageReady, [] {
            Act(QStringLiteral("LstOpt=1"));
            Press(QStringLiteral("CmdBackNext_1"));
            Act(QStringLiteral("TypeIn=12"));
            Press(QStringLiteral("CmdBackNext_1"));
            Press(QStringLiteral("CmdBackNext_1"));
            Press(QStringLiteral("CmdBackNext_1"));  // Copy
            Press(QStringLiteral("CmdBackNext_1"));  // Close
        });
        finder.cmdOrder_Click();
        QCOMPARE(finder.LastOrder, finder::OrderResult::Wizard);
        const QStringList expected =
            CommandLine({QStringLiteral("WSP-2"), "--choose", "11", "--type-in", "20=12"});
        // The pane text ends with the result's lines, each ending in CR LF, followed by one more
        // CR LF.
        QVERIFY2(finder.WizardResults.Text.endsWith(expected.join(QStringLiteral("\r\n")) +
                                                    QStringLiteral("\r\n\r\n")),
                 qPrintable(finder.WizardResults.Text));
    }

    // An order from the keyboard alone: the search text, the result list, the wizard's pages (a
    // list row, a typed number, defaults taken with Enter) and its result in the output pane.
    void keyboardOnlyOrder() {
        // The real finder window is shown so key clicks reach its widgets.
        finder::QsgView view;
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        auto* textSearch = view.findChild<QRadioButton*>(QStringLiteral("optSearchType_1"));
        // Space on the radio button selects the text search.
        QTest::keyClick(textSearch, Qt::Key_Space);
        auto* filter = view.findChild<QLineEdit*>(QStringLiteral("Filter"));
        QTest::keyClicks(filter, QStringLiteral("WSP-2"));
        auto* results = view.findChild<ui::ListBoxView*>(QStringLiteral("List1"));
        // Waits for the filter to narrow the list to the single part.
        QTRY_COMPARE(results->model()->rowCount(), 1);
        QCOMPARE(filter->nextInFocusChain(), results);

        // Each key goes where the keyboard is in the wizard; Tab moves it on until `ready`.
        auto key = [](int k) {
            QDialog* wiz = Modal(QStringLiteral("PartWiz"));
            // Keys are sent to whichever widget in the wizard has focus.
            QTest::keyClick(wiz->focusWidget(), Qt::Key(k));
        };
        auto tabTo = [&](const QString& name) {
            // Presses Tab at most 20 times; it returns false if the named control never gets
            // focus.
            for (int i = 0; i < 20; ++i) {
                QWidget* focus = Modal(QStringLiteral("PartWiz"))->focusWidget();
                if (focus && focus->objectName() == name)
                    return true;
                key(Qt::Key_Tab);
            }
            return false;
        };
        bool reached = false;
        When(PageReady, [&] {
            reached = tabTo(QStringLiteral("LstOpt"));
            key(Qt::Key_Home);
            key(Qt::Key_Down);
            key(Qt::Key_Return);  // the list's Enter is Next
            // After Enter on the list the next page loads, so the wizard is polled again before
            // continuing.
            When(PageReady, [&] {
                reached = reached && tabTo(QStringLiteral("TypeIn"));
                QTest::keyClicks(Modal(QStringLiteral("PartWiz"))->focusWidget(),
                                 QStringLiteral("12"));
                // Once Close ends the wizard, Modal returns null and no further keys are sent.
                for (int i = 0; i < 5; ++i)  // Next, Next, Finish, Copy, Close
                    if (Modal(QStringLiteral("PartWiz")))
                        key(Qt::Key_Return);
            });
        });
        // The arrow only reaches the row; Enter orders it.
        QTest::keyClick(results, Qt::Key_Down);
        // After the arrow alone, no wizard is open yet.
        QVERIFY(!Modal(QStringLiteral("PartWiz")));
        // This click opens the wizard, and it only returns after the queued steps have closed it.
        QTest::keyClick(results, Qt::Key_Return);
        QVERIFY(reached);
        const QStringList expected =
            CommandLine({QStringLiteral("WSP-2"), "--choose", "11", "--type-in", "20=12"});
        auto* pane = view.findChild<QPlainTextEdit*>(QStringLiteral("WizardResults"));
        // The pane's plain text uses '\n' line ends, with one more line end after the result.
        QVERIFY2(pane->toPlainText().endsWith(expected.join(u'\n') + QStringLiteral("\n\n")),
                 qPrintable(pane->toPlainText()));
    }

    // A product without pages: the wizard says so and only Cancel is left.
    void noPages() {
        // WPS-24 is the product used here with no pages.
        QString status;
        bool forwardEnabled = true;
        When(PageReady, [&] {
            status = Control<QLabel>(QStringLiteral("LabInst"))->text();
            // On such a product the forward button must be disabled.
            forwardEnabled = Control<QPushButton>(QStringLiteral("CmdBackNext_1"))->isEnabled();
            Press(QStringLiteral("CmdCancel"));
        });
        QString result;
        QVERIFY(!PartWiz::TreeRun(QStringLiteral("WPS-24"), result));
        QCOMPARE(status, QStringLiteral("There are no step details."));
        QVERIFY(!forwardEnabled);
    }
};

// QTEST_MAIN creates the application object and runs every private slot in order, calling cleanup
// after each one.
QTEST_MAIN(tst_PartWizWindow)
#include "tst_partwizwindow.moc"
