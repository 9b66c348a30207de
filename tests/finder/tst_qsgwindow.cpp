// The finder window driven through its widgets offscreen: the guide in both navigation modes,
// the type filter, the text search as the user types, the order button, the output pane, the
// hover help and the closing question.
#include "FinderFixture.h"
#include "TestCatalogue.h"
#include "common/FileSizeLimit.h"
#include "common/ScriptedToolkit.h"
#include "finder/qt/QsgView.h"
#include "finder/qt/QsgWindow.h"
#include "help/qt/UserGuideWindow.h"
#include "startup/modsqg.h"
#include "ui/qt/ListBoxView.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTimer>
#include <QtTest>

#include <cstdio>
#include <memory>
#include <optional>

using finder::QsgView;

namespace {

QString PriceText(const QString& description, const QString& item, const QString& price) {
    return description + "\nPart Number: " + item + "\n Price: " + price + "\n\n";
}

template <typename T>
T* Child(QWidget& view, const QString& name) {
    T* widget = view.findChild<T*>(name);
    if (!widget)
        qFatal("no widget %s", qPrintable(name));
    return widget;
}

using ui::ListBoxView;

void ClickRow(ListBoxView* list, int row) {
    const QRect rect = list->visualRect(list->model()->index(row, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
}

int Count(ListBoxView* list) {
    return list->model()->rowCount();
}

// The row as the logic holds it (handlers and the command line read these texts).
QString Row(ListBoxView* list, int row) {
    return list->Model()->List().List(row);
}

// Radio buttons and check boxes take clicks on their indicator and caption only.
void ClickButton(QWidget* button) {
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

void DoubleClickRow(ListBoxView* list, int row) {
    const QRect rect = list->visualRect(list->model()->index(row, 0));
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rect.center());
}

void Hover(QWidget* widget) {
    const QPointF local(widget->width() / 2, widget->height() / 2);
    QMouseEvent move(QEvent::MouseMove, local, widget->mapToGlobal(local), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

}  // namespace

class tst_qsgwindow : public QObject {
    Q_OBJECT

private:
    std::optional<ScriptedToolkit> toolkit;  // fresh for each test
    ui::ScriptedServices* services = nullptr;
    QTemporaryDir settingsFolder;

    // Shows the window and waits for the first activation to fill the input list.
    static bool Started(QsgView& view) {
        view.show();
        ListBoxView* inputs = Child<ListBoxView>(view, "lstQSG_0");
        return QTest::qWaitFor([&] { return Count(inputs) > 0; });
    }

private slots:
    void initTestCase() {
        // The window's remembered choices live in a folder of the test's own.
        QVERIFY(settingsFolder.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsFolder.path());
        OpenTestCatalogue(MakeCatalogueFolder(FinderFixtureSql()));
    }
    void init() {
        QsgView::Settings().clear();
        services = &toolkit.emplace().services();
        services->onDoEvents = [] { QCoreApplication::processEvents(); };
    }
    void cleanup() {
        QVERIFY(QApplication::topLevelWidgets().isEmpty());
        toolkit.reset();
        services = nullptr;
    }

    void controlsAtStart() {
        QsgView view;
        QVERIFY(Started(view));
        QCOMPARE(view.windowTitle(), QString("ZELT Price List 2019 Issue 1"));
        QCOMPARE(Child<QRadioButton>(view, "optClick_0")->text(), QString("&One click forward"));
        QVERIFY(Child<QRadioButton>(view, "optClick_0")->isChecked());
        QVERIFY(Child<QRadioButton>(view, "optSearchType_0")->isChecked());
        QCOMPARE(Child<QPushButton>(view, "cmdOrder")->text(), QString("Ordering &Wizard"));
        QVERIFY(!Child<QPushButton>(view, "cmdOrder")->isEnabled());
        QVERIFY(Child<QCheckBox>(view, "chkProdTypes_0")->isChecked());
        QVERIFY(Child<QCheckBox>(view, "chkProdTypes_1")->isChecked());
        QVERIFY(!Child<QCheckBox>(view, "chkProdTypes_2")->isChecked());
        QCOMPARE(Child<QCheckBox>(view, "chkProdTypes_4")->text(), QString("Phase Out"));
        QVERIFY(Child<QWidget>(view, "picQSG_0")->isVisible());
        QVERIFY(!Child<QWidget>(view, "picQSG_1")->isVisible());
        QCOMPARE(Row(Child<ListBoxView>(view, "lstQSG_0"), 0), QString("Amps > 20\t2"));
        QCOMPARE(Child<QLabel>(view, "ReportStatus")->text(), QString());
        QCOMPARE(Child<QPlainTextEdit>(view, "WizardResults")->toPlainText(), QString());

        // A window that grows gives the room to the lists and the output pane.
        QPlainTextEdit* pane = Child<QPlainTextEdit>(view, "WizardResults");
        ListBoxView* inputs = Child<ListBoxView>(view, "lstQSG_0");
        const int paneHeight = pane->height();
        const int listHeight = inputs->height();
        view.resize(view.width() + 200, view.height() + 300);
        QTRY_VERIFY2(pane->height() > paneHeight, qPrintable(QString("pane %1 -> %2, list %3 -> %4")
                                                                 .arg(paneHeight)
                                                                 .arg(pane->height())
                                                                 .arg(listHeight)
                                                                 .arg(inputs->height())));
        QVERIFY(inputs->height() > listHeight);
        QVERIFY(pane->width() > 0);
    }

    void guideOneClick() {
        QsgView view;
        QVERIFY(Started(view));
        ClickRow(Child<ListBoxView>(view, "lstQSG_0"), 1);
        ListBoxView* functions = Child<ListBoxView>(view, "lstQSG_1");
        QVERIFY(functions->isVisible());
        QVERIFY(!Child<ListBoxView>(view, "lstQSG_0")->isVisible());
        QCOMPARE(Count(functions), 2);
        QCOMPARE(Child<QRadioButton>(view, "optSelect_0")->text(), QString("Volts"));
        QVERIFY(Child<QRadioButton>(view, "optSelect_1")->isChecked());

        ClickRow(functions, 1);
        ListBoxView* outputs = Child<ListBoxView>(view, "lstQSG_2");
        QVERIFY(outputs->isVisible());
        QCOMPARE(Row(outputs, 0), QString("Current\t40"));

        ClickRow(outputs, 0);
        ListBoxView* products = Child<ListBoxView>(view, "lstQSG_3");
        QVERIFY(products->isVisible() && outputs->isVisible());
        QCOMPARE(Count(products), 4);
        QCOMPARE(view.Logic().ReportStatus.Caption, QString("Select Products . . . "));
        QCOMPARE(Child<QLabel>(view, "ReportStatus")->text(),
                 QString("4 products: click one or press Enter to price it"));

        ClickRow(products, 0);
        QCOMPARE(Child<QLabel>(view, "ReportStatus")->text(),
                 QString("A-100 is a Premier product"));
        QVERIFY(Child<QPushButton>(view, "cmdOrder")->isEnabled());
        QCOMPARE(Child<QPlainTextEdit>(view, "WizardResults")->toPlainText(),
                 PriceText("Alpha isolator", "A-100", "$1,234.50"));

        // The step button shows its list again without a query.
        ClickButton(Child<QRadioButton>(view, "optSelect_0"));
        QVERIFY(Child<ListBoxView>(view, "lstQSG_0")->isVisible());
        QVERIFY(!products->isVisible());
    }

    // "Add to quote" adds the part priced last only while that part is the one chosen, and
    // names it; a restarted guide or the text search takes the offer back.
    void addToQuoteOnlyForTheChosenPart() {
        QStringList added;
        finder::SetQuoteHooks({[&added](const QString& part) { added << part; }, [] {}, {}, {}});
        QsgView view;
        QVERIFY(Started(view));
        QPushButton* add = Child<QPushButton>(view, "cmdAddToQuote");
        QVERIFY(!add->isEnabled());
        auto price = [&view] {
            ClickRow(Child<ListBoxView>(view, "lstQSG_0"), 1);
            ClickRow(Child<ListBoxView>(view, "lstQSG_1"), 1);
            ClickRow(Child<ListBoxView>(view, "lstQSG_2"), 0);
            ClickRow(Child<ListBoxView>(view, "lstQSG_3"), 0);
        };
        price();
        QVERIFY(add->isEnabled());
        QCOMPARE(add->text(), QString("Add A-100 to &quote"));
        add->click();
        QCOMPARE(added, QStringList{"A-100"});

        // Another product type ticked: the guide restarts, nothing is chosen.
        ClickButton(Child<QCheckBox>(view, "chkProdTypes_2"));
        QVERIFY(!Child<QPushButton>(view, "cmdOrder")->isEnabled());
        QVERIFY(!add->isEnabled());
        QCOMPARE(add->text(), QString("Add to &quote"));
        add->click();
        QCOMPARE(added.size(), 1);

        // Priced again, then the text search: its list has no row chosen.
        ClickButton(Child<QCheckBox>(view, "chkProdTypes_2"));
        price();
        QVERIFY(add->isEnabled());
        ClickButton(Child<QRadioButton>(view, "optSearchType_1"));
        QVERIFY(!add->isEnabled());
        finder::SetQuoteHooks({});
    }

    void guideDoubleClick() {
        QsgView view;
        QVERIFY(Started(view));
        ClickButton(Child<QRadioButton>(view, "optClick_1"));
        QVERIFY(view.Logic().optClick[1].Value);

        ListBoxView* inputs = Child<ListBoxView>(view, "lstQSG_0");
        ListBoxView* functions = Child<ListBoxView>(view, "lstQSG_1");
        ClickRow(inputs, 1);
        QCOMPARE(Count(functions), 2);
        QVERIFY(!functions->isVisible());
        QVERIFY(Child<QRadioButton>(view, "optSelect_1")->isEnabled());
        DoubleClickRow(inputs, 1);
        QTRY_VERIFY(functions->isVisible());

        ClickRow(functions, 1);
        ClickButton(Child<QRadioButton>(view, "optSelect_2"));
        ListBoxView* outputs = Child<ListBoxView>(view, "lstQSG_2");
        QVERIFY(outputs->isVisible());
        ClickRow(outputs, 0);
        ListBoxView* products = Child<ListBoxView>(view, "lstQSG_3");
        ClickRow(products, 3);
        QVERIFY(Child<QPushButton>(view, "cmdOrder")->isEnabled());
        QPlainTextEdit* pane = Child<QPlainTextEdit>(view, "WizardResults");
        QCOMPARE(pane->toPlainText(), QString());
        DoubleClickRow(products, 3);
        QTRY_COMPARE(pane->toPlainText(), PriceText("Alpha single switch", "A-ONE", "$80.00"));

        // The order button adds the same block again.
        QTest::mouseClick(Child<QPushButton>(view, "cmdOrder"), Qt::LeftButton);
        QCOMPARE(pane->toPlainText(),
                 PriceText("Alpha single switch", "A-ONE", "$80.00").repeated(2));
    }

    void typeFilterAndRestart() {
        QsgView view;
        QVERIFY(Started(view));
        ListBoxView* inputs = Child<ListBoxView>(view, "lstQSG_0");
        ClickButton(Child<QCheckBox>(view, "chkProdTypes_0"));
        QCOMPARE(Count(inputs), 1);
        QCOMPARE(Row(inputs, 0), QString("Amps > 20\t2"));
        ClickButton(Child<QCheckBox>(view, "chkProdTypes_1"));
        QCOMPARE(Count(inputs), 0);
        QCOMPARE(Child<QLabel>(view, "ReportStatus")->text(),
                 QString("Must select at least one Include"));
        ClickButton(Child<QCheckBox>(view, "chkProdTypes_4"));
        QCOMPARE(Count(inputs), 1);
        QCOMPARE(Row(inputs, 0), QString("Ohms\t3"));

        // Text Search and back restarts the guide.
        ClickButton(Child<QRadioButton>(view, "optSearchType_1"));
        QVERIFY(Child<QWidget>(view, "picQSG_1")->isVisible());
        QVERIFY(!Child<QWidget>(view, "picQSG_0")->isVisible());
        ClickButton(Child<QRadioButton>(view, "optSearchType_0"));
        QVERIFY(Child<QWidget>(view, "picQSG_0")->isVisible());
        QVERIFY(!Child<QWidget>(view, "picQSG_1")->isVisible());
        QCOMPARE(Count(inputs), 1);
    }

    void textSearchAsTheUserTypes() {
        QsgView view;
        QVERIFY(Started(view));
        ClickButton(Child<QRadioButton>(view, "optSearchType_1"));
        QLineEdit* filter = Child<QLineEdit>(view, "Filter");
        ListBoxView* results = Child<ListBoxView>(view, "List1");
        QTest::keyClick(filter, 'a');
        QCOMPARE(Count(results), 0);
        // Typed while the rows are read in the background: the list follows when they are.
        QTest::keyClick(filter, 'l');
        QTRY_COMPARE(Count(results), 4);
        // One character left: the list empties, the order button with it.
        ClickRow(results, 0);
        QVERIFY(Child<QPushButton>(view, "cmdOrder")->isEnabled());
        QTest::keyClick(filter, Qt::Key_Backspace);
        QCOMPARE(Count(results), 0);
        QVERIFY(!Child<QPushButton>(view, "cmdOrder")->isEnabled());

        // A discontinued part is never listed, even typed exactly; no match is no error.
        filter->clear();
        QTest::keyClicks(filter, "D-OLD");
        QCOMPARE(Count(results), 0);
        QCOMPARE(Child<QLabel>(view, "ReportStatus")->text(),
                 QString("No products match \"D-OLD\""));
    }

    // The rows keep their texts for the handlers; the screen shows their columns without the
    // program's keys, in aligned columns, the type by name and the description whole.
    void listsShowColumnsNotKeys() {
        QsgView view;
        view.resize(900, 700);
        QVERIFY(Started(view));
        ListBoxView* inputs = Child<ListBoxView>(view, "lstQSG_0");
        QCOMPARE(inputs->model()->columnCount(), 1);
        QCOMPARE(Row(inputs, 0), QString("Amps > 20\t2"));
        QCOMPARE(inputs->model()->index(0, 0).data().toString(), QString("Amps > 20"));

        ClickButton(Child<QRadioButton>(view, "optSearchType_1"));
        QTest::keyClicks(Child<QLineEdit>(view, "Filter"), "alpha");
        ListBoxView* results = Child<ListBoxView>(view, "List1");
        QTRY_COMPARE(Count(results), 4);
        const QAbstractItemModel* model = results->model();
        QCOMPARE(model->columnCount(), 3);
        const QString row = Row(results, 1);
        QCOMPARE(row, "A-100\t" + finder::PadDescription("Alpha isolator") + "\t1\t");
        QCOMPARE(model->index(1, 0).data().toString(), QString("A-100"));
        QCOMPARE(model->index(1, 1).data().toString(), QString("Alpha isolator"));
        QCOMPARE(model->index(1, 2).data().toString(), QString("Premier"));
        QVERIFY(model->index(1, 1).data(Qt::ToolTipRole).toString().contains("Alpha isolator"));
        // A description past the row's 60 characters is shown whole, and whole in the tooltip.
        const QString whole =
            "Alpha isolator, long description that runs well past the sixty character column";
        QCOMPARE(Row(results, 2), "A-200\t" + whole.left(60) + "\t1\t");
        QCOMPARE(model->index(2, 1).data().toString(), whole);
        QVERIFY(model->index(2, 0).data(Qt::ToolTipRole).toString().contains(whole));
        // Every row's description starts in one column, whatever its part number's length.
        const int descriptionLeft = results->visualRect(model->index(0, 1)).left();
        for (int r = 0; r < Count(results); ++r) {
            QCOMPARE(results->visualRect(model->index(r, 1)).left(), descriptionLeft);
            const QString part = model->index(r, 0).data().toString();
            QVERIFY2(results->fontMetrics().horizontalAdvance(part) < results->columnWidth(0),
                     qPrintable(part));
        }
    }

    // A description longer than the row's 60 characters: the row keeps its cut field, the
    // screen the whole text (elided only when narrow, whole in the tooltip).
    void longDescriptionShownWhole() {
        finder::qsg logic;  // a bare logic whose list is filled by hand
        const QString whole = QString(
            "Isolator, loop powered, 4-20mA/0-10V in, 4-20mA out, "
            "with a very long description indeed");
        logic.List1.AddItem("LONG-1\t" + finder::PadDescription(whole) + "\t2\t", whole, true);
        logic.List1.AddItem("S\t" + finder::PadDescription("Short") + "\t1\t");
        ui::ListColumn part, description;
        part.Title = "Part number";
        description.Title = "Description";
        description.Field = 1;
        description.Stretch = description.Whole = true;
        ui::ListBoxView list(&logic.List1, {part, description});
        list.Show(1);
        QCOMPARE(list.model()->index(0, 1).data().toString(), whole);
        QVERIFY(list.model()->index(0, 1).data(Qt::ToolTipRole).toString().contains(whole));
        QCOMPARE(list.model()->index(1, 1).data().toString(), QString("Short"));
        QCOMPARE(logic.List1.List(0).section('\t', 1, 1).size(), 60);
        QCOMPARE(list.textElideMode(), Qt::ElideRight);
    }

    void quickTypingLeavesOneCompletedSearch() {
        QsgView view;
        QVERIFY(Started(view));
        ClickButton(Child<QRadioButton>(view, "optSearchType_1"));
        QLineEdit* filter = Child<QLineEdit>(view, "Filter");
        ListBoxView* results = Child<ListBoxView>(view, "List1");
        finder::qsg& logic = view.Logic();

        int completed = 0;
        QString status;
        const ui::Form::Subscription watch = logic.OnChange([&] {
            if (status == "Searching fields....." && logic.ReportStatus.Caption.isEmpty())
                ++completed;
            status = logic.ReportStatus.Caption;
        });
        // Keystrokes arrive while each search pumps events.
        QString keys = "pha co";
        services->onDoEvents = [&] {
            if (!keys.isEmpty()) {
                const QChar key = keys.front();
                keys.remove(0, 1);
                QTest::keyClick(filter, key.toLatin1());
            }
            QCoreApplication::processEvents();
        };
        QTest::keyClicks(filter, "al");
        QTRY_VERIFY(keys.isEmpty() && !logic.Timer1.Enabled && !logic.ListBusy);
        QCOMPARE(completed, 1);
        QCOMPARE(filter->text(), QString("alpha co"));
        QCOMPARE(Count(results), 1);
        QVERIFY(Row(results, 0).startsWith("A-WIZ\t"));
        QVERIFY(!Child<QTimer>(view, "Timer1")->isActive());
        services->onDoEvents = [] { QCoreApplication::processEvents(); };
    }

    void outputPaneTrimsAndKeepsUserText() {
        QsgView view;
        QVERIFY(Started(view));
        QPlainTextEdit* pane = Child<QPlainTextEdit>(view, "WizardResults");
        // The user's own text counts towards the pane's length (a line break counts two).
        const QString line = QString(99, 'x');
        QString typed;
        for (int i = 0; i < 211; ++i)
            typed += line + "\n";
        pane->setPlainText(typed);
        QCOMPARE(view.Logic().WizardResults.Text.size(), qsizetype(211 * 101));
        ClickButton(Child<QRadioButton>(view, "optClick_1"));
        ClickRow(Child<ListBoxView>(view, "lstQSG_0"), 1);
        ClickButton(Child<QRadioButton>(view, "optSelect_1"));
        ClickRow(Child<ListBoxView>(view, "lstQSG_1"), 1);
        ClickButton(Child<QRadioButton>(view, "optSelect_2"));
        ClickRow(Child<ListBoxView>(view, "lstQSG_2"), 0);
        ClickRow(Child<ListBoxView>(view, "lstQSG_3"), 0);
        QTest::mouseClick(Child<QPushButton>(view, "cmdOrder"), Qt::LeftButton);
        QString kept = typed;
        kept.replace("\n", "\r\n");
        kept = kept.mid(1999);
        kept.replace("\r\n", "\n");
        QCOMPARE(pane->toPlainText(), kept + PriceText("Alpha isolator", "A-100", "$1,234.50"));
    }

    void hoverHelp() {
        QsgView view;
        QVERIFY(Started(view));
        QLabel* helper = Child<QLabel>(view, "Helper");
        Hover(Child<QPushButton>(view, "cmdOrder"));
        QVERIFY(helper->text().startsWith("The ordering wizard will build"));
        // A type box inside the guide panel: its own help, not the panel's.
        Hover(Child<QCheckBox>(view, "chkProdTypes_4"));
        QVERIFY2(helper->text().startsWith("Phase-out products"), qPrintable(helper->text()));
        Hover(Child<ListBoxView>(view, "lstQSG_0")->viewport());
        QCOMPARE(helper->text(), QString("Select a product input."));
        Hover(Child<QWidget>(view, "picQSG_0"));
        QVERIFY(helper->text().startsWith("The QSG can find products"));
        QCOMPARE(helper->palette().color(QPalette::Window), QColor(Qt::white));

        // A key without help empties the label without a flash.
        QList<QColor> shown;
        {
            // The window refreshes first (it subscribed first), then this looks at the label.
            const ui::Form::Subscription watch =
                view.Logic().OnChange([&] { shown << helper->palette().color(QPalette::Window); });
            view.Logic().MouseMove("no such key");
        }
        QCOMPARE(helper->text(), QString());
        QVERIFY(!shown.isEmpty());
        for (const QColor& colour : shown)
            QCOMPARE(colour, QColor(Qt::white));
    }

    // The help box follows the keyboard as it follows the mouse.
    void helpFollowsFocus() {
        QsgView view;
        QVERIFY(Started(view));
        view.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&view));
        QLabel* helper = Child<QLabel>(view, "Helper");
        Child<QWidget>(view, "lstQSG_0")->setFocus();
        QCOMPARE(helper->text(), QString("Select a product input."));
        Child<QWidget>(view, "WizardResults")->setFocus();
        QVERIFY2(helper->text().startsWith("Output from the ordering wizard"),
                 qPrintable(helper->text()));
    }

    // Every action has a keyboard path: the lists take the focus and keep it as the guide moves
    // on, Tab leaves the output pane, Enter on a product presses the order button.
    void keyboard() {
        QsgView view;
        QVERIFY(Started(view));
        for (const char* name : {"lstQSG_0", "lstQSG_1", "lstQSG_2", "lstQSG_3", "List1"})
            QCOMPARE(Child<ListBoxView>(view, name)->focusPolicy(), Qt::StrongFocus);
        QVERIFY(Child<QPlainTextEdit>(view, "WizardResults")->tabChangesFocus());

        // One-click forward by keyboard: arrows and type-ahead only move; Enter goes on.
        ListBoxView* inputs = Child<ListBoxView>(view, "lstQSG_0");
        ListBoxView* functions = Child<ListBoxView>(view, "lstQSG_1");
        QTest::keyClick(inputs, Qt::Key_Down);
        QTest::keyClick(inputs, Qt::Key_Down);
        QCOMPARE(inputs->CurrentRow(), 1);
        QVERIFY(!functions->isVisible());
        QCOMPARE(view.Logic().SelectedInput, QString());
        view.Refresh();  // a refresh keeps the row the keyboard reached
        QCOMPARE(inputs->CurrentRow(), 1);
        QTest::keyClicks(inputs, "V");
        QVERIFY(!functions->isVisible());
        QTest::keyClick(inputs, Qt::Key_Return);
        QTRY_VERIFY(functions->isVisible());
        QCOMPARE(view.Logic().SelectedInput, QString("1"));
        // Type-ahead: the first letters reach the row, Enter chooses it.
        QTest::keyClicks(functions, "I");
        ListBoxView* outputs = Child<ListBoxView>(view, "lstQSG_2");
        QVERIFY(!outputs->isVisible());
        QTest::keyClick(functions, Qt::Key_Return);
        QTRY_VERIFY(outputs->isVisible());
        QCOMPARE(view.Logic().SelectedFunction, QString("20"));
        QTest::keyClick(outputs, Qt::Key_Home);
        QTest::keyClick(outputs, Qt::Key_Return);
        ListBoxView* products = Child<ListBoxView>(view, "lstQSG_3");
        QTRY_COMPARE(Count(products), 4);

        // Double-click forward: arrows on the products price nothing; Enter presses the order
        // button for the row reached.
        view.Logic().optClick[0].Value = false;
        view.Logic().optClick[1].Value = true;
        QTest::keyClick(products, Qt::Key_End);
        QTest::keyClick(products, Qt::Key_Home);
        QPlainTextEdit* pane = Child<QPlainTextEdit>(view, "WizardResults");
        QCOMPARE(pane->toPlainText(), QString());
        QTest::keyClick(products, Qt::Key_Return);
        QCOMPARE(pane->toPlainText(), PriceText("Alpha isolator", "A-100", "$1,234.50"));

        // Text search from the keyboard: type, Tab into the list, arrow (nothing priced), Enter.
        view.Logic().optClick[0].Value = true;
        view.Logic().optClick[1].Value = false;
        ClickButton(Child<QRadioButton>(view, "optSearchType_1"));
        QLineEdit* filter = Child<QLineEdit>(view, "Filter");
        QTest::keyClicks(filter, "mounting");
        ListBoxView* results = Child<ListBoxView>(view, "List1");
        QTRY_COMPARE(Count(results), 1);
        QCOMPARE(filter->nextInFocusChain(), results);
        QTest::keyClick(results, Qt::Key_Down);
        QApplication::processEvents();
        QVERIFY(!pane->toPlainText().contains("ACC-1"));
        QTest::keyClick(results, Qt::Key_Return);
        QTRY_VERIFY(pane->toPlainText().contains("ACC-1"));
    }

    // Double-click forward: Enter on the output list takes the keyboard to the products.
    void enterMovesFocusOnInDoubleClickMode() {
        QsgView view;
        QVERIFY(Started(view));
        QApplication::setActiveWindow(&view);
        ClickButton(Child<QRadioButton>(view, "optClick_1"));
        ListBoxView* inputs = Child<ListBoxView>(view, "lstQSG_0");
        inputs->setFocus();
        QTest::keyClick(inputs, Qt::Key_Down);
        QTest::keyClick(inputs, Qt::Key_Down);
        QTest::keyClick(inputs, Qt::Key_Return);
        ListBoxView* functions = Child<ListBoxView>(view, "lstQSG_1");
        QTRY_VERIFY(functions->isVisible());
        QTest::keyClick(functions, Qt::Key_End);
        QTest::keyClick(functions, Qt::Key_Return);
        ListBoxView* outputs = Child<ListBoxView>(view, "lstQSG_2");
        QTRY_VERIFY(outputs->isVisible());
        QTest::keyClick(outputs, Qt::Key_Home);
        QTest::keyClick(outputs, Qt::Key_Return);
        ListBoxView* products = Child<ListBoxView>(view, "lstQSG_3");
        QTRY_COMPARE(Count(products), 4);
        if (QApplication::focusWidget())
            QCOMPARE(QApplication::focusWidget(), products);
    }

    // One-click forward hides the list clicked; the focus goes to the list that replaces it,
    // never to the output pane.
    void focusFollowsTheGuide() {
        QsgView view;
        QVERIFY(Started(view));
        QApplication::setActiveWindow(&view);
        ListBoxView* inputs = Child<ListBoxView>(view, "lstQSG_0");
        inputs->setFocus();
        ClickRow(inputs, 1);
        ListBoxView* functions = Child<ListBoxView>(view, "lstQSG_1");
        QVERIFY(functions->isVisible());
        // Where the platform tracks focus, the next step's list has it.
        if (QApplication::focusWidget())
            QCOMPARE(QApplication::focusWidget(), functions);
        QVERIFY(!Child<QPlainTextEdit>(view, "WizardResults")->hasFocus());
    }

    void outputPaneActions() {
        QsgView view;
        QVERIFY(Started(view));
        ClickRow(Child<ListBoxView>(view, "lstQSG_0"), 1);
        ClickRow(Child<ListBoxView>(view, "lstQSG_1"), 1);
        ClickRow(Child<ListBoxView>(view, "lstQSG_2"), 0);
        ClickRow(Child<ListBoxView>(view, "lstQSG_3"), 0);
        const QString text = view.Logic().WizardResults.Text;
        QVERIFY(text.contains("\r\n"));

        // Save As writes the pane's text exactly, with the platform's line ends.
        QTemporaryDir folder;
        const QString path = folder.filePath("output.txt");
        QString error;
        QVERIFY(view.SaveResults(path, error));
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QString expected = text;
        expected.replace("\r\n", "\n");
        QCOMPARE(QString::fromUtf8(saved.readAll()), expected);
        QVERIFY(!view.SaveResults(folder.filePath("no/such/folder/output.txt"), error));
        QVERIFY(!error.isEmpty());
        {
            // A full disk (a file size limit stands in for it) leaves the saved file as it was.
            const FileSizeLimit full(0);
            QVERIFY(!view.SaveResults(path, error));
        }
        QCOMPARE(error, QStringLiteral("File too large"));
        QVERIFY(saved.seek(0));
        QCOMPARE(QString::fromUtf8(saved.readAll()), expected);
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"output.txt"});

        QPushButton* clear = Child<QPushButton>(view, "cmdClear");
        QVERIFY(clear->isEnabled());
        clear->click();
        QCOMPARE(Child<QPlainTextEdit>(view, "WizardResults")->toPlainText(), QString());
        QCOMPARE(view.Logic().WizardResults.Text, QString());
        QVERIFY(!clear->isEnabled());
        QVERIFY(!Child<QPushButton>(view, "cmdSaveAs")->isEnabled());
        QVERIFY(!Child<QPushButton>(view, "cmdPrint")->isEnabled());

        // Ctrl+Z brings the cleared text back, once; new output ends the offer.
        auto* undo = view.findChild<QAction*>("actionUndoClear");
        QVERIFY(undo && undo->isEnabled());
        QCOMPARE(undo->shortcut(), QKeySequence(QKeySequence::Undo));
        undo->trigger();
        QCOMPARE(view.Logic().WizardResults.Text, text);
        QCOMPARE(Child<QPlainTextEdit>(view, "WizardResults")->toPlainText(),
                 QString(text).replace("\r\n", "\n"));
        QVERIFY(!undo->isEnabled());
        clear->click();
        view.Logic().cmdOrder_Click();
        view.Refresh();
        QVERIFY(!view.Logic().WizardResults.Text.isEmpty());
        QVERIFY(!undo->isEnabled());
    }

    // The menu bar: File, Edit, View, Help; Ctrl+F goes to the text search, About names the
    // version and the catalogue.
    void menuBar() {
        QsgView view;
        QVERIFY(Started(view));
        auto* bar = Child<QMenuBar>(view, "MenuBar");
        QStringList titles;
        for (QAction* menu : bar->actions())
            titles << menu->text();
        QCOMPARE(titles, (QStringList{"&File", "&Edit", "&View", "&Help"}));
        auto action = [&view](const char* name) {
            auto* found = view.findChild<QAction*>(name);
            if (!found)
                qFatal("no action %s", name);
            return found;
        };
        QCOMPARE(action("actionQuit")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
        QVERIFY(!action("actionSaveOutput")->isEnabled());
        QCOMPARE(action("actionTextSearch")->shortcut(), QKeySequence(QKeySequence::Find));
        action("actionTextSearch")->trigger();
        QVERIFY(Child<QWidget>(view, "picQSG_1")->isVisible());
        // One character searches nothing, and the status line says why.
        QTest::keyClicks(Child<QLineEdit>(view, "Filter"), "a");
        QCOMPARE(Child<QLabel>(view, "ReportStatus")->text(),
                 QString("Type at least two characters to search"));
        action("actionGuide")->trigger();
        QVERIFY(Child<QWidget>(view, "picQSG_0")->isVisible());
        action("actionAbout")->trigger();
        QVERIFY(services->messageBoxes.back().prompt.contains(ZELT_VERSION));
        // The catalogue by its issue, and the file it was read from.
        QVERIFY(services->messageBoxes.back().prompt.contains(
            "Catalogue: " + modsqg::CatalogueIssueName(modsqg::CatalogueIssue()) + "\n(" +
            modsqg::CatalogueIssue() + ")"));
        action("actionShortcuts")->trigger();
        QVERIFY(services->messageBoxes.back().prompt.contains("Ctrl+F"));
        services->msgBoxAnswers = {ui::vbNo};
        action("actionQuit")->trigger();
        QVERIFY(view.isVisible());
    }

    // F1 opens the user guide from wherever the keyboard is in the window; a second F1 brings
    // the same guide to the front, and the guide goes with the window.
    void f1OpensTheUserGuide() {
        QsgView view;
        QVERIFY(Started(view));
        view.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&view));
        QVERIFY(!view.UserGuide());
        for (const char* name : {"lstQSG_0", "WizardResults"}) {
            auto* widget = Child<QWidget>(view, name);
            widget->setFocus();
            QTest::keyClick(widget, Qt::Key_F1);
            QVERIFY2(view.UserGuide() && view.UserGuide()->isVisible(), name);
            QVERIFY(view.UserGuide()->Browser()->toPlainText().contains("The order wizard"));
            view.UserGuide()->close();
            view.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&view));
        }
        help::UserGuideWindow* guide = view.UserGuide();
        auto* action = view.findChild<QAction*>("actionUserGuide");
        QVERIFY(action);
        QCOMPARE(action->shortcut(), QKeySequence(Qt::Key_F1));
        action->trigger();
        QCOMPARE(view.UserGuide(), guide);
        QVERIFY(guide->isVisible());
    }

    // Once closing is confirmed, the quote's hook may still keep the window open.
    void closingKeepsAnUnsavedQuote() {
        bool keepOpen = true;
        finder::SetQuoteHooks({{}, {}, {}, [&keepOpen] { return !keepOpen; }});
        auto* window = CreateQsgWindow();
        window->show();
        services->msgBoxAnswers = {ui::vbYes};
        QVERIFY(!window->close());
        QVERIFY(window->isVisible());
        keepOpen = false;
        services->msgBoxAnswers = {ui::vbYes};
        QVERIFY(window->close());
        delete window;
        finder::SetQuoteHooks({});
    }

    // The user's choices come back in a second window: size, navigation, types, search mode.
    void settingsRemembered() {
        {
            QsgView first;
            QVERIFY(Started(first));
            first.resize(760, 590);
            ClickButton(Child<QRadioButton>(first, "optClick_1"));
            ClickButton(Child<QCheckBox>(first, "chkProdTypes_2"));
            ClickButton(Child<QRadioButton>(first, "optSearchType_1"));
        }
        QsgView second;
        QCOMPARE(second.size(), QSize(760, 590));
        QVERIFY(second.Logic().optClick[1].Value && !second.Logic().optClick[0].Value);
        QCOMPARE(second.Logic().chkProdTypes[2].Value, 1);
        QCOMPARE(second.Logic().chkProdTypes[0].Value, 1);
        QCOMPARE(second.Logic().chkProdTypes[3].Value, 0);
        second.show();
        QTRY_VERIFY(Child<QWidget>(second, "picQSG_1")->isVisible());
        QVERIFY(Child<QRadioButton>(second, "optClick_1")->isChecked());
        QVERIFY(Child<QCheckBox>(second, "chkProdTypes_2")->isChecked());
    }

    // A window never opens larger than its screen, nor off it.
    void windowInsideTheScreen() {
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        {
            QsgView first;
            QVERIFY(Started(first));
            first.resize(area.width() + 600, area.height() + 500);
            first.move(area.right() + 300, area.bottom() + 300);
        }
        QsgView view;
        QVERIFY(Started(view));
        QVERIFY2(area.contains(view.frameGeometry()),
                 qPrintable(QString("%1,%2 %3x%4")
                                .arg(view.frameGeometry().x())
                                .arg(view.frameGeometry().y())
                                .arg(view.frameGeometry().width())
                                .arg(view.frameGeometry().height())));
    }

    void closingQuestion() {
        auto* window = CreateQsgWindow();
        window->show();
        services->msgBoxAnswers = {ui::vbNo};
        QVERIFY(!window->close());
        QVERIFY(window->isVisible());
        QCOMPARE(services->messageBoxes.back().prompt,
                 QString("Do you wish to close the ZELT price list"));
        QCOMPARE(services->messageBoxes.back().buttons, 36);
        services->msgBoxAnswers = {ui::vbYes};
        QVERIFY(window->close());
        QVERIFY(!window->isVisible());
        delete window;
    }

    // The sample catalogue in the window, walked to a product; with ZELT_QSG_SCREENSHOT set the
    // window's picture is saved there.
    void sampleCatalogue() {
        OpenTestCatalogue(ZELT_TESTDATA_DIR);
        QsgView view;
        view.resize(1000, 760);
        QVERIFY(Started(view));
        ListBoxView* inputs = Child<ListBoxView>(view, "lstQSG_0");
        QVERIFY(view.Logic().lstQSG[0].Items.contains("DC Current > 20mA\t8"));
        ClickRow(inputs, 0);
        ClickRow(Child<ListBoxView>(view, "lstQSG_1"), 0);
        ClickRow(Child<ListBoxView>(view, "lstQSG_2"), 0);
        ListBoxView* products = Child<ListBoxView>(view, "lstQSG_3");
        QVERIFY(Count(products) > 0);
        ClickRow(products, 0);
        QVERIFY(!Child<QPlainTextEdit>(view, "WizardResults")->toPlainText().isEmpty() ||
                view.Logic().LastOrder == finder::OrderResult::WizardMissing);
        Hover(Child<QCheckBox>(view, "chkProdTypes_0"));
        const QString path = qEnvironmentVariable("ZELT_QSG_SCREENSHOT");
        if (!path.isEmpty())
            QVERIFY(view.grab().save(path));
        OpenTestCatalogue(MakeCatalogueFolder(FinderFixtureSql()));
    }

    // A new issue renamed into place while the window is open: offered, opened on yes, the
    // guide filled from it and the quote hook told.
    void offersANewIssue() {
        OpenTestCatalogue(MakeCatalogueFolder(FinderFixtureSql()));
        bool quoteRechecked = false;
        finder::SetQuoteHooks({{}, {}, [&] { quoteRechecked = true; }, {}});
        {
            QsgView view;
            QVERIFY(Started(view));
            view.CheckForNewIssue();
            QVERIFY(services->messageBoxes.empty());

            const QString issue =
                MakeCatalogueFolder(FinderFixtureSql()) + QStringLiteral("/ZELT2019-1.mdb");
            QVERIFY(std::rename(QFile::encodeName(issue).constData(),
                                QFile::encodeName(modsqg::DatabasePath).constData()) == 0);
            const auto before = modsqg::CatalogueDatabase;
            services->msgBoxAnswers = {ui::vbYes};
            view.CheckForNewIssue();
            QCOMPARE(services->messageBoxes.size(), size_t{1});
            QVERIFY(services->messageBoxes[0].prompt.contains(QStringLiteral("new issue")));
            QVERIFY(modsqg::CatalogueDatabase != before);
            QVERIFY(quoteRechecked);
            QVERIFY(Count(Child<ListBoxView>(view, "lstQSG_0")) > 0);
        }
        finder::SetQuoteHooks({});
    }
};

QTEST_MAIN(tst_qsgwindow)
#include "tst_qsgwindow.moc"
