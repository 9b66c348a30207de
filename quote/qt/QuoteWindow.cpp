/*
 * Main window for editing one quote: header fields, a banner for re-check findings, a table of
 * lines, a message and total bar, and a tool bar of commands. User edits go to the editor's
 * setters; the editor's OnChanged callback calls Refresh, which rebuilds every widget from
 * editor_.Current() with refreshing_ set, so the handlers ignore the changes Refresh itself makes.
 * TakeFields pushes text still being typed into the quote before anything is saved, printed or
 * exported. File names come from AskFile, which a chooseFile hook can replace. Closing only hides
 * the window, and its geometry is stored in QSettings.
 */
#include "quote/qt/QuoteWindow.h"

#include "files/SafeFile.h"
#include "quote/QuoteCsv.h"
#include "quote/pdf/QuotePages.h"
#include "quote/qt/WizardEdit.h"
#include "ui/Controls.h"
#include "ui/Services.h"
#include "ui/qt/Colours.h"
#include "ui/qt/ControlViews.h"
#include "ui/qt/WindowPlacement.h"
#include "wizard/PartWiz.h"
#include "wizard/qt/PartWizView.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>
#include <QtMath>

namespace quote {

namespace {

// Column order in the table; kColumns is the count passed to the table and must stay last.
enum Column { kCode, kDescription, kQuantity, kUnitPrice, kLineTotal, kNote, kColumns };

// Each item is selectable and enabled but only editable on request; top alignment keeps a row's
// cells level when the description wraps.
QTableWidgetItem* Cell(const QString& text, bool editable, Qt::Alignment align = Qt::AlignLeft) {
    auto* item = new QTableWidgetItem(text);
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (editable)
        flags |= Qt::ItemIsEditable;
    item->setFlags(flags);
    item->setTextAlignment(align | Qt::AlignTop);
    return item;
}

// The description, then each option indented four spaces, then each note marked "NOTE:", one per
// line. A line with one option and no notes gives two lines. The user's note is left out because
// it has its own column.
QString DescriptionText(const QuoteLine& line) {
    QStringList parts{line.description};
    for (const QString& option : line.options)
        parts << QStringLiteral("    ") + ShownOption(option);
    for (const QString& note : line.notes)
        parts << QStringLiteral("    NOTE: ") + note;
    return parts.join(u'\n');
}

// A free function has no tr(), so it passes the translation context quote::QuoteWindow explicitly.
// Exactly one line takes the singular text.
QString LineCount(size_t lines) {
    return lines == 1 ? QCoreApplication::translate("quote::QuoteWindow", "1 line")
                      : QCoreApplication::translate("quote::QuoteWindow", "%1 lines").arg(lines);
}

}  // namespace

// Widgets are built before PaintColours, which reads recheck_ and message_. OnChanged is connected
// only once they exist, and the final Refresh fills them from the editor's current quote.
QuoteWindow::QuoteWindow(const QString& autosavePath, QWidget* parent)
    : QMainWindow(parent), editor_(autosavePath) {
    setObjectName(QStringLiteral("QuoteWindow"));
    BuildWidgets();
    PaintColours();
    // The window comes back where the user left it.
    const QByteArray geometry = Settings().value(QStringLiteral("quote/geometry")).toByteArray();
    if (!geometry.isEmpty())
        restoreGeometry(geometry);
    editor_.OnChanged = [this] { Refresh(); };
    Refresh();
}

// Clears the callback so a change in editor_ can no longer call Refresh into a window being
// destroyed. Geometry is saved only after the window was placed on screen, so a window never shown
// leaves the stored geometry alone.
QuoteWindow::~QuoteWindow() {
    editor_.OnChanged = nullptr;
    if (placed_)
        Settings().setValue(QStringLiteral("quote/geometry"), saveGeometry());
}

// Organisation and application names pick the settings store; the window keeps its geometry under
// quote/geometry.
QSettings QuoteWindow::Settings() {
    return QSettings(QStringLiteral("ZELT"), QStringLiteral("Price List"));
}

// Only the first show fits the window onto the screen; later shows keep where the user put it.
void QuoteWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!placed_) {
        placed_ = true;
        ui::FitOnScreen(this);
    }
}

// Only address_ installs this filter. QPlainTextEdit has no editingFinished signal, so losing
// focus is what commits the address.
bool QuoteWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == address_ && event->type() == QEvent::FocusOut)
        TakeFields();
    return QMainWindow::eventFilter(watched, event);
}

// Does nothing during Refresh, so widgets being filled from the quote are not written back as
// edits, and nothing before address_ exists.
void QuoteWindow::TakeFields() {
    if (refreshing_ || !address_)
        return;
    // A text typed and not yet left (Ctrl+S in the field) belongs to what is saved or printed.
    // All three are read first: each change refreshes the other fields from the quote.
    const QString customer = customer_->text();
    const QString reference = reference_->text();
    const QString address = TidyAddress(address_->toPlainText());
    if (customer != editor_.Current().customer)
        editor_.SetCustomer(customer);
    if (reference != editor_.Current().reference)
        editor_.SetReference(reference);
    if (address != editor_.Current().customerAddress)
        editor_.SetCustomerAddress(address);
    // The field shows the tidied address only once focus has left it, so tidying never rewrites
    // text under the cursor.
    if (address_->toPlainText() != address && !address_->hasFocus())
        address_->setPlainText(address);
}

// Lays out the header, the catalogue label, the re-check banner, the lines table and the bottom
// bar in that order, then the tool bar. Every widget that tests or scripts may need gets an object
// name.
void QuoteWindow::BuildWidgets() {
    resize(980, 560);
    auto* central = new QWidget(this);
    setCentralWidget(central);
    auto* layout = new QVBoxLayout(central);

    // The header: who the quote is for and how long it holds.
    auto* header = new QHBoxLayout;
    auto* left = new QFormLayout;
    auto* right = new QFormLayout;
    customer_ = new QLineEdit(central);
    customer_->setObjectName(QStringLiteral("Customer"));
    customer_->setPlaceholderText(tr("Customer name"));
    reference_ = new QLineEdit(central);
    reference_->setObjectName(QStringLiteral("Reference"));
    reference_->setPlaceholderText(tr("Quote reference"));
    address_ = new QPlainTextEdit(central);
    address_->setObjectName(QStringLiteral("CustomerAddress"));
    address_->setPlaceholderText(tr("Customer address, as printed on the quote"));
    address_->setTabChangesFocus(true);
    address_->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Four lines show without scrolling.
    address_->setFixedHeight(address_->fontMetrics().lineSpacing() * 4 +
                             qCeil(2 * address_->document()->documentMargin()) +
                             2 * address_->frameWidth() + 4);
    // Focus-out on the address reaches eventFilter, which calls TakeFields.
    address_->installEventFilter(this);
    left->addRow(tr("&Customer:"), customer_);
    left->addRow(tr("Addre&ss:"), address_);
    left->addRow(tr("&Reference:"), reference_);
    date_ = new QDateEdit(central);
    date_->setObjectName(QStringLiteral("Date"));
    date_->setCalendarPopup(true);
    date_->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    validUntil_ = new QDateEdit(central);
    validUntil_->setObjectName(QStringLiteral("ValidUntil"));
    validUntil_->setCalendarPopup(true);
    validUntil_->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    right->addRow(tr("&Date:"), date_);
    right->addRow(tr("&Valid until:"), validUntil_);
    // Names for screen readers, help for everyone.
    const std::pair<QWidget*, std::pair<const char*, const char*>> fields[] = {
        {customer_,
         {QT_TR_NOOP("Customer"),
          QT_TR_NOOP(
              "Who the quote is for; printed at the head of the quote, the PDF and the CSV.")}},
        {address_,
         {QT_TR_NOOP("Customer address"),
          QT_TR_NOOP(
              "The customer's address, printed under the customer's name on the quote and the PDF; "
              "up to 8 lines.")}},
        {reference_,
         {QT_TR_NOOP("Reference"),
          QT_TR_NOOP("The quote's own reference; it also names the file when saving.")}},
        {date_, {QT_TR_NOOP("Date"), QT_TR_NOOP("The day the quote is made.")}},
        {validUntil_,
         {QT_TR_NOOP("Valid until"), QT_TR_NOOP("The last day the quoted prices hold.")}},
    };
    // QT_TR_NOOP only marks the texts for translation; tr() translates them here when they are
    // used.
    for (const auto& [widget, texts] : fields) {
        widget->setAccessibleName(tr(texts.first));
        widget->setToolTip(tr(texts.second));
        widget->setStatusTip(tr(texts.second));
    }
    // The customer side gets three parts of the width to the dates' one.
    header->addLayout(left, 3);
    header->addLayout(right, 1);
    layout->addLayout(header);
    catalogue_ = new QLabel(central);
    catalogue_->setObjectName(QStringLiteral("Catalogue"));
    catalogue_->setTextFormat(Qt::PlainText);
    layout->addWidget(catalogue_);

    // editingFinished comes on Enter or on leaving the field, so typing alone does not change the
    // quote.
    connect(customer_, &QLineEdit::editingFinished, this, [this] {
        if (!refreshing_)
            editor_.SetCustomer(customer_->text());
    });
    connect(reference_, &QLineEdit::editingFinished, this, [this] {
        if (!refreshing_)
            editor_.SetReference(reference_->text());
    });
    // dateChanged fires on each step of the spin box. During Refresh, a signal blocker and
    // refreshing_ keep the dates set there from becoming edits.
    connect(date_, &QDateEdit::dateChanged, this, [this](const QDate& date) {
        if (!refreshing_)
            editor_.SetDate(date);
    });
    connect(validUntil_, &QDateEdit::dateChanged, this, [this](const QDate& date) {
        if (!refreshing_)
            editor_.SetValidUntil(date);
    });

    // The re-check's findings, shown until accepted or kept as they are.
    recheck_ = new QFrame(central);
    recheck_->setObjectName(QStringLiteral("Recheck"));
    recheck_->setFrameShape(QFrame::StyledPanel);
    recheck_->setAutoFillBackground(true);
    auto* recheckLayout = new QVBoxLayout(recheck_);
    auto* recheckTitle =
        new QLabel(tr("The catalogue has changed since this quote was priced."), recheck_);
    recheckTitle->setObjectName(QStringLiteral("RecheckTitle"));
    recheckTitle->setTextFormat(Qt::PlainText);
    QFont titleFont = recheckTitle->font();
    titleFont.setBold(true);
    recheckTitle->setFont(titleFont);
    recheckTitle->setWordWrap(true);
    recheckLayout->addWidget(recheckTitle);
    auto* recheckText = new QLabel(tr("Nothing is changed until you accept it."), recheck_);
    recheckText->setObjectName(QStringLiteral("RecheckText"));
    recheckText->setTextFormat(Qt::PlainText);
    recheckText->setWordWrap(true);
    recheckLayout->addWidget(recheckText);
    findingsList_ = new QListWidget(recheck_);
    findingsList_->setObjectName(QStringLiteral("Findings"));
    findingsList_->setAccessibleName(tr("Changes found by the re-check"));
    findingsList_->setMaximumHeight(120);
    recheckLayout->addWidget(findingsList_);
    auto* recheckButtons = new QHBoxLayout;
    auto* accept = new QPushButton(tr("&Accept the changes"), recheck_);
    accept->setObjectName(QStringLiteral("AcceptRecheck"));
    auto* keep = new QPushButton(tr("&Keep the quote as it is"), recheck_);
    keep->setObjectName(QStringLiteral("KeepAsIs"));
    recheckButtons->addStretch();
    recheckButtons->addWidget(accept);
    recheckButtons->addWidget(keep);
    recheckLayout->addLayout(recheckButtons);
    connect(accept, &QPushButton::clicked, this, &QuoteWindow::AcceptFindings);
    connect(keep, &QPushButton::clicked, this, &QuoteWindow::KeepAsIs);
    // Shown only when Refresh finds findings_ set.
    recheck_->hide();
    layout->addWidget(recheck_);

    table_ = new QTableWidget(0, kColumns, central);
    table_->setObjectName(QStringLiteral("Lines"));
    table_->setAccessibleName(tr("Quote lines"));
    table_->setAccessibleDescription(
        tr("The quote's lines: type a quantity or a note in place; F2 edits a wizard "
           "line's options, Delete removes the line, Alt+Up and Alt+Down move it."));
    table_->setWhatsThis(table_->accessibleDescription());
    table_->setHorizontalHeaderLabels({tr("Order code"), tr("Description"), tr("Quantity"),
                                       tr("Unit price"), tr("Line total"), tr("Note")});
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Any key starts editing, so typing into the quantity or note cell replaces it. Cells without
    // ItemIsEditable ignore all three triggers.
    table_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed);
    table_->setWordWrap(true);
    // Rows take the height of their wrapped description.
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Fixed widths but the note's: rows are as tall as their wrapped descriptions.
    table_->horizontalHeader()->setSectionResizeMode(kNote, QHeaderView::Stretch);
    table_->setColumnWidth(kCode, 170);
    table_->setColumnWidth(kDescription, 360);
    table_->setColumnWidth(kQuantity, 70);
    table_->setColumnWidth(kUnitPrice, 100);
    table_->setColumnWidth(kLineTotal, 110);
    layout->addWidget(table_, 1);
    // Refresh blocks the table's signals while it fills the cells, so only user edits reach
    // CellChanged.
    connect(table_, &QTableWidget::itemChanged, this, &QuoteWindow::CellChanged);
    connect(table_, &QTableWidget::itemSelectionChanged, this, [this] {
        if (!refreshing_)
            RefreshCommands();
    });
    // Code and description are not editable in place; a double click on them opens the wizard
    // instead.
    connect(table_, &QTableWidget::cellDoubleClicked, this, [this](int row, int column) {
        if (column == kCode || column == kDescription)
            EditLine(row);
    });

    auto* bottom = new QHBoxLayout;
    message_ = new QLabel(central);
    message_->setObjectName(QStringLiteral("Message"));
    message_->setTextFormat(Qt::PlainText);
    message_->setWordWrap(true);
    total_ = new QLabel(central);
    total_->setObjectName(QStringLiteral("Total"));
    total_->setTextFormat(Qt::PlainText);
    QFont bold = total_->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    total_->setFont(bold);
    total_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    bottom->addWidget(message_, 1);
    bottom->addWidget(total_);
    layout->addLayout(bottom);

    // Commands: a tool bar with shortcuts.
    auto* bar = addToolBar(QStringLiteral("Quote"));
    bar->setObjectName(QStringLiteral("QuoteToolBar"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->setMovable(false);
    // Creates a tool bar action with an optional shortcut and connects it to slot. It returns the
    // action so the ones that RefreshCommands enables and disables can be kept.
    auto action = [this, bar](const char* name, const QString& text, const QKeySequence& key,
                              auto slot) {
        auto* a = new QAction(text, this);
        a->setObjectName(QLatin1String(name));
        if (!key.isEmpty())
            a->setShortcut(key);
        connect(a, &QAction::triggered, this, slot);
        bar->addAction(a);
        return a;
    };
    // A new quote also drops the findings of the old one and clears the message.
    action("actionNew", tr("New"), QKeySequence::New, [this] {
        editor_.New();
        findings_.reset();
        ShowMessage(QString(), false);
    });
    action("actionOpen", tr("Open..."), QKeySequence::Open, [this] { Open(); });
    action("actionSave", tr("Save"), QKeySequence::Save, [this] { Save(false); });
    action("actionSaveAs", tr("Save As..."), QKeySequence::SaveAs, [this] { Save(true); });
    bar->addSeparator();
    undo_ = action("actionUndo", tr("Undo"), QKeySequence::Undo, [this] {
        editor_.Undo();
        ShowMessage(QString(), false);
    });
    edit_ = action("actionEdit", tr("Edit..."), QKeySequence(Qt::Key_F2),
                   [this] { EditLine(SelectedRow()); });
    // Keeps a selection at the same index, clamped to the table's last row. SelectRow ignores an
    // index that is out of range, as when no rows are left.
    remove_ = action("actionRemove", tr("Remove"), QKeySequence::Delete, [this] {
        const int row = SelectedRow();
        if (row >= 0) {
            editor_.Remove(static_cast<size_t>(row));
            SelectRow(std::min(row, table_->rowCount() - 1));
        }
    });
    // The selection follows the moved line, and only when MoveUp reports that it moved.
    moveUp_ = action("actionMoveUp", tr("Move Up"), QKeySequence(Qt::ALT | Qt::Key_Up), [this] {
        const int row = SelectedRow();
        if (row > 0 && editor_.MoveUp(static_cast<size_t>(row)))
            SelectRow(row - 1);
    });
    moveDown_ =
        action("actionMoveDown", tr("Move Down"), QKeySequence(Qt::ALT | Qt::Key_Down), [this] {
            const int row = SelectedRow();
            if (row >= 0 && editor_.MoveDown(static_cast<size_t>(row)))
                SelectRow(row + 1);
        });
    bar->addSeparator();
    // Findings show in the banner through Refresh; a message appears only when there are none.
    action("actionRecheck", tr("Re-check"), QKeySequence(Qt::Key_F5), [this] {
        if (!Recheck())
            ShowMessage(tr("Every line is as the catalogue prices it."), false);
    });
    bar->addSeparator();
    action("actionPrint", tr("Print..."), QKeySequence::Print, [this] { Print(); });
    action("actionPdf", tr("PDF..."), QKeySequence(), [this] { WritePdfFile(); });
    action("actionCsv", tr("CSV..."), QKeySequence(), [this] { WriteCsvFile(); });
    // The table's own keys (Delete, arrows) come first while it has the focus.
    for (QAction* a : {remove_, moveUp_, moveDown_})
        a->setShortcutContext(Qt::WindowShortcut);
}

// Rebuilds every row and field from the current quote with refreshing_ set and table signals
// blocked. The selected row is chosen again when it still exists.
void QuoteWindow::Refresh() {
    refreshing_ = true;
    const Quote& quote = editor_.Current();
    const int selected = SelectedRow();
    {
        const QSignalBlocker block(table_);
        table_->setRowCount(static_cast<int>(quote.lines.size()));
        for (int row = 0; row < table_->rowCount(); ++row) {
            const QuoteLine& line = quote.lines[static_cast<size_t>(row)];
            QString lineTotal;
            // An overflowing line total shows its message in the cell instead of stopping the
            // refresh.
            try {
                lineTotal = line.LineTotal().Text();
            } catch (const MoneyOverflow& e) {
                lineTotal = e.Message();
            }
            table_->setItem(row, kCode, Cell(line.orderCode, false));
            auto* description = Cell(DescriptionText(line), false);
            description->setToolTip(ui::PlainTip(DescriptionText(line)));
            table_->setItem(row, kDescription, description);
            table_->setItem(row, kQuantity,
                            Cell(QString::number(line.quantity), true, Qt::AlignRight));
            table_->setItem(row, kUnitPrice, Cell(line.unitPrice.Text(), false, Qt::AlignRight));
            table_->setItem(row, kLineTotal, Cell(lineTotal, false, Qt::AlignRight));
            table_->setItem(row, kNote, Cell(line.note, true));
        }
        if (selected >= 0 && selected < table_->rowCount())
            table_->selectRow(selected);
    }
    // A field that has focus keeps what the user is typing; TakeFields brings it into the quote
    // later.
    if (!customer_->hasFocus())
        customer_->setText(quote.customer);
    if (!reference_->hasFocus())
        reference_->setText(quote.reference);
    if (!address_->hasFocus() && address_->toPlainText() != quote.customerAddress)
        address_->setPlainText(quote.customerAddress);
    {
        const QSignalBlocker a(date_);
        const QSignalBlocker b(validUntil_);
        // An undated quote shows today, and a missing "valid until" shows the shown date. With
        // signals blocked, these defaults are displayed but not written to the quote.
        date_->setDate(quote.date.isValid() ? quote.date : QDate::currentDate());
        validUntil_->setDate(quote.validUntil.isValid() ? quote.validUntil : date_->date());
    }
    catalogue_->setText(quote.catalogue.isEmpty()
                            ? QString()
                            : tr("Priced on the catalogue %1").arg(CatalogueName(quote)));
    catalogue_->setToolTip(quote.catalogue.isEmpty()
                               ? QString()
                               : ui::PlainTip(tr("The catalogue file: %1").arg(quote.catalogue)));
    total_->setText(tr("Total: ") + editor_.TotalText());
    RefreshCommands();
    if (findings_) {
        findingsList_->clear();
        for (const QString& text : findings_->Texts())
            findingsList_->addItem(text);
    }
    recheck_->setVisible(findings_.has_value());
    const QString name =
        editor_.Path().isEmpty() ? tr("Untitled quote") : QFileInfo(editor_.Path()).fileName();
    setWindowTitle(name + (editor_.Modified() ? QStringLiteral(" *") : QString()) +
                   tr(" - ZELT Quote"));
    // The autosave error stays in the message bar on each refresh for as long as the editor
    // reports it.
    if (!editor_.AutosaveError().isEmpty())
        ShowMessage(
            tr("The quote could not be kept safe in the autosave file: ") + editor_.AutosaveError(),
            true);
    refreshing_ = false;
}

// Edit applies only to wizard lines. Move Down needs a row below the selection and Move Up a row
// above it.
void QuoteWindow::RefreshCommands() {
    const Quote& quote = editor_.Current();
    const int row = SelectedRow();
    undo_->setEnabled(editor_.CanUndo());
    undo_->setToolTip(editor_.CanUndo() ? tr("Undo: ") + editor_.UndoText()
                                        : tr("Nothing to undo"));
    remove_->setEnabled(row >= 0);
    moveUp_->setEnabled(row > 0);
    moveDown_->setEnabled(row >= 0 && row + 1 < table_->rowCount());
    edit_->setEnabled(row >= 0 && row < int(quote.lines.size()) &&
                      quote.lines[static_cast<size_t>(row)].kind == LineKind::Wizard);
}

void QuoteWindow::ShowMessage(const QString& text, bool error) {
    message_->setText(text);
    messageIsError_ = error;
    PaintColours();
}

// Colours are recomputed from the current palette, so this runs again on each palette change.
void QuoteWindow::PaintColours() {
    // From the palette in use: the banner an amber tint of the base colour, an error message
    // red; both readable under a light and a dark palette.
    const QPalette window = palette();
    QPalette banner = recheck_->palette();
    ui::PaintBox(banner, ui::Tint(window, QColor(0xFF, 0xC1, 0x07), 0.25),
                 window.color(QPalette::Text));
    recheck_->setPalette(banner);
    QPalette message = message_->palette();
    message.setColor(QPalette::WindowText,
                     messageIsError_
                         ? ui::Readable(QColor(0xB0, 0x00, 0x20), window.color(QPalette::Window))
                         : window.color(QPalette::WindowText));
    message_->setPalette(message);
}

// recheck_ is null until BuildWidgets has made it, so an early palette change is skipped.
void QuoteWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && recheck_)
        PaintColours();
}

// A rejected quantity shows the editor's message, and Refresh puts back the quantity that stands;
// the cursor then returns to that cell. A note is taken as typed.
void QuoteWindow::CellChanged(QTableWidgetItem* item) {
    if (refreshing_ || !item)
        return;
    const auto row = static_cast<size_t>(item->row());
    if (item->column() == kQuantity) {
        const QString error = editor_.SetQuantity(row, item->text());
        if (!error.isEmpty()) {
            ShowMessage(error, true);
            // The cell shows the quantity that stands.
            Refresh();
            table_->setCurrentCell(static_cast<int>(row), kQuantity);
            return;
        }
        ShowMessage(QString(), false);
    } else if (item->column() == kNote) {
        editor_.SetNote(row, item->text());
    }
}

// Returns -1 when nothing is selected. With single row selection, the first selected row is the
// only one.
int QuoteWindow::SelectedRow() const {
    const auto rows = table_->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void QuoteWindow::SelectRow(int row) {
    if (row >= 0 && row < table_->rowCount())
        table_->selectRow(row);
    RefreshCommands();
}

// A refused line is reported twice, in the message bar and in a box. A hidden window is shown so
// the added, selected last row is seen.
void QuoteWindow::AddLine(const QuoteLine& line) {
    const QString error = editor_.AddLine(line);
    if (!error.isEmpty()) {
        ShowMessage(error, true);
        ui::Toolkit().MsgBox(error, 48, QString());
        return;
    }
    ShowMessage(tr("%1 added to the quote.").arg(line.orderCode), false);
    SelectRow(table_->rowCount() - 1);
    if (!isVisible())
        show();
}

// PartLine returns no line and fills error when the part cannot be quoted.
void QuoteWindow::AddPart(const QString& part) {
    QString error;
    const auto line = PartLine(part, error);
    if (!line) {
        ui::Toolkit().MsgBox(tr("The part cannot be added to the quote: ") + error, 48, QString());
        return;
    }
    AddLine(*line);
}

// A wizard run with catalogue faults adds nothing. When LineFromWizard returns no line, nothing is
// added and nothing is said.
void QuoteWindow::AddFromWizard(const wizard::PartWiz& wiz) {
    if (!wiz.RunFaults.isEmpty()) {
        ui::Toolkit().MsgBox(tr("The order code is not added to the quote: the order "
                                "wizard met errors in the catalogue data (") +
                                 wiz.RunFaults.join(QStringLiteral("; ")) + u')',
                             48, QString());
        return;
    }
    try {
        const auto line = LineFromWizard(wiz);
        if (line)
            AddLine(*line);
    } catch (const MoneyOverflow& e) {
        ui::Toolkit().MsgBox(e.Message(), 48, QString());
    }
}

void QuoteWindow::EditLine(int row) {
    if (row < 0 || row >= static_cast<int>(editor_.Current().lines.size()))
        return;
    // A copy, not a reference: the quote can change while the wizard is open.
    const QuoteLine line = editor_.Current().lines[static_cast<size_t>(row)];
    if (line.kind != LineKind::Wizard) {
        ShowMessage(
            tr("%1 is a part without options: change its quantity or note.").arg(line.orderCode),
            false);
        return;
    }
    // The wizard replaces this line when it closes; it offers no "Add to quote" meanwhile.
    struct NoAddDuringEdit {
        wizard::AddToQuoteHook saved = wizard::AddToQuote();
        NoAddDuringEdit() { wizard::SetAddToQuote(nullptr); }
        ~NoAddDuringEdit() { wizard::SetAddToQuote(saved); }
    };
    std::optional<QuoteLine> edited;
    try {
        const NoAddDuringEdit noAdd;
        edited = EditThroughWizard(line);
    } catch (const MoneyOverflow& e) {
        ShowMessage(e.Message(), true);
        return;
    }
    if (!edited) {
        ShowMessage(tr("%1 is unchanged.").arg(line.orderCode), false);
        return;
    }
    // The edited line replaces the same row; the editor may refuse it with a message.
    const QString error = editor_.ReplaceLine(static_cast<size_t>(row), *edited);
    if (!error.isEmpty()) {
        ShowMessage(error, true);
        return;
    }
    ShowMessage(tr("%1 now reads %2.").arg(line.orderCode, edited->orderCode), false);
    SelectRow(row);
}

// On a read error the quote in the window stays as it was. After a successful open, old findings
// are dropped and the new quote is re-checked against the current catalogue, which can show the
// banner at once.
bool QuoteWindow::OpenFile(const QString& path) {
    try {
        editor_.Open(path);
    } catch (const QuoteFileError& e) {
        ui::Toolkit().MsgBox(e.Message(), 48, QString());
        return false;
    }
    findings_.reset();
    ShowMessage(QString(), false);
    Recheck();
    return true;
}

// Returns whether the re-check found anything; Refresh shows or hides the banner to match.
bool QuoteWindow::Recheck() {
    RecheckResult result = quote::Recheck(editor_.Current());
    if (!result.Any()) {
        findings_.reset();
        Refresh();
        return false;
    }
    findings_ = std::move(result);
    Refresh();
    return true;
}

// Copies the findings and clears them before applying, so any refresh the change triggers already
// hides the banner.
void QuoteWindow::AcceptFindings() {
    if (!findings_)
        return;
    const RecheckResult result = *findings_;
    findings_.reset();
    const QString error = editor_.AcceptRecheck(result);
    ShowMessage(error.isEmpty() ? tr("The quote is priced on the catalogue as it is now.") : error,
                !error.isEmpty());
    Refresh();
}

void QuoteWindow::KeepAsIs() {
    findings_.reset();
    Refresh();
}

// An autosave that cannot be read is left on disk and reported. When the user declines recovery,
// the autosave is discarded. Returns true only when a quote was recovered and the window shown.
bool QuoteWindow::OfferRecovery() {
    QString error;
    const auto pending = editor_.PendingRecovery(error);
    if (!error.isEmpty()) {
        ui::Toolkit().MsgBox(tr("A quote kept from an earlier session cannot be read and is left "
                                "where it is (%1): %2")
                                 .arg(editor_.AutosavePath(), error),
                             48, QString());
        return false;
    }
    if (!pending)
        return false;
    const QString name = pending->savedPath.isEmpty() ? tr("an untitled quote")
                                                      : QFileInfo(pending->savedPath).fileName();
    const int answer =
        ui::Toolkit().MsgBox(tr("The price list closed last time with unsaved changes to %1 (%2). "
                                "Do you wish to recover it?")
                                 .arg(name, LineCount(pending->quote.lines.size())),
                             ui::vbYesNo + ui::vbQuestion, QString());
    if (answer != ui::vbYes) {
        editor_.DiscardRecovery();
        return false;
    }
    editor_.Recover(*pending);
    ShowMessage(tr("Recovered: save the quote to keep it."), false);
    show();
    return true;
}

// The chooseFile hook, when set, replaces every dialog. An empty result means the user chose
// nothing.
QString QuoteWindow::AskFile(FileAsk kind, const QString& suggested) {
    if (chooseFile)
        return chooseFile(kind, suggested);
    switch (kind) {
        case FileAsk::OpenQuote:
            return QFileDialog::getOpenFileName(this, tr("Open Quote"), suggested,
                                                tr("Quotes (*.zeltquote)"));
        case FileAsk::SaveQuote:
            return QFileDialog::getSaveFileName(this, tr("Save Quote"), suggested,
                                                tr("Quotes (*.zeltquote)"));
        case FileAsk::SavePdf:
            return QFileDialog::getSaveFileName(this, tr("Write PDF"), suggested,
                                                tr("PDF documents (*.pdf)"));
        case FileAsk::SaveCsv:
            return QFileDialog::getSaveFileName(this, tr("Write CSV"), suggested,
                                                tr("CSV files (*.csv)"));
    }
    return QString();
}

// A saved quote suggests its own file name and folder. Otherwise the name joins the trimmed
// customer and reference, in the home folder: "North Works" and "Q/12" give "North Works - Q_12"
// with the suffix.
QString QuoteWindow::SuggestedName(const QString& suffix) const {
    // A quote not saved yet is named after its customer and reference.
    QStringList words;
    for (const QString& part : {editor_.Current().customer, editor_.Current().reference}) {
        if (!part.trimmed().isEmpty())
            words << part.trimmed();
    }
    const QString base = !editor_.Path().isEmpty() ? QFileInfo(editor_.Path()).completeBaseName()
                         : words.isEmpty()         ? QStringLiteral("quote")
                                                   : words.join(QStringLiteral(" - "));
    QString safe = base;
    // Only a file name: no folder, no characters a file system refuses, no leading dot.
    safe.replace(QRegularExpression(QStringLiteral("[/\\\\:*?\"<>|\\x00-\\x1f]")),
                 QStringLiteral("_"));
    // Leading dots are removed, so ".x" becomes "x"; a name of only dots falls back to "quote".
    while (safe.startsWith(u'.'))
        safe.remove(0, 1);
    if (safe.isEmpty())
        safe = QStringLiteral("quote");
    const QString folder =
        editor_.Path().isEmpty() ? QDir::homePath() : QFileInfo(editor_.Path()).absolutePath();
    return QDir(folder).filePath(safe + u'.' + suffix);
}

// Returns false after showing the error; the window's path and modified state are left to
// editor_.Save.
bool QuoteWindow::SaveTo(const QString& path) {
    try {
        editor_.Save(path);
    } catch (const QuoteFileError& e) {
        ui::Toolkit().MsgBox(e.Message(), 48, QString());
        return false;
    }
    ShowMessage(tr("Saved to %1.").arg(path), false);
    return true;
}

// Takes typed fields first so they are saved. A name chosen without a suffix gets ".zeltquote", so
// "offer" becomes "offer.zeltquote"; a name with any other suffix is kept as typed.
bool QuoteWindow::Save(bool askName) {
    TakeFields();
    QString path = editor_.Path();
    if (askName || path.isEmpty()) {
        path = AskFile(FileAsk::SaveQuote, SuggestedName(QLatin1String(kFileSuffix)));
        if (path.isEmpty())
            return false;
        if (QFileInfo(path).suffix().isEmpty())
            path += u'.' + QLatin1String(kFileSuffix);
    }
    return SaveTo(path);
}

// Yes closes only when the save succeeds, so cancelling the save dialog keeps the window open. No
// closes without saving, and Cancel keeps the window open.
bool QuoteWindow::ConfirmClose() {
    TakeFields();
    if (!editor_.Modified())
        return true;
    const QString name =
        editor_.Path().isEmpty() ? tr("the untitled quote") : QFileInfo(editor_.Path()).fileName();
    const int answer = ui::Toolkit().MsgBox(
        tr("Do you wish to save the changes to %1 before closing?").arg(name),
        ui::vbYesNoCancel + ui::vbExclamation, QString(), ui::Purpose::UnsavedChanges);
    if (answer == ui::vbYes)
        return Save(false);
    return answer == ui::vbNo;
}

void QuoteWindow::Open() {
    const QString path = AskFile(FileAsk::OpenQuote, SuggestedName(QLatin1String(kFileSuffix)));
    if (!path.isEmpty())
        OpenFile(path);
}

// Typed fields are taken first so the PDF shows them; failures show the QuoteFileError message.
void QuoteWindow::WritePdfFile() {
    TakeFields();
    const QString path = AskFile(FileAsk::SavePdf, SuggestedName(QStringLiteral("pdf")));
    if (path.isEmpty())
        return;
    try {
        quote::WritePdf(path, editor_.Current(), CompanySettings());
        ShowMessage(tr("The PDF is written to %1.").arg(path), false);
    } catch (const QuoteFileError& e) {
        ui::Toolkit().MsgBox(e.Message(), 48, QString());
    }
}

// ToCsv may throw on an overflowing total; that and a failed write share one error box.
void QuoteWindow::WriteCsvFile() {
    TakeFields();
    const QString path = AskFile(FileAsk::SaveCsv, SuggestedName(QStringLiteral("csv")));
    if (path.isEmpty())
        return;
    QString error;
    try {
        error = files::WriteAtomically(path, ToCsv(editor_.Current()));
    } catch (const MoneyOverflow& e) {
        error = e.Message();
    }
    if (!error.isEmpty()) {
        ui::Toolkit().MsgBox(tr("The CSV cannot be written to %1: %2").arg(path, error), 48,
                             QString());
        return;
    }
    ShowMessage(tr("The CSV is written to %1.").arg(path), false);
}

// The preview asks for pages through paintRequested, and each request paints the current quote. A
// failure inside the handler is caught there and leaves the preview empty.
void QuoteWindow::Print() {
    TakeFields();
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
    printer.setDocName(tr("Quotation ") + editor_.Current().reference);
    QPrintPreviewDialog preview(&printer, this);
    preview.setObjectName(QStringLiteral("PrintPreview"));
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* target) {
        try {
            PaintQuote(*target, editor_.Current(), CompanySettings());
        } catch (const std::exception&) {
            // Money overflow or a device that cannot be drawn on: the preview stays empty.
        }
    });
    preview.exec();
}

// Geometry is stored at each close as well as in the destructor, and the event is accepted.
void QuoteWindow::closeEvent(QCloseEvent* event) {
    Settings().setValue(QStringLiteral("quote/geometry"), saveGeometry());
    // The quote stays as it is (autosaved when it has unsaved changes); the window only hides.
    event->accept();
}

}  // namespace quote
