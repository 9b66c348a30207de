#include "ui/qt/ListBoxView.h"

#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QStyle>

namespace ui {

ListBoxView::ListBoxView(const ListBox* list, std::vector<ListColumn> columns, QWidget* parent)
    : QTreeView(parent), model_(new ListBoxModel(list, std::move(columns), this)) {
    setModel(model_);
    model_->SetBackground(palette().color(QPalette::Base));
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTextElideMode(Qt::ElideRight);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
    header()->setVisible(model_->columnCount() > 1);
    for (int c = 0; c < model_->columnCount(); ++c) {
        header()->setSectionResizeMode(
            c, model_->Column(c).Stretch ? QHeaderView::Stretch : QHeaderView::Interactive);
    }
    if (model_->columnCount() == 1)
        header()->setSectionResizeMode(0, QHeaderView::Stretch);

    // A row the mouse selects is chosen, as a list box's click is; one the keyboard selects is
    // only reached.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected) {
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
    const bool rowsChanged = model_->rowCount() != before || generation != appliedGeneration_;
    appliedGeneration_ = generation;
    if (model_->rowCount() != before || before == 0)
        FitColumns();
    setVisible(list.Visible);
    setEnabled(list.Enabled);
    const int wanted =
        list.ListIndex >= 0 && list.ListIndex < model_->rowCount() ? list.ListIndex : -1;
    // A row the keyboard reached stays selected while the logic's chosen row stands.
    const bool keep = reachedOnly_ && !rowsChanged && wanted == appliedIndex_;
    appliedIndex_ = wanted;
    if (!keep)
        reachedOnly_ = false;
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
    if (list.Items != shownRows_) {
        shownRows_ = list.Items;
        ++generation_;
    }
    Show(generation_);
}

void ListBoxView::FitColumns() {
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
                     header()->fontMetrics().horizontalAdvance(model_->Column(c).Title));
        const int width = text + margin;
        if (header()->sectionSize(c) != width)
            header()->resizeSection(c, width);
    }
}

void ListBoxView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
            emit ReturnPressed(CurrentRow());
            event->accept();
            return;
        }
    }
    QTreeView::keyPressEvent(event);
}

void ListBoxView::mousePressEvent(QMouseEvent* event) {
    mousePressing_ = true;
    QTreeView::mousePressEvent(event);
    mousePressing_ = false;
}

void ListBoxView::mouseReleaseEvent(QMouseEvent* event) {
    QTreeView::mouseReleaseEvent(event);
    // A click on the row the keyboard reached chooses it.
    const QModelIndex index = indexAt(event->position().toPoint());
    if (reachedOnly_ && event->button() == Qt::LeftButton && index.isValid() &&
        index.row() == CurrentRow()) {
        reachedOnly_ = false;
        emit RowChosen(index.row());
    }
}

void ListBoxView::changeEvent(QEvent* event) {
    QTreeView::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        FitColumns();
    if (event->type() == QEvent::PaletteChange)
        model_->SetBackground(palette().color(QPalette::Base));
}

}  // namespace ui
