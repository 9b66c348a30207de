#pragma once

#include "quote/QuoteEditor.h"

#include <QMainWindow>
#include <QSettings>

#include <functional>

class QAction;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QListWidget;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;

namespace wizard {
class PartWiz;
}

namespace quote {

// The quote window: the quote's header, its lines in columns (order code, description,
// quantity, unit price, line total, note), the total, and the commands to change, undo, save,
// open, re-check, print, and write PDF and CSV. Quantities and notes are edited in place; a
// refused quantity is shown under the table and the cell keeps its value. Object names:
// "Customer", "Reference", "Date", "ValidUntil", "Lines", "Total", "Message", "Findings",
// "AcceptRecheck", "KeepAsIs", and the actions "actionUndo", "actionRemove", ...
class QuoteWindow final : public QMainWindow {
    Q_OBJECT
public:
    // autosavePath: empty for the per-user data folder.
    explicit QuoteWindow(const QString& autosavePath = QString(), QWidget* parent = nullptr);
    ~QuoteWindow() override;

    QuoteEditor& Editor() { return editor_; }

    // The "Add to quote" hooks: a part priced by the order button, a wizard's composed result.
    // Show the window with the new line selected; a refusal is shown in a message box.
    void AddPart(const QString& part);
    void AddFromWizard(const wizard::PartWiz& wiz);
    void AddLine(const QuoteLine& line);

    // Edit of a wizard line: the order wizard through the deciphering flow.
    void EditLine(int row);
    // Opens a quote file and re-checks it against the catalogue (the findings wait for Accept).
    bool OpenFile(const QString& path);
    bool SaveTo(const QString& path);
    // At start-up: offers the quote an earlier session left unsaved; true when it was taken.
    bool OfferRecovery();
    // Before the program closes: a quote with unsaved changes is saved, discarded (its autosave
    // copy stays, offered at the next start) or the closing is cancelled; false to stay open.
    bool ConfirmClose();
    // Re-checks the quote against the catalogue and shows the findings; false when none.
    bool Recheck();
    void AcceptFindings();
    void KeepAsIs();

    // Asks for a file name (save: a file to write; else one to open); empty when cancelled.
    // Tests replace it; by default it is the file dialog.
    enum class FileAsk { OpenQuote, SaveQuote, SavePdf, SaveCsv };
    std::function<QString(FileAsk, const QString& suggested)> chooseFile;

    // Where the window's place and size are remembered (per user).
    static QSettings Settings();

    int SelectedRow() const;
    void SelectRow(int row);

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildWidgets();
    void Refresh();
    void TakeFields();       // the header fields as typed (the address tidied), when they differ
    void RefreshCommands();  // what the selection enables
    void ShowMessage(const QString& text, bool error);
    void PaintColours();  // the banner's and the message's colours, from the palette
    void CellChanged(QTableWidgetItem* item);
    QString AskFile(FileAsk kind, const QString& suggested);
    bool Save(bool askName);
    void Open();
    void WritePdfFile();
    void WriteCsvFile();
    void Print();
    QString SuggestedName(const QString& suffix) const;

    QuoteEditor editor_;
    std::optional<RecheckResult> findings_;
    bool refreshing_ = false;
    bool messageIsError_ = false;
    bool placed_ = false;  // shown once: its place is the user's to keep
    QLineEdit* customer_ = nullptr;
    QLineEdit* reference_ = nullptr;
    QPlainTextEdit* address_ = nullptr;
    QDateEdit* date_ = nullptr;
    QDateEdit* validUntil_ = nullptr;
    QLabel* catalogue_ = nullptr;
    QTableWidget* table_ = nullptr;
    QLabel* total_ = nullptr;
    QLabel* message_ = nullptr;
    QFrame* recheck_ = nullptr;
    QListWidget* findingsList_ = nullptr;
    QAction* undo_ = nullptr;
    QAction* remove_ = nullptr;
    QAction* moveUp_ = nullptr;
    QAction* moveDown_ = nullptr;
    QAction* edit_ = nullptr;
};

}  // namespace quote
