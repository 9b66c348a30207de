/*
 * A QTableView that shows a ui::ListBox through a ListBoxModel and behaves like a list box: one
 * selected row, no editing, Tab leaves it, and the arrow keys move only between rows. Show()
 * brings the view up to the logic: it syncs the model, fits columns when the rows change, and
 * selects the logic's ListIndex while showing_ is set. A selection made by the mouse emits
 * RowChosen, and one made by the keyboard emits RowReached. reachedOnly_ keeps a keyboard-reached
 * row selected across refreshes and lets a later click on it choose it.
 */
#include "ui/qt/ListBoxView.h"

#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>

namespace ui {

ListBoxView::ListBoxView(const ListBox* list, std::vector<ListColumn> columns, QWidget* parent)
    : QTableView(parent), model_(new ListBoxModel(list, std::move(columns), this)) {
    // The model gets the palette's base colour at once, so column colours read against the view
    // from the first paint.
    setModel(model_);
    model_->SetBackground(palette().color(QPalette::Base));
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    // Tab leaves the list, as it leaves any list.
    setTabKeyNavigation(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTextElideMode(Qt::ElideRight);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    verticalHeader()->setVisible(false);
    // Rows have a fixed height set by FitRowHeight; a minimum of 1 keeps the header's minimum from
    // raising that height.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(1);
    FitRowHeight();
    QHeaderView* header = horizontalHeader();
    header->setHighlightSections(false);
    header->setStretchLastSection(false);
    header->setSectionsMovable(false);
    header->setSectionsClickable(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // A single column needs no header and stretches across the view. With several columns the
    // titles show, and fixed columns are interactive and sized by FitColumns.
    header->setVisible(model_->columnCount() > 1);
    for (int c = 0; c < model_->columnCount(); ++c) {
        header->setSectionResizeMode(
            c, model_->Column(c).Stretch ? QHeaderView::Stretch : QHeaderView::Interactive);
    }
    // A one-column list stretches even when its column is not marked Stretch.
    if (model_->columnCount() == 1)
        header->setSectionResizeMode(0, QHeaderView::Stretch);

    // A row the mouse selects is chosen, as a list box's click is; one the keyboard selects is
    // only reached.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected) {
                // Ignored while Show sets the selection, and when the selection emptied or the
                // current row is not selected. mousePressing_ is true only inside the base class's
                // press handling, so a selection made there counts as chosen by the mouse.
                const int row = CurrentRow();
                if (showing_ || selected.isEmpty() || row < 0 ||
                    !selectionModel()->isRowSelected(row, QModelIndex()))
                    return;
                reachedOnly_ = !mousePressing_;
                if (mousePressing_)
                    emit RowChosen(row);
                else
                    emit RowReached(row);
            });
    // Only the row is reported; the column double-clicked does not matter.
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            emit RowDoubleClicked(index.row());
    });
}

int ListBoxView::CurrentRow() const {
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() : -1;
}

void ListBoxView::Show(int generation) {
    showing_ = true;
    const ListBox& list = model_->List();
    const int before = model_->rowCount();
    model_->Sync(generation);
    // rowsChanged also covers a new generation with the same count, such as a list refilled with
    // as many rows as before.
    const bool rowsChanged = model_->rowCount() != before || generation != appliedGeneration_;
    appliedGeneration_ = generation;
    // Columns are refitted only on a new count or the first fill, so a refresh with the same rows
    // keeps the widths the user dragged.
    if (model_->rowCount() != before || before == 0)
        FitColumns();
    setVisible(list.Visible);
    setEnabled(list.Enabled);
    // A ListIndex outside the rows, such as -1 or past the end, means no selection.
    const int wanted =
        list.ListIndex >= 0 && list.ListIndex < model_->rowCount() ? list.ListIndex : -1;
    // A row the keyboard reached stays selected while the logic's chosen row stands.
    const bool keep = reachedOnly_ && !rowsChanged && wanted == appliedIndex_;
    appliedIndex_ = wanted;
    if (!keep)
        reachedOnly_ = false;
    // The selection is touched only when the current row differs or is not selected, so an
    // unchanged refresh does not scroll. showing_ keeps the selection handler from reporting the
    // change as a user's.
    if (!keep && (wanted != CurrentRow() ||
                  (wanted >= 0 && !selectionModel()->isRowSelected(wanted, QModelIndex())))) {
        const QSignalBlocker block(this);
        if (wanted < 0) {
            selectionModel()->clear();
        } else {
            const QModelIndex index = model_->index(wanted, 0);
            selectionModel()->setCurrentIndex(
                index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            scrollTo(index);
        }
    }
    showing_ = false;
}

void ListBoxView::Show() {
    const ListBox& list = model_->List();
    // Show without a generation counts its own: a new generation starts whenever list.Items
    // differs from the value last shown.
    if (list.Items != shownRows_) {
        shownRows_ = list.Items;
        ++generation_;
    }
    Show(generation_);
}

void ListBoxView::FitRowHeight() {
    // Row height is the font's line height plus the style's vertical focus-frame margin above and
    // below, plus 2 pixels.
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameVMargin, nullptr, this);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 2 * margin + 2);
}

void ListBoxView::FitColumns() {
    // A single-column list stretches, so there is nothing to fit.
    if (model_->columnCount() < 2)
        return;
    const QFontMetrics metrics(font());
    const int margin =
        2 * metrics.averageCharWidth() + 2 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin);
    for (int c = 0; c < model_->columnCount(); ++c) {
        if (model_->Column(c).Stretch)
            continue;
        const int text =
            std::max(metrics.horizontalAdvance(model_->Widest(c)),
                     horizontalHeader()->fontMetrics().horizontalAdvance(model_->Column(c).Title));
        // Each fixed column fits the wider of its widest measured text and its title, plus two
        // average characters and both focus margins. Text 80 px, title 50 px, average character 7
        // and margin 1 give 80 + 14 + 2 = 96.
        const int width = text + margin;
        if (horizontalHeader()->sectionSize(c) != width)
            horizontalHeader()->resizeSection(c, width);
    }
}

QModelIndex ListBoxView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    // The keys move from row to row as in a list: Home and End go to the first and the last
    // row, left and right stay on the row (the view scrolls sideways, when it can).
    const int rows = model_->rowCount();
    switch (action) {
        case MoveHome:
            // An empty list gives an invalid index, so the current row does not move.
            return rows > 0 ? model_->index(0, 0) : QModelIndex();
        case MoveEnd:
            return rows > 0 ? model_->index(rows - 1, 0) : QModelIndex();
        case MoveLeft:
        case MoveRight:
        case MoveNext:
        case MovePrevious: {
            if (action == MoveLeft || action == MoveRight) {
                QScrollBar* bar = horizontalScrollBar();
                bar->triggerAction(action == MoveLeft ? QAbstractSlider::SliderSingleStepSub
                                                      : QAbstractSlider::SliderSingleStepAdd);
            }
            // Left and right return the current index, so the selection stays where it is.
            return currentIndex();
        }
        default: {
            const QModelIndex next = QTableView::moveCursor(action, modifiers);
            // The table's own moves (up, down, page keys) are kept, but the index they return is
            // moved to column 0.
            return next.isValid() ? next.siblingAtColumn(0) : next;
        }
    }
}

void ListBoxView::keyboardSearch(const QString& search) {
    // Type-ahead finds rows by their first column, whichever column was clicked.
    const QModelIndex current = currentIndex();
    // The base search starts from the current index's column, so the current index is moved to
    // column 0 with NoUpdate, which leaves the selection as it is.
    if (current.isValid() && current.column() != 0)
        selectionModel()->setCurrentIndex(current.siblingAtColumn(0),
                                          QItemSelectionModel::NoUpdate);
    QTableView::keyboardSearch(search);
}

void ListBoxView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Only plain Return or keypad Enter is taken; with other modifiers the key goes to the
        // table. The current row is emitted, or -1 when there is none.
        if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
            emit ReturnPressed(CurrentRow());
            event->accept();
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

void ListBoxView::mousePressEvent(QMouseEvent* event) {
    // The flag is set only while the base class handles the press, which is where Qt selects the
    // clicked row.
    mousePressing_ = true;
    QTableView::mousePressEvent(event);
    mousePressing_ = false;
}

void ListBoxView::mouseReleaseEvent(QMouseEvent* event) {
    QTableView::mouseReleaseEvent(event);
    // A click on the row the keyboard reached chooses it.
    const QModelIndex index = indexAt(event->position().toPoint());
    // Needed because a click on the row that is already selected changes no selection, so the
    // selection handler would not report it.
    if (reachedOnly_ && event->button() == Qt::LeftButton && index.isValid() &&
        index.row() == CurrentRow()) {
        reachedOnly_ = false;
        emit RowChosen(index.row());
    }
}

void ListBoxView::changeEvent(QEvent* event) {
    QTableView::changeEvent(event);
    // A font or style change alters the metrics, so the row height and column widths are
    // recomputed. A palette change gives the model the new base colour, and SetBackground
    // recolours the columns.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        FitRowHeight();
        FitColumns();
    }
    if (event->type() == QEvent::PaletteChange)
        model_->SetBackground(palette().color(QPalette::Base));
}

}  // namespace ui
