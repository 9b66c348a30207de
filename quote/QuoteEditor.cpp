/*
 * Holds the quote being edited, the state it was last saved or opened in, its file path, an undo
 * list and an autosave copy. Each edit builds a changed copy of the quote and passes it to Change.
 * Change refuses totals past the money range, ignores edits that change nothing, records the
 * earlier quote for Undo, autosaves and calls OnChanged. New, Open, Save, Recover and Undo set the
 * quote, saved state or path directly and then autosave too, so the copy on disk follows
 * Modified().
 */
#include "quote/QuoteEditor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <utility>

namespace quote {

namespace {

// Change drops the oldest step once a push makes the list one longer than this.
constexpr size_t kUndoSteps = 100;

}  // namespace

QuoteEditor::QuoteEditor(QString autosavePath)
    : autosavePath_(autosavePath.isEmpty() ? DefaultAutosavePath() : std::move(autosavePath)) {
    // Nothing is autosaved yet: an earlier session's copy waits to be offered back.
    quote_ = NewQuote();
    // With saved_ equal to the new quote, Modified() starts false and nothing is written until the
    // first change.
    saved_ = quote_;
}

QString QuoteEditor::DefaultAutosavePath() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation))
        .filePath(QStringLiteral("autosave.") + QLatin1String(kFileSuffix));
}

QString QuoteEditor::TotalText() const {
    try {
        return quote_.Total().Text();
    } catch (const MoneyOverflow& e) {
        return e.Message();
    }
}

QString QuoteEditor::Change(const QString& what, const Quote& next) {
    // The overflow check runs before anything is touched, so a refused change leaves the quote,
    // the undo list and the copy as they were, and returns the message.
    if (const QString problem = TotalProblem(next); !problem.isEmpty())
        return problem;
    // Setting a field to the value it already holds returns empty, without an undo step, an
    // autosave or an OnChanged call.
    if (next == quote_)
        return QString();
    undo_.push_back({what, quote_});
    if (undo_.size() > kUndoSteps)
        undo_.erase(undo_.begin());
    quote_ = next;
    Autosave();
    if (OnChanged)
        OnChanged();
    return QString();
}

QString QuoteEditor::AddLine(QuoteLine line) {
    if (quote_.lines.size() >= static_cast<size_t>(kMaxLines))
        return TooManyLines();
    Quote next = quote_;
    // The first line added to a quote without a catalogue stamps the open catalogue issue; later
    // lines keep the one already stamped.
    if (next.catalogue.isEmpty())
        next.catalogue = CatalogueIssue();
    next.lines.push_back(std::move(line));
    return Change(QStringLiteral("Add %1").arg(next.lines.back().orderCode), next);
}

QString QuoteEditor::SetQuantity(size_t row, const QString& text) {
    if (row >= quote_.lines.size())
        return QString();
    const QuantityInput input = ParseQuantity(text);
    if (!input.quantity)
        return input.error;
    Quote next = quote_;
    next.lines[row].quantity = *input.quantity;
    return Change(QStringLiteral("Quantity of %1").arg(next.lines[row].orderCode), next);
}

void QuoteEditor::SetNote(size_t row, const QString& text) {
    if (row >= quote_.lines.size())
        return;
    Quote next = quote_;
    next.lines[row].note = text;
    Change(QStringLiteral("Note of %1").arg(next.lines[row].orderCode), next);
}

QString QuoteEditor::ReplaceLine(size_t row, QuoteLine line) {
    if (row >= quote_.lines.size())
        return QString();
    Quote next = quote_;
    line.quantity = next.lines[row].quantity;
    line.note = next.lines[row].note;
    next.lines[row] = std::move(line);
    return Change(QStringLiteral("Edit %1").arg(next.lines[row].orderCode), next);
}

void QuoteEditor::Remove(size_t row) {
    if (row >= quote_.lines.size())
        return;
    Quote next = quote_;
    next.lines.erase(next.lines.begin() + static_cast<std::ptrdiff_t>(row));
    // The undo label is read from quote_, which still holds the removed line; next no longer does.
    Change(QStringLiteral("Remove %1").arg(quote_.lines[row].orderCode), next);
}

bool QuoteEditor::MoveUp(size_t row) {
    if (row == 0 || row >= quote_.lines.size())
        return false;
    Quote next = quote_;
    std::swap(next.lines[row], next.lines[row - 1]);
    Change(QStringLiteral("Move %1").arg(quote_.lines[row].orderCode), next);
    return true;
}

bool QuoteEditor::MoveDown(size_t row) {
    if (row + 1 >= quote_.lines.size())
        return false;
    Quote next = quote_;
    std::swap(next.lines[row], next.lines[row + 1]);
    Change(QStringLiteral("Move %1").arg(quote_.lines[row].orderCode), next);
    return true;
}

void QuoteEditor::SetCustomer(const QString& text) {
    Quote next = quote_;
    next.customer = text;
    Change(QStringLiteral("Customer"), next);
}

void QuoteEditor::SetCustomerAddress(const QString& text) {
    Quote next = quote_;
    next.customerAddress = text;
    Change(QStringLiteral("Customer address"), next);
}

void QuoteEditor::SetReference(const QString& text) {
    Quote next = quote_;
    next.reference = text;
    Change(QStringLiteral("Reference"), next);
}

void QuoteEditor::SetDate(const QDate& date) {
    Quote next = quote_;
    next.date = date;
    Change(QStringLiteral("Date"), next);
}

void QuoteEditor::SetValidUntil(const QDate& date) {
    Quote next = quote_;
    next.validUntil = date;
    Change(QStringLiteral("Valid until"), next);
}

QString QuoteEditor::AcceptRecheck(const RecheckResult& result) {
    try {
        // Accept throws MoneyOverflow when the accepted prices push the total past the range; the
        // catch turns it into the returned message, as Change does for other edits.
        return Change(QStringLiteral("Accept the re-check"), Accept(quote_, result));
    } catch (const MoneyOverflow& e) {
        return e.Message();
    }
}

QString QuoteEditor::UndoText() const {
    return undo_.empty() ? QString() : undo_.back().what;
}

void QuoteEditor::Undo() {
    if (undo_.empty())
        return;
    // The earlier quote is restored directly rather than through Change, so undoing adds no step
    // of its own.
    quote_ = undo_.back().before;
    undo_.pop_back();
    Autosave();
    if (OnChanged)
        OnChanged();
}

void QuoteEditor::New() {
    // saved_ and path_ are reset along with the quote, so Autosave sees an unmodified quote and
    // removes the copy.
    quote_ = NewQuote();
    saved_ = quote_;
    path_.clear();
    undo_.clear();
    Autosave();
    if (OnChanged)
        OnChanged();
}

void QuoteEditor::Open(const QString& path) {
    // LoadFile throws before any member is assigned, which is what leaves the editor unchanged on
    // a failed open.
    const QuoteDocument document = LoadFile(path);
    quote_ = document.quote;
    saved_ = quote_;
    path_ = QFileInfo(path).absoluteFilePath();
    undo_.clear();
    Autosave();
    if (OnChanged)
        OnChanged();
}

void QuoteEditor::Save(const QString& path) {
    // A saved file carries an empty saved path and unsaved false, so ToJson leaves out its
    // autosave object; the Autosave below then deletes the copy.
    SaveFile(path, QuoteDocument{quote_, QString(), false});
    saved_ = quote_;
    path_ = QFileInfo(path).absoluteFilePath();
    Autosave();
    if (OnChanged)
        OnChanged();
}

std::optional<QuoteDocument> QuoteEditor::PendingRecovery(QString& error) const {
    if (!QFileInfo::exists(autosavePath_))
        return std::nullopt;
    try {
        QuoteDocument document = LoadFile(autosavePath_);
        // A readable copy whose unsaved flag is false is not offered; only a copy that cannot be
        // read sets error.
        if (!document.unsaved)
            return std::nullopt;
        return document;
    } catch (const QuoteFileError& e) {
        error = e.Message();
        return std::nullopt;
    }
}

void QuoteEditor::Recover(const QuoteDocument& document) {
    quote_ = document.quote;
    path_ = document.savedPath;
    // What the named file holds is unknown here: the recovered quote counts as unsaved.
    saved_ = Quote();
    undo_.clear();
    Autosave();
    if (OnChanged)
        OnChanged();
}

void QuoteEditor::DiscardRecovery() {
    QFile::remove(autosavePath_);
}

void QuoteEditor::Autosave() {
    // Only unsaved work is kept; a saved or empty quote leaves nothing to recover.
    const bool keep = Modified() && !(path_.isEmpty() && quote_.lines.empty());
    if (!keep) {
        if (QFileInfo::exists(autosavePath_))
            QFile::remove(autosavePath_);
        return;
    }
    try {
        QDir().mkpath(QFileInfo(autosavePath_).absolutePath());
        SaveFile(autosavePath_, QuoteDocument{quote_, path_, true});
        autosaveError_.clear();
    } catch (const QuoteFileError& e) {
        // A failed write is kept for AutosaveError rather than thrown, so an edit never fails
        // because of its copy; the next successful write clears the message.
        autosaveError_ = e.Message();
    }
}

}  // namespace quote
