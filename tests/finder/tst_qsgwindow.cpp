// The finder window driven through its widgets offscreen: the guide in both navigation modes,
// the type filter, the text search as the user types, the order button, the output pane, the
// hover help and the closing question.
#include "FinderFixture.h"
#include "TestCatalogue.h"
#include "finder/qt/QsgView.h"
#include "finder/qt/QsgWindow.h"
#include "ui/ScriptedServices.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>

#include <memory>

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

void ClickRow(QListWidget* list, int row) {
    const QRect rect = list->visualItemRect(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
}

// Radio buttons and check boxes take clicks on their indicator and caption only.
void ClickButton(QWidget* button) {
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

void DoubleClickRow(QListWidget* list, int row) {
    const QRect rect = list->visualItemRect(list->item(row));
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
    std::unique_ptr<ui::ScriptedServices> services;

    // Shows the window and waits for the first activation to fill the input list.
    static bool Started(QsgView& view) {
        view.show();
        QListWidget* inputs = Child<QListWidget>(view, "lstQSG_0");
        return QTest::qWaitFor([&] { return inputs->count() > 0; });
    }

private slots:
    void initTestCase() { OpenTestCatalogue(MakeCatalogueFolder(FinderFixtureSql())); }
    void init() {
        services = std::make_unique<ui::ScriptedServices>();
        services->onDoEvents = [] { QCoreApplication::processEvents(); };
        ui::SetToolkit(services.get());
    }
    void cleanup() {
        QVERIFY(QApplication::topLevelWidgets().isEmpty());
        ui::SetToolkit(nullptr);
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
        QCOMPARE(Child<QListWidget>(view, "lstQSG_0")->item(0)->text(), QString("Amps > 20\t2"));
        QCOMPARE(Child<QLabel>(view, "ReportStatus")->text(), QString());
        QCOMPARE(Child<QPlainTextEdit>(view, "WizardResults")->toPlainText(), QString());

        // A window that grows gives the room to the lists and the output pane.
        QPlainTextEdit* pane = Child<QPlainTextEdit>(view, "WizardResults");
        QListWidget* inputs = Child<QListWidget>(view, "lstQSG_0");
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
        ClickRow(Child<QListWidget>(view, "lstQSG_0"), 1);
        QListWidget* functions = Child<QListWidget>(view, "lstQSG_1");
        QVERIFY(functions->isVisible());
        QVERIFY(!Child<QListWidget>(view, "lstQSG_0")->isVisible());
        QCOMPARE(functions->count(), 2);
        QCOMPARE(Child<QRadioButton>(view, "optSelect_0")->text(), QString("Volts"));
        QVERIFY(Child<QRadioButton>(view, "optSelect_1")->isChecked());

        ClickRow(functions, 1);
        QListWidget* outputs = Child<QListWidget>(view, "lstQSG_2");
        QVERIFY(outputs->isVisible());
        QCOMPARE(outputs->item(0)->text(), QString("Current\t40"));

        ClickRow(outputs, 0);
        QListWidget* products = Child<QListWidget>(view, "lstQSG_3");
        QVERIFY(products->isVisible() && outputs->isVisible());
        QCOMPARE(products->count(), 4);
        QCOMPARE(Child<QLabel>(view, "ReportStatus")->text(), QString("Select Products . . . "));

        ClickRow(products, 0);
        QCOMPARE(Child<QLabel>(view, "ReportStatus")->text(),
                 QString("A-100 is a Premier product"));
        QVERIFY(Child<QPushButton>(view, "cmdOrder")->isEnabled());
        QCOMPARE(Child<QPlainTextEdit>(view, "WizardResults")->toPlainText(),
                 PriceText("Alpha isolator", "A-100", "$1,234.50"));

        // The step button shows its list again without a query.
        ClickButton(Child<QRadioButton>(view, "optSelect_0"));
        QVERIFY(Child<QListWidget>(view, "lstQSG_0")->isVisible());
        QVERIFY(!products->isVisible());
    }

    void guideDoubleClick() {
        QsgView view;
        QVERIFY(Started(view));
        ClickButton(Child<QRadioButton>(view, "optClick_1"));
        QVERIFY(view.Logic().optClick[1].Value);

        QListWidget* inputs = Child<QListWidget>(view, "lstQSG_0");
        QListWidget* functions = Child<QListWidget>(view, "lstQSG_1");
        ClickRow(inputs, 1);
        QCOMPARE(functions->count(), 2);
        QVERIFY(!functions->isVisible());
        QVERIFY(Child<QRadioButton>(view, "optSelect_1")->isEnabled());
        DoubleClickRow(inputs, 1);
        QTRY_VERIFY(functions->isVisible());

        ClickRow(functions, 1);
        ClickButton(Child<QRadioButton>(view, "optSelect_2"));
        QListWidget* outputs = Child<QListWidget>(view, "lstQSG_2");
        QVERIFY(outputs->isVisible());
        ClickRow(outputs, 0);
        QListWidget* products = Child<QListWidget>(view, "lstQSG_3");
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
        QListWidget* inputs = Child<QListWidget>(view, "lstQSG_0");
        ClickButton(Child<QCheckBox>(view, "chkProdTypes_0"));
        QCOMPARE(inputs->count(), 1);
        QCOMPARE(inputs->item(0)->text(), QString("Amps > 20\t2"));
        ClickButton(Child<QCheckBox>(view, "chkProdTypes_1"));
        QCOMPARE(inputs->count(), 0);
        QCOMPARE(Child<QLabel>(view, "ReportStatus")->text(),
                 QString("Must select at least one Include"));
        ClickButton(Child<QCheckBox>(view, "chkProdTypes_4"));
        QCOMPARE(inputs->count(), 1);
        QCOMPARE(inputs->item(0)->text(), QString("Ohms\t3"));

        // Text Search and back restarts the guide.
        ClickButton(Child<QRadioButton>(view, "optSearchType_1"));
        QVERIFY(Child<QWidget>(view, "picQSG_1")->isVisible());
        QVERIFY(!Child<QWidget>(view, "picQSG_0")->isVisible());
        ClickButton(Child<QRadioButton>(view, "optSearchType_0"));
        QVERIFY(Child<QWidget>(view, "picQSG_0")->isVisible());
        QVERIFY(!Child<QWidget>(view, "picQSG_1")->isVisible());
        QCOMPARE(inputs->count(), 1);
    }

    void textSearchAsTheUserTypes() {
        QsgView view;
        QVERIFY(Started(view));
        ClickButton(Child<QRadioButton>(view, "optSearchType_1"));
        QLineEdit* filter = Child<QLineEdit>(view, "Filter");
        QListWidget* results = Child<QListWidget>(view, "List1");
        QTest::keyClick(filter, 'a');
        QCOMPARE(results->count(), 0);
        QTest::keyClick(filter, 'l');
        QCOMPARE(results->count(), 4);
        QTest::keyClick(filter, Qt::Key_Backspace);
        QCOMPARE(results->count(), 4);

        // Two blanks: no search, the order button disabled.
        ClickRow(results, 0);
        QVERIFY(Child<QPushButton>(view, "cmdOrder")->isEnabled());
        filter->clear();
        QTest::keyClicks(filter, "  ");
        QVERIFY(!Child<QPushButton>(view, "cmdOrder")->isEnabled());
        QCOMPARE(results->count(), 4);

        // A discontinued part is never listed, even typed exactly.
        filter->clear();
        QTest::keyClicks(filter, "D-OLD");
        QCOMPARE(results->count(), 0);
        QVERIFY(Child<QLabel>(view, "ReportStatus")->text().startsWith("Error."));
    }

    void quickTypingLeavesOneCompletedSearch() {
        QsgView view;
        QVERIFY(Started(view));
        ClickButton(Child<QRadioButton>(view, "optSearchType_1"));
        QLineEdit* filter = Child<QLineEdit>(view, "Filter");
        QListWidget* results = Child<QListWidget>(view, "List1");
        finder::qsg& logic = view.Logic();

        int completed = 0;
        QString status;
        const auto refresh = logic.OnChanged;
        logic.OnChanged = [&] {
            if (status == "Searching fields....." && logic.ReportStatus.Caption.isEmpty())
                ++completed;
            status = logic.ReportStatus.Caption;
            refresh();
        };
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
        QCOMPARE(results->count(), 1);
        QVERIFY(results->item(0)->text().startsWith("A-WIZ\t"));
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
        ClickRow(Child<QListWidget>(view, "lstQSG_0"), 1);
        ClickButton(Child<QRadioButton>(view, "optSelect_1"));
        ClickRow(Child<QListWidget>(view, "lstQSG_1"), 1);
        ClickButton(Child<QRadioButton>(view, "optSelect_2"));
        ClickRow(Child<QListWidget>(view, "lstQSG_2"), 0);
        ClickRow(Child<QListWidget>(view, "lstQSG_3"), 0);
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
        Hover(Child<QListWidget>(view, "lstQSG_0")->viewport());
        QCOMPARE(helper->text(), QString("Select a product input."));
        Hover(Child<QWidget>(view, "picQSG_0"));
        QVERIFY(helper->text().startsWith("The QSG can find products"));
        QCOMPARE(helper->palette().color(QPalette::Window), QColor(Qt::white));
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
        QListWidget* inputs = Child<QListWidget>(view, "lstQSG_0");
        QVERIFY(!inputs->findItems("DC Current > 20mA\t8", Qt::MatchExactly).isEmpty());
        ClickRow(inputs, 0);
        ClickRow(Child<QListWidget>(view, "lstQSG_1"), 0);
        ClickRow(Child<QListWidget>(view, "lstQSG_2"), 0);
        QListWidget* products = Child<QListWidget>(view, "lstQSG_3");
        QVERIFY(products->count() > 0);
        ClickRow(products, 0);
        QVERIFY(!Child<QPlainTextEdit>(view, "WizardResults")->toPlainText().isEmpty() ||
                view.Logic().LastOrder == finder::OrderResult::WizardMissing);
        Hover(Child<QCheckBox>(view, "chkProdTypes_0"));
        const QString path = qEnvironmentVariable("ZELT_QSG_SCREENSHOT");
        if (!path.isEmpty())
            QVERIFY(view.grab().save(path));
        OpenTestCatalogue(MakeCatalogueFolder(FinderFixtureSql()));
    }
};

QTEST_MAIN(tst_qsgwindow)
#include "tst_qsgwindow.moc"
