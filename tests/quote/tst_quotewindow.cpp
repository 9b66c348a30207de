// The quote window offscreen: adding from the order button and from the wizard, quantities
// edited in place (refusals at the field), remove, move, undo, editing a wizard line through the
// deciphering flow, save and reopen, recovery after the process is killed, and re-checking a
// quote priced on an older catalogue.
#include "QuoteFixture.h"
#include "TestCatalogue.h"
#include "common/FileSizeLimit.h"
#include "common/RunProgram.h"
#include "common/ScriptedToolkit.h"
#include "dialogs/dlgEd.h"
#include "finder/qt/QsgView.h"
#include "quote/QuoteCatalogue.h"
#include "quote/QuoteFile.h"
#include "quote/pdf/QuotePages.h"
#include "quote/qt/QuoteWindow.h"
#include "wizard/PartWiz.h"
#include "wizard/WizardDriver.h"
#include "wizard/qt/PartWizView.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QThread>
#include <QtTest>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>

using quote::QuoteWindow;

namespace {

// Looks a child up by object name, searching the whole widget tree, and stops the run with that
// name when it is missing, so a renamed widget fails with a readable message rather than a null
// dereference later in the test.
template <typename T>
T* Child(QWidget& window, const QString& name) {
    T* widget = window.findChild<T*>(name);
    if (!widget)
        qFatal("no widget %s", qPrintable(name));
    return widget;
}

// Fires the named QAction directly, so the test goes through the same slot a menu entry or
// shortcut would reach without needing the window to be shown.
void Trigger(QuoteWindow& window, const char* action) {
    Child<QAction>(window, QLatin1String(action))->trigger();
}

// Reads one column of the "Lines" table from top to bottom; every row is expected to hold an item
// in that column.
QStringList Column(QuoteWindow& window, int column) {
    auto* table = Child<QTableWidget>(window, "Lines");
    QStringList cells;
    for (int row = 0; row < table->rowCount(); ++row)
        cells << table->item(row, column)->text();
    return cells;
}

// Runs the wizard for a part from page 0 with its first choices to the composed result.
void Compose(wizard::PartWiz& wiz, const QString& part) {
    wiz.ResetWizard();
    wiz.Part.Caption = part;
    wiz.Show();
    wiz.Form_Activate();
    // Presses Next until the button reads "Copy", which marks the composed result; the cap of 20
    // presses ends the loop for a part that never gets there, and the callers' later checks then
    // fail instead of the test hanging.
    for (int press = 0; press < 20 && wiz.CmdBackNext[1].Caption != QLatin1String("Copy"); ++press)
        wiz.CmdBackNext_Click(1);
}

// A wizard line whose suffix the catalogue now reports as superseded: later checks expect the code
// WIS-CHK/2101000000 in its place. The unit price of 1780000 ten-thousandths is $178.00, and the
// quantity 4 and the note "tagged" let the edit tests confirm that user data survives
// re-composing.
quote::QuoteLine SupersededLine() {
    quote::QuoteLine line;
    line.kind = quote::LineKind::Wizard;
    line.part = QStringLiteral("WIS-CHK");
    line.separator = QStringLiteral("/");
    line.suffix = QStringLiteral("3102000000");
    line.orderCode = QStringLiteral("WIS-CHK/3102000000");
    line.description = QStringLiteral("Isolator with field-selectable options, 4-20mA out");
    line.unitPrice = quote::Money::FromTenThousandths(1780000);
    line.quantity = 4;
    line.note = QStringLiteral("tagged");
    return line;
}

}  // namespace

// One test object runs every slot in turn; init and cleanup bracket each test with a fresh toolkit
// and temporary folder.
class tst_quotewindow : public QObject {
    Q_OBJECT

private:
    // Held in an optional so that init can build a new instance in place and cleanup can destroy
    // it before checking for leftover windows.
    std::optional<ScriptedToolkit> toolkit;  // fresh for each test
    // Points into the current toolkit, so it is valid only between init and cleanup; tests queue
    // answers and read recorded message boxes through it.
    ui::ScriptedServices* services = nullptr;
    // Replaced in each init; destroying the previous QTemporaryDir removes that test's files.
    std::unique_ptr<QTemporaryDir> dir;

    // The autosave copy lives in a "data" subfolder, so a listing of the folder's plain files (as
    // in the full-disk test) does not include it.
    QString Autosave() const { return dir->filePath(QStringLiteral("data/autosave.zeltquote")); }

private slots:
    // The catalogue is opened once and shared by all tests; the prices and part states checked
    // below come from it.
    void initTestCase() { OpenTestCatalogue(QStringLiteral(ZELT_TESTDATA_DIR)); }
    void init() {
        dir = std::make_unique<QTemporaryDir>();
        services = &toolkit.emplace().services();
    }
    // The toolkit goes first so that its forms are gone before the check; any window a test leaves
    // open then fails the test here.
    void cleanup() {
        toolkit.reset();
        services = nullptr;
        QVERIFY(QApplication::topLevelWidgets().isEmpty());
    }

    // The order button in the finder and the Add button in the wizard both reach the same window
    // through hooks that capture it by reference.
    void addFromTheOrderButtonAndTheWizard() {
        QuoteWindow window(Autosave());
        // Only the first two hooks are set, to add a part and to show the window; the other two
        // stay empty.
        finder::SetQuoteHooks({[&window](const QString& part) { window.AddPart(part); },
                               [&window] { window.show(); },
                               {},
                               {}});
        {
            // The finder lives in its own scope, and the hooks are cleared right after it, so
            // nothing can call into the window through a stale lambda.
            finder::QsgView finder;
            auto* add = Child<QPushButton>(finder, "cmdAddToQuote");
            // The part chosen in the text search's list is priced at once (one click forward).
            finder.Logic().optSearchType_Click(1);
            // The first tab-separated field is the part number that the button's caption then
            // names.
            finder.Logic().List1.AddItem(QStringLiteral("ZI-420-24\tIsolator\t1\t"));
            finder.Logic().List1.ListIndex = 0;
            finder.Logic().List1_Click();
            // Refresh brings the button's enabled state and caption in line with the new selection
            // before they are checked.
            finder.Refresh();
            QVERIFY(add->isEnabled());
            QCOMPARE(add->text(), QStringLiteral("Add ZI-420-24 to &quote"));
            add->click();
            // The output pane has the order button's text as before.
            QVERIFY(finder.Logic().WizardResults.Text.contains(QStringLiteral("Price: $189.00")));
        }
        finder::SetQuoteHooks({});

        // Cleared again after the block, because the callback captures the window by reference.
        wizard::SetAddToQuote([&window](const wizard::PartWiz& wiz) { window.AddFromWizard(wiz); });
        {
            wizard::PartWiz wiz;
            Compose(wiz, QStringLiteral("WIS-CHK"));
            wizard::PartWizView view(wiz);
            auto* add = Child<QPushButton>(view, "CmdAddToQuote");
            QVERIFY(add->isEnabled());
            add->click();
            // The button is disabled after one click, so a second click cannot add the same result
            // twice.
            QVERIFY2(!add->isEnabled(), "a result is added once");
            wiz.Form_Unload();
        }
        wizard::SetAddToQuote(nullptr);

        const quote::Quote& quote = window.Editor().Current();
        QCOMPARE(quote.lines.size(), size_t(2));
        QCOMPARE(quote.lines[0].orderCode, QStringLiteral("ZI-420-24"));
        QCOMPARE(quote.lines[0].unitPrice.Text(), QStringLiteral("$189.00"));
        QCOMPARE(quote.lines[1].kind, quote::LineKind::Wizard);
        // Only the prefix is checked, since the suffix depends on the wizard's first choices.
        QVERIFY(quote.lines[1].orderCode.startsWith(QStringLiteral("WIS-CHK/")));
        QVERIFY(!quote.lines[1].options.isEmpty());
        QCOMPARE(Column(window, 0),
                 (QStringList{quote.lines[0].orderCode, quote.lines[1].orderCode}));
        // The test never calls show(); the window is visible only because the order button went
        // through the show hook.
        QVERIFY(window.isVisible());
        window.close();
    }

    void quantitiesRemoveMoveAndUndo() {
        QuoteWindow window(Autosave());
        window.show();
        window.AddPart(QStringLiteral("ZI-420-24"));
        window.AddPart(QStringLiteral("ZA-1R"));
        window.AddPart(QStringLiteral("ZZ-300"));  // discontinued: refused with a message
        // The discontinued part is refused, so only the first two parts are in the quote.
        QCOMPARE(window.Editor().Current().lines.size(), size_t(2));
        QVERIFY(services->messageBoxes.back().prompt.contains(QStringLiteral("discontinued")));

        auto* table = Child<QTableWidget>(window, "Lines");
        auto* message = Child<QLabel>(window, "Message");
        auto* total = Child<QLabel>(window, "Total");
        // Typed into the cell's editor as the user types.
        table->setCurrentCell(0, 2);
        // Opens the cell's default editor, a QLineEdit that is a child of the table, which
        // findChild then locates.
        table->editItem(table->item(0, 2));
        auto* editor = table->findChild<QLineEdit*>();
        QVERIFY(editor);
        // Selecting all first makes the typed "6" replace the existing "1" instead of being
        // appended to it.
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("6"));
        table->setCurrentCell(1, 2);  // moving on commits the typing
        QCOMPARE(window.Editor().Current().lines[0].quantity, 6);
        // Column 4 is the line total: 6 × $189.00 = $1,134.00. The quote total is $1,339.00, so
        // the second line, ZA-1R at quantity 1, is worth $205.00.
        QCOMPARE(Column(window, 4).value(0), QStringLiteral("$1,134.00"));
        QCOMPARE(total->text(), QStringLiteral("Total: $1,339.00"));

        // Zero, a negative number, a fraction, a value over the limit and text are each refused.
        // The quantity stays 6, the cell is put back to "6", and the message names the 1,000,000
        // limit.
        for (const char* refused : {"0", "-2", "1.5", "2000000", "lots"}) {
            // Setting the item's text emits the same change signal that a committed edit does, so
            // this takes the window's validation path.
            table->item(0, 2)->setText(QLatin1String(refused));
            QCOMPARE(window.Editor().Current().lines[0].quantity, 6);
            QCOMPARE(table->item(0, 2)->text(), QStringLiteral("6"));
            QVERIFY2(message->text().contains(QStringLiteral("1,000,000")), refused);
        }

        window.SelectRow(0);
        Trigger(window, "actionMoveDown");
        QCOMPARE(Column(window, 0), (QStringList{"ZA-1R", "ZI-420-24"}));
        // The selection follows the moved line, so Remove acts on ZI-420-24 in row 1.
        QCOMPARE(window.SelectedRow(), 1);
        Trigger(window, "actionRemove");
        QCOMPARE(Column(window, 0), QStringList{"ZA-1R"});
        // Three undos go back through remove, move and the quantity edit in that order. Reaching
        // quantity "1" on the third undo shows that the five refused entries left nothing in the
        // history.
        Trigger(window, "actionUndo");
        QCOMPARE(Column(window, 0), (QStringList{"ZA-1R", "ZI-420-24"}));
        Trigger(window, "actionUndo");
        QCOMPARE(Column(window, 0), (QStringList{"ZI-420-24", "ZA-1R"}));
        Trigger(window, "actionUndo");
        QCOMPARE(Column(window, 2).value(0), QStringLiteral("1"));
        window.close();
    }

    void editAWizardLineThroughDeciphering() {
        QuoteWindow window(Autosave());
        window.AddLine(SupersededLine());
        // The wizard opens on the deciphered code; the user presses Copy and Close.
        QStringList shownOnOpen;
        // Runs for each modal form the window opens. The calibration dialog is accepted as
        // offered; any other form is taken to be the wizard, and the reference dynamic_cast throws
        // std::bad_cast if it is not.
        services->defaultModal = [&shownOnOpen](ui::Form& form) {
            if (auto* calibration = dynamic_cast<dialogs::dlgEd*>(&form)) {
                calibration->OK_Click();  // the calibration texts as offered
                return;
            }
            auto& wiz = dynamic_cast<wizard::PartWiz&>(form);
            shownOnOpen = wiz.LstResults.Items;
            // The wizard opens already on its result, so the first press copies and the second
            // closes it.
            QCOMPARE(wiz.CmdBackNext[1].Caption, QStringLiteral("Copy"));
            wiz.CmdBackNext_Click(1);
            wiz.CmdBackNext_Click(1);
        };
        window.SelectRow(0);
        Trigger(window, "actionEdit");
        const quote::QuoteLine& line = window.Editor().Current().lines[0];
        // The line takes the new code and gains notes, but keeps its own quantity and note.
        QCOMPARE(line.orderCode, QStringLiteral("WIS-CHK/2101000000"));
        QVERIFY(!line.notes.isEmpty());
        QCOMPARE(line.quantity, 4);
        QCOMPARE(line.note, QStringLiteral("tagged"));
        QVERIFY(shownOnOpen.contains(QStringLiteral("Part Number: WIS-CHK/2101000000")));
        // On screen the comparison box also names the first position that is not as entered.
        const auto comparison = std::find_if(
            services->messageBoxes.begin(), services->messageBoxes.end(),
            [](const auto& box) { return box.purpose == ui::Purpose::CodeComparison; });
        QVERIFY(comparison != services->messageBoxes.end());
        // The entered suffix starts with "3" and the new code with "2", so the first position that
        // differs is 1.
        QVERIFY2(comparison->prompt.contains(QStringLiteral("\r\n\r\nPosition 1 (\"3\" entered")),
                 qPrintable(comparison->prompt));
        // Cancelled: the line stays.
        services->defaultModal = [](ui::Form& form) {
            if (auto* calibration = dynamic_cast<dialogs::dlgEd*>(&form))
                calibration->OK_Click();
            else
                form.CloseFromTitleBar();
        };
        // Row 0 is still selected from the first edit, so Edit acts on the same line.
        Trigger(window, "actionEdit");
        QCOMPARE(window.Editor().Current().lines[0].orderCode,
                 QStringLiteral("WIS-CHK/2101000000"));
        // One undo goes straight back to the original code, so the cancelled edit added no history
        // entry.
        Trigger(window, "actionUndo");
        QCOMPARE(window.Editor().Current().lines[0].orderCode,
                 QStringLiteral("WIS-CHK/3102000000"));
    }

    // Editing a line with calibration details: the wizard's dialog offers the line's own texts,
    // not the catalogue's defaults, and the edited line keeps them.
    void editKeepsTheLinesCalibrationDetails() {
        wizard::BuildAnswers answers;
        // The details are keyed by the same value as the second choice and fill that step's
        // calibration fields.
        answers.choose = {11, 24, 31};
        answers.details[24] = QStringList{"-20", "150", "°F"};
        // Builds the line outside the window, as a saved quote would hold it, so that Edit has to
        // recover the calibration texts from the line itself.
        const quote::QuoteLine original =
            quote::LineFromOutcome(wizard::RunBuild(QStringLiteral("WTT-420"), answers));
        QVERIFY(original.options.contains(QStringLiteral("  Units °F")));
        QuoteWindow window(Autosave());
        window.AddLine(original);
        QStringList offered;
        // Collects the calibration field texts the dialog offers before accepting them unchanged.
        services->defaultModal = [&offered](ui::Form& form) {
            if (auto* calibration = dynamic_cast<dialogs::dlgEd*>(&form)) {
                for (const auto& field : calibration->GenImp)
                    offered << field.Text;
                calibration->OK_Click();
                return;
            }
            auto& wiz = dynamic_cast<wizard::PartWiz&>(form);
            wiz.CmdBackNext_Click(1);  // Copy
            wiz.CmdBackNext_Click(1);  // Close
        };
        window.SelectRow(0);
        Trigger(window, "actionEdit");
        QCOMPARE(offered, (QStringList{"-20", "150", "°F"}));
        // The options still match exactly, which includes the units line checked above.
        QCOMPARE(window.Editor().Current().lines[0].options, original.options);
        window.close();
    }

    void saveReopenAndRecheck() {
        const QString path = dir->filePath(QStringLiteral("harbour.zeltquote"));
        {
            QuoteWindow window(Autosave());
            // Replaces the file dialog and answers every request with the same path.
            window.chooseFile = [&path](QuoteWindow::FileAsk, const QString&) { return path; };
            window.AddPart(QStringLiteral("ZI-420-24"));
            window.AddLine(SupersededLine());
            window.AddLine(quotetest::PartLine("ZI-GONE", "A part since dropped", 1000));
            auto* customer = Child<QLineEdit>(window, "Customer");
            customer->setText(QStringLiteral("Harbour Works"));
            // Emitted by hand because setText does not emit editingFinished; this acts like the
            // user leaving the field.
            emit customer->editingFinished();
            Trigger(window, "actionSave");
            QVERIFY(!window.Editor().Modified());
            // Saving clears the modified flag and puts the file name at the front of the title.
            QVERIFY(window.windowTitle().startsWith(QStringLiteral("harbour.zeltquote - ")));
        }
        // Priced on an older catalogue: the first line's price was lower then.
        QByteArray bytes;
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            bytes = file.readAll();
        }
        // Edits the raw file text, so this relies on the exact form "unitPrice": "189.00" in the
        // saved file; if that form changes, nothing is replaced and the price finding below fails.
        bytes.replace("\"unitPrice\": \"189.00\"", "\"unitPrice\": \"150.00\"");
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }

        QuoteWindow window(Autosave());
        window.show();
        QVERIFY(window.OpenFile(path));
        QCOMPARE(Child<QLineEdit>(window, "Customer")->text(), QStringLiteral("Harbour Works"));
        auto* findings = Child<QListWidget>(window, "Findings");
        // QTRY_VERIFY keeps processing events for up to five seconds, because the findings list
        // may appear only after the recheck runs from the event loop.
        QTRY_VERIFY(findings->isVisible());
        QStringList texts;
        for (int i = 0; i < findings->count(); ++i)
            texts << findings->item(i)->text();
        const QString all = texts.join('\n');
        QVERIFY2(all.contains("Line 1, ZI-420-24: the price changed from $150.00 to $189.00."),
                 qPrintable(all));
        QVERIFY2(all.contains("Line 2, WIS-CHK/3102000000: options were superseded; the code is "
                              "now WIS-CHK/2101000000."),
                 qPrintable(all));
        QVERIFY2(all.contains("Line 3, ZI-GONE: the part is no longer in the catalogue."),
                 qPrintable(all));
        // Nothing changes until accepted.
        QCOMPARE(Column(window, 3).value(0), QStringLiteral("$150.00"));
        QVERIFY(!window.Editor().Modified());
        Child<QPushButton>(window, "AcceptRecheck")->click();
        QVERIFY(!findings->isVisible());
        QCOMPARE(Column(window, 3).value(0), QStringLiteral("$189.00"));
        // Accepting takes the new price and the new code, and keeps the dropped part in the quote
        // as a line.
        QCOMPARE(Column(window, 0), (QStringList{"ZI-420-24", "WIS-CHK/2101000000", "ZI-GONE"}));
        // Accepting changes the quote, so it is marked modified although nothing has been saved.
        QVERIFY(window.Editor().Modified());
        window.close();
    }

    // CSV and PDF on a full disk (a file size limit stands in for it): the file there stays as it
    // was, and the message says what failed in the system's words.
    void outputOnAFullDiskKeepsTheFileThere_data() {
        // Each row names the action to trigger and the start of the message expected from it.
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("message");
        QTest::newRow("CSV") << "actionCsv"
                             << "The CSV cannot be written to";
        QTest::newRow("PDF") << "actionPdf"
                             << "The PDF cannot be written to";
    }
    void outputOnAFullDiskKeepsTheFileThere() {
        QFETCH(QString, action);
        QFETCH(QString, message);
        // The file that already exists here must come through the failed write unchanged.
        const QString path = dir->filePath(QStringLiteral("out"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("written before");
        }
        QuoteWindow window(Autosave());
        window.chooseFile = [&path](QuoteWindow::FileAsk, const QString&) { return path; };
        window.AddPart(QStringLiteral("ZI-420-24"));
        {
            // The limit holds only within this scope, so the checks below can read and list files
            // normally.
            const FileSizeLimit full(0);
            Trigger(window, action.toLatin1().constData());
        }
        QVERIFY(!services->messageBoxes.empty());
        const QString prompt = services->messageBoxes.back().prompt;
        // "File too large" is the system's text for a write refused by the size limit; the
        // window's prompt has to pass it on.
        QVERIFY2(prompt.startsWith(message) && prompt.contains(QStringLiteral("File too large")),
                 qPrintable(prompt));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("written before"));
        // A listing of plain and hidden files holds only "out", so no temporary file is left
        // behind; the autosave folder is a directory and is not listed.
        QCOMPARE(QDir(dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"out"});
    }

    void damagedFileIsRefusedAndLeftAlone() {
        const QString path = dir->filePath(QStringLiteral("cut.zeltquote"));
        // Valid JSON cut off in the middle of a line object.
        const QByteArray cut = "{\"format\": \"zeltquote\", \"version\": 1, \"lines\": [{\"kind\"";
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(cut);
        }
        QuoteWindow window(Autosave());
        // An existing line shows that a failed open leaves the current quote in place.
        window.AddPart(QStringLiteral("ZA-1R"));
        QVERIFY(!window.OpenFile(path));
        QVERIFY(services->messageBoxes.back().prompt.contains(QStringLiteral("damaged")));
        QCOMPARE(Column(window, 0), QStringList{"ZA-1R"});
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), cut);
        window.close();
    }

    // A separate process adds lines and is killed; the next start offers them back.
    void recoveryAfterTheProcessIsKilled() {
        QProcess child;
        child.setProgram(QCoreApplication::applicationFilePath());
        // Starts this same test program, which main sends to RunChild when given "--child" and the
        // autosave path.
        child.setArguments({QStringLiteral("--child"), Autosave()});
        // The child's error output goes straight to the test's own, while its standard output
        // stays readable for the "ready" line.
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start();
        // The child prints "ready" only after all its edits, so the autosave is expected to hold
        // them once the line arrives.
        QVERIFY(child.waitForReadyRead(60000));
        QCOMPARE(child.readLine().trimmed(), QByteArray("ready"));
        // The child is killed without any cleanup, so only what was already written to the
        // autosave can be recovered.
        child.kill();
        QVERIFY(child.waitForFinished(10000));

        QuoteWindow window(Autosave());
        // The queued answer is taken by the recovery question.
        services->msgBoxAnswers.push_back(ui::vbYes);
        QVERIFY(window.OfferRecovery());
        QVERIFY(services->messageBoxes.back().prompt.contains(QStringLiteral("recover")));
        QCOMPARE(Column(window, 0), (QStringList{"ZI-420-24", "ZA-1R"}));
        // The second line has quantity 3, as the child set it.
        QCOMPARE(Column(window, 2).value(1), QStringLiteral("3"));
        // The recovered lines are not saved in any file, so the quote counts as modified.
        QVERIFY(window.Editor().Modified());
        window.close();

        // Declined: the copy is dropped and not offered again.
        QuoteWindow again(Autosave());
        services->msgBoxAnswers.push_back(ui::vbNo);
        // Declining drops the autosave copy, so the third window finds nothing to offer.
        QVERIFY(!again.OfferRecovery());
        QuoteWindow third(Autosave());
        QVERIFY(!third.OfferRecovery());
    }

    // The printer and the PDF file get the same pages: a typed-in value stays on its label's
    // line at any resolution, and no tab reaches the page.
    void printAndPdfShareOneLayout() {
        // The comparison reads both documents back as text, which needs pdftotext on the path.
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext (poppler-utils) reads the pages back");
        quote::Quote quote;
        quote.customer = QStringLiteral("Acme Water");
        quote::QuoteLine line = SupersededLine();
        line.options = {QStringLiteral("Output 4-20mA"),
                        QStringLiteral("  Setpoint (% of span)\t5")};
        quote.lines.push_back(line);
        const quote::Company company;

        const QString pdf = dir->filePath(QStringLiteral("quote.pdf"));
        quote::WritePdf(pdf, quote, company);
        const QString printed = dir->filePath(QStringLiteral("printed.pdf"));
        {
            // A high-resolution printer gives a different device resolution from the PDF writer,
            // so matching texts show that the layout does not depend on resolution.
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(printed);
            printer.setPageSize(QPageSize(QPageSize::A4));
            printer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
            QCOMPARE(quote::PaintQuote(printer, quote, company), 1);
        }
        auto text = [](const QString& path) {
            // pdftotext with "-" writes the extracted text to its standard output, which
            // RunProgram returns.
            return RunProgram(QStringLiteral("pdftotext"), {path, QStringLiteral("-")}).out;
        };
        const QString fromPdf = text(pdf);
        const QString fromPrinter = text(printed);
        // The label, one or more spaces, then the value and the end of the line: the value did not
        // wrap onto a line of its own.
        const QRegularExpression typedIn(QStringLiteral("Setpoint \\(% of span\\) +5\n"));
        QVERIFY2(fromPdf.contains(typedIn), qPrintable(fromPdf));
        QVERIFY2(fromPrinter.contains(typedIn), qPrintable(fromPrinter));
        QVERIFY(!fromPdf.contains(u'\t') && !fromPrinter.contains(u'\t'));
        QCOMPARE(fromPrinter, fromPdf);
        // With ZELT_QUOTE_SHOTS set, both documents are kept in that folder to look at.
        const QString shots = qEnvironmentVariable("ZELT_QUOTE_SHOTS");
        if (!shots.isEmpty()) {
            // Existing copies are removed first because QFile::copy does not overwrite an existing
            // file.
            QFile::remove(shots + QStringLiteral("/quote-pdf.pdf"));
            QFile::remove(shots + QStringLiteral("/quote-printed.pdf"));
            QVERIFY(QFile::copy(pdf, shots + QStringLiteral("/quote-pdf.pdf")));
            QVERIFY(QFile::copy(printed, shots + QStringLiteral("/quote-printed.pdf")));
        }
    }

    // Catalogue and quote texts are shown as text: no label of the finder, the wizard or the
    // quote window reads markup, and tool tips escape a text that looks like it.
    void dataIsShownAsText() {
        QuoteWindow window(Autosave());
        window.AddLine(quotetest::PartLine("<b>ZI</b>", "<i>Isolator</i> &amp; more", 18900));
        finder::QsgView finder;
        wizard::PartWiz wiz;
        Compose(wiz, QStringLiteral("WIS-CHK"));
        wizard::PartWizView view(wiz);
        // The quote window, the finder and the wizard view are each searched for every named
        // label.
        for (QWidget* top : std::initializer_list<QWidget*>{&window, &finder, &view}) {
            for (QLabel* label : top->findChildren<QLabel*>()) {
                // Qt's own internal labels and unnamed labels are left out of the check.
                if (label->objectName().startsWith(QLatin1String("qt_")) ||
                    label->objectName().isEmpty())
                    continue;
                QVERIFY2(label->textFormat() == Qt::PlainText, qPrintable(label->objectName()));
            }
        }
        QCOMPARE(Child<QLabel>(window, "Message")->text(),
                 QStringLiteral("<b>ZI</b> added to the quote."));
        auto* table = Child<QTableWidget>(window, "Lines");
        QTextDocument tip;
        // Reading the tooltip as HTML gives back the raw text, so the markup-like characters were
        // escaped; for example "&amp;" from the data has to appear as "&amp;amp;" in the tooltip.
        tip.setHtml(table->item(0, 1)->toolTip());
        QCOMPARE(tip.toPlainText(), QStringLiteral("<i>Isolator</i> &amp; more"));
        wiz.Form_Unload();
        window.close();
    }

    // Every field the keyboard reaches has a name for screen readers; the header's fields help.
    void accessibleNamesAndHelp() {
        QuoteWindow window(Autosave());
        window.AddLine(quotetest::PartLine("ZI-420-24", "Isolator", 18900));
        for (QWidget* widget : window.findChildren<QWidget*>()) {
            // Only widgets the keyboard can reach and that would be visible in the window are
            // checked; Qt's internal children are skipped.
            if (widget->focusPolicy() == Qt::NoFocus || widget->objectName().startsWith("qt_") ||
                !widget->isVisibleTo(&window))
                continue;
            if (widget->objectName().isEmpty() && widget->parentWidget() &&
                widget->parentWidget()->inherits("QAbstractSpinBox"))
                continue;  // a date field's own line edit
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
            QVERIFY(accessible);
            // The failure message names the widget and its class so that an unnamed field can be
            // found.
            QVERIFY2(!accessible->text(QAccessible::Name).isEmpty(),
                     qPrintable(widget->objectName() + " " + widget->metaObject()->className()));
        }
        for (const char* name : {"Customer", "Reference", "Date", "ValidUntil"})
            QVERIFY2(!Child<QWidget>(window, name)->toolTip().isEmpty(), name);
        window.close();
    }

    // The window reopens at its size; Save offers a file name from the customer and reference.
    void rememberedPlaceAndSuggestedName() {
        {
            // Closing the first window stores its size; the scope makes sure it is gone before the
            // second window reads that size back.
            QuoteWindow first(Autosave());
            first.show();
            first.resize(701, 433);
            first.close();
        }
        QuoteWindow window(Autosave());
        QCOMPARE(window.size(), QSize(701, 433));
        window.Editor().SetCustomer(QStringLiteral("Acme Water"));
        window.Editor().SetReference(QStringLiteral("Q-17/3"));
        QString suggested;
        // Records the name the window suggests, then returns an empty path, which acts as
        // cancelling the save.
        window.chooseFile = [&suggested](QuoteWindow::FileAsk, const QString& name) {
            suggested = name;
            return QString();
        };
        Trigger(window, "actionSave");
        // The suggestion joins the customer and the reference, and the slash in the reference
        // becomes an underscore.
        QCOMPARE(QFileInfo(suggested).fileName(), QStringLiteral("Acme Water - Q-17_3.zeltquote"));
        window.Editor().SetCustomer(QStringLiteral("../.."));
        window.Editor().SetReference(QString());
        Trigger(window, "actionSave");
        // With "../.." as the customer and no reference, the suggested name contains no slash and
        // no reference part.
        QCOMPARE(QFileInfo(suggested).fileName(), QStringLiteral("_...zeltquote"));
        window.close();
    }

    // What the customer sees: the catalogue named by its issue, the company's and the customer's
    // address blocks, the terms when the settings have them, and option lines without the
    // option group's key (in the window's table, the printout and the PDF; the quote file keeps
    // the lines as the wizard wrote them).
    void whatTheCustomerSees() {
        QuoteWindow window(Autosave());
        quote::QuoteLine line = SupersededLine();
        // Both options start with a group key; the table and the PDF are expected to drop it,
        // while the file keeps it.
        line.options = {QStringLiteral("Input 01 0-10V"), QStringLiteral("Options Fast response")};
        window.AddLine(line);
        // Typed and saved without leaving the fields: what is typed is saved.
        Child<QLineEdit>(window, "Customer")->setText(QStringLiteral("Harbour Works"));
        auto* address = Child<QPlainTextEdit>(window, "CustomerAddress");
        // Leading and trailing spaces and a blank line are added; the saved address has them
        // removed and the blank line dropped, and the field is updated to show the tidied text.
        address->setPlainText(QStringLiteral(" 12 Quay Road\n\nHull HU1 2AB \n"));
        const QString saved = dir->filePath(QStringLiteral("harbour.zeltquote"));
        window.chooseFile = [&saved](QuoteWindow::FileAsk, const QString&) { return saved; };
        Trigger(window, "actionSave");
        const quote::Quote quote = quote::LoadFile(saved).quote;
        QCOMPARE(quote.customerAddress, QStringLiteral("12 Quay Road\nHull HU1 2AB"));
        QCOMPARE(address->toPlainText(), quote.customerAddress);
        QCOMPARE(quote.lines.front().options.front(), QStringLiteral("Input 01 0-10V"));
        const QString description = Column(window, 1).front();
        // In the table, each option is indented under the description with its group key removed.
        QVERIFY2(description.contains(QStringLiteral("    Input 0-10V\n")),
                 qPrintable(description));
        QVERIFY(!description.contains(QStringLiteral("Input 01")));
        const QString issue = Child<QLabel>(window, "Catalogue")->text();
        QVERIFY2(issue.startsWith(QStringLiteral("Priced on the catalogue ZELT Price List 2019 "
                                                 "Issue 1 of ")),
                 qPrintable(issue));
        window.close();

        // The window checks above have already run, so a missing pdftotext skips only the PDF part
        // of the test.
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext (poppler-utils) reads the pages back");
        quote::Quote priced = quote;
        // The PDF names the catalogue by its issue and day only; the file name and the time are
        // left out, which the check for ".mdb" confirms.
        priced.catalogue = QStringLiteral("ZELT2019-1.mdb of 2026-12-13 08:27");
        quote::Company company{QStringLiteral("ZELT Instrumentation"),
                               {QStringLiteral("Unit 4, Harbour Park"), QStringLiteral("Leeds")},
                               QStringLiteral("Prices exclude VAT. Payment 30 days net.")};
        // Writes the same customer.pdf each time and returns its text, so each call replaces the
        // previous document.
        auto pdfText = [this](const quote::Quote& q, const quote::Company& c) {
            const QString pdf = dir->filePath(QStringLiteral("customer.pdf"));
            quote::WritePdf(pdf, q, c);
            return RunProgram(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).out;
        };
        const QString text = pdfText(priced, company);
        for (const char* expected :
             {"ZELT Instrumentation\n", "Unit 4, Harbour Park\nLeeds\n",
              "Customer: Harbour Works\n12 Quay Road\nHull HU1 2AB\n",
              "Priced on the catalogue ZELT Price List 2019 Issue 1 of 2026-12-13.\n",
              "Input 0-10V\n", "Options Fast response\n",
              "Terms: Prices exclude VAT. Payment 30 days net.\n"})
            QVERIFY2(text.contains(QString::fromUtf8(expected)),
                     qPrintable(expected + ("\n" + text)));
        // The group key and the catalogue's file name must not reach the customer.
        QVERIFY2(
            !text.contains(QStringLiteral("Input 01")) && !text.contains(QStringLiteral(".mdb")),
            qPrintable(text));
        // No terms set, no terms line; no address, the customer's name alone.
        company.terms.clear();
        priced.customerAddress.clear();
        const QString plain = pdfText(priced, company);
        QVERIFY2(!plain.contains(QStringLiteral("Terms")), qPrintable(plain));
        QVERIFY2(plain.contains(QStringLiteral("Customer: Harbour Works\n")), qPrintable(plain));
        // With ZELT_QUOTE_SHOTS set, a full page is kept in that folder to look at.
        const QString shots = qEnvironmentVariable("ZELT_QUOTE_SHOTS");
        if (!shots.isEmpty()) {
            // Longer terms and the address are put back so that the saved page shows a full
            // layout.
            company.terms = QStringLiteral(
                "Prices exclude VAT and delivery. Payment 30 days from "
                "invoice. Quoted prices hold until the date above.");
            priced.customerAddress = quote.customerAddress;
            pdfText(priced, company);
            QFile::remove(shots + QStringLiteral("/quote-customer.pdf"));
            QVERIFY(QFile::copy(dir->filePath(QStringLiteral("customer.pdf")),
                                shots + QStringLiteral("/quote-customer.pdf")));
        }
    }

    // A quote of one line is offered back as "(1 line)".
    void recoveryCountsOneLine() {
        {
            // The editor alone writes the autosave copy; once it is destroyed at the end of the
            // scope, the copy is still there for the window to offer.
            quote::QuoteEditor editor(Autosave());
            editor.AddLine(quotetest::PartLine("ZI-420-24", "Isolator", 18900));
        }
        QuoteWindow window(Autosave());
        services->msgBoxAnswers.push_back(ui::vbNo);
        QVERIFY(!window.OfferRecovery());
        // With a single line, the count is written in the singular.
        QVERIFY2(services->messageBoxes.back().prompt.contains(QStringLiteral("(1 line)")),
                 qPrintable(services->messageBoxes.back().prompt));
    }

    // Closing the program with unsaved changes asks Save, Discard or Cancel; nothing is asked
    // for a quote without changes.
    void closingWithUnsavedChanges() {
        QuoteWindow window(Autosave());
        // A quote without changes closes without asking anything.
        QVERIFY(window.ConfirmClose());
        QVERIFY(services->messageBoxes.empty());
        window.AddLine(quotetest::PartLine("ZI-420-24", "Isolator", 18900));

        // Cancel keeps the program open; Discard lets it close and the autosave copy stays.
        services->msgBoxAnswers = {ui::vbCancel, ui::vbNo};
        QVERIFY(!window.ConfirmClose());
        QCOMPARE(services->messageBoxes.back().purpose, ui::Purpose::UnsavedChanges);
        // Masking with 7 keeps the low bits that pick the set of buttons and drops any icon or
        // default-button flags.
        QCOMPARE(services->messageBoxes.back().buttons & 7, ui::vbYesNoCancel);
        QVERIFY(window.ConfirmClose());
        // Discarding closes without touching the autosave copy.
        QVERIFY(QFile::exists(Autosave()));

        // Save asks for a file name: cancelled there, the program stays open; else it is saved.
        QString answer;
        // Only the save-quote request gets the prepared answer; any other request gets an empty
        // path, which means cancelled.
        window.chooseFile = [&answer](QuoteWindow::FileAsk kind, const QString&) {
            return kind == QuoteWindow::FileAsk::SaveQuote ? answer : QString();
        };
        services->msgBoxAnswers = {ui::vbYes};
        // The answer is still empty, so the save is cancelled and the window stays open.
        QVERIFY(!window.ConfirmClose());
        answer = dir->filePath(QStringLiteral("kept.zeltquote"));
        services->msgBoxAnswers = {ui::vbYes};
        QVERIFY(window.ConfirmClose());
        QVERIFY(QFile::exists(answer));
        // Closing with Save writes the file and clears the modified flag.
        QVERIFY(!window.Editor().Modified());
        window.close();
    }
};

// The child of the recovery test: edits a quote and waits to be killed.
static int RunChild(const QString& autosave) {
    // Uses the editor without a window, so the child needs no widgets and runs under a
    // QCoreApplication.
    quote::QuoteEditor editor(autosave);
    editor.AddLine(quotetest::PartLine("ZI-420-24", "Isolator", 18900));
    editor.AddLine(quotetest::PartLine("ZA-1R", "Alarm trip", 20500));
    // Row 1 is the second line, ZA-1R; the quantity is passed as text, the same form the table
    // hands over.
    editor.SetQuantity(1, QStringLiteral("3"));
    std::printf("ready\n");
    // Flushed so the parent sees the line at once; standard output to a pipe is buffered.
    std::fflush(stdout);
    // Never returns; the child waits here until the parent kills it.
    for (;;)
        QThread::sleep(1);
}

int main(int argc, char** argv) {
    // Only the recovery test starts the program with "--child" and one path; every other start
    // runs the test suite.
    if (argc == 3 && QByteArray(argv[1]) == "--child") {
        QCoreApplication app(argc, argv);
        return RunChild(QString::fromLocal8Bit(argv[2]));
    }
    // The tests build widgets, so the normal run needs a QApplication before qExec calls the test
    // slots.
    QApplication app(argc, argv);
    tst_quotewindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_quotewindow.moc"
