#pragma once

#include "quote/QuoteCatalogue.h"
#include "quote/QuoteFile.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace quote {

// The quote window's logic: the quote being edited, the file it belongs to, undo, and the
// autosave copy in the per-user data folder that is written after every change, so that a crash,
// a power cut or closing the program never loses unsaved work (the copy is offered back at the
// next start). Every change that is refused returns the message for the field; nothing changes.
class QuoteEditor final {
public:
    // autosavePath: where the autosave copy goes; empty for the per-user data folder.
    explicit QuoteEditor(QString autosavePath = QString());
    QuoteEditor(const QuoteEditor&) = delete;
    QuoteEditor& operator=(const QuoteEditor&) = delete;

    // The per-user data folder's autosave file.
    static QString DefaultAutosavePath();
    QString AutosavePath() const { return autosavePath_; }

    const Quote& Current() const { return quote_; }
    const QString& Path() const { return path_; }  // empty until saved or opened
    // Changes since the quote was last saved or opened.
    bool Modified() const { return quote_ != saved_; }
    // The total's text; the overflow message when it cannot be shown (never kept so).
    QString TotalText() const;

    // Changes; each one can be undone and is autosaved.
    QString AddLine(QuoteLine line);
    QString SetQuantity(size_t row, const QString& text);
    void SetNote(size_t row, const QString& text);
    // Replaces a line with a new composition of it, keeping its quantity and note.
    QString ReplaceLine(size_t row, QuoteLine line);
    void Remove(size_t row);
    bool MoveUp(size_t row);
    bool MoveDown(size_t row);
    void SetCustomer(const QString& text);
    void SetReference(const QString& text);
    void SetCustomerAddress(const QString& text);
    void SetDate(const QDate& date);
    void SetValidUntil(const QDate& date);
    // Accepts a re-check's findings (prices, rebuilt codes).
    QString AcceptRecheck(const RecheckResult& result);

    bool CanUndo() const { return !undo_.empty(); }
    QString UndoText() const;  // what Undo would undo
    void Undo();

    // A new, empty quote dated today and valid for 30 days.
    void New();
    // Throws QuoteFileError; the editor is unchanged then.
    void Open(const QString& path);
    void Save(const QString& path);

    // The autosave copy left by an earlier session with unsaved changes, if there is one.
    // A copy that cannot be read gives its message in `error`.
    std::optional<QuoteDocument> PendingRecovery(QString& error) const;
    // Takes the recovered quote over (its file name and its unsaved state with it).
    void Recover(const QuoteDocument& document);
    void DiscardRecovery();
    // The message of the last autosave that failed (shown once by the window), or empty.
    QString AutosaveError() const { return autosaveError_; }

    // Called after every change (the view refreshes).
    std::function<void()> OnChanged;

private:
    QString Change(const QString& what, const Quote& next);
    void Autosave();

    QString autosavePath_;
    Quote quote_;
    Quote saved_;
    QString path_;
    struct UndoStep {
        QString what;
        Quote before;
    };
    std::vector<UndoStep> undo_;
    QString autosaveError_;
};

}  // namespace quote
