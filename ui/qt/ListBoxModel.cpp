/*
 * Presents a ListBox's tab-separated row strings as a Qt table. RowField cuts one field out of a
 * row. Shown turns that field into the column's text: the row's Whole text, a Format result, or
 * the field with trailing blanks removed. data serves the display, tool tip, alignment and colour
 * roles from it. Sync keeps rows_ and generation_ in step with the list by resetting or appending,
 * and after each change Measure records in widest_ the longest text of each fixed column for
 * sizing.
 */
#include "ui/qt/ListBoxModel.h"

#include "ui/qt/Colours.h"
#include "ui/qt/ControlViews.h"

#include <algorithm>

namespace ui {

// Walks the tabs: for row "A\tB\tC", field 1 starts after the first tab and ends at the second,
// giving "B". Field 3 finds no third tab and returns an empty view. The result views row, so it
// stays valid only while that text lives.
QStringView RowField(QStringView row, int field) {
    qsizetype start = 0;
    for (int f = 0; f < field; ++f) {
        const qsizetype tab = row.indexOf(u'\t', start);
        if (tab < 0)
            return {};
        start = tab + 1;
    }
    const qsizetype end = row.indexOf(u'\t', start);
    return end < 0 ? row.mid(start) : row.mid(start, end - start);
}

namespace {

// Measure looks only at rows below this index, however many rows the list has.
constexpr int kMeasuredRows = 2000;

QStringView TrimEnd(QStringView text) {
    qsizetype size = text.size();
    while (size > 0 && text[size - 1] == u' ')
        --size;
    return text.left(size);
}

}  // namespace

ListBoxModel::ListBoxModel(const ListBox* list, std::vector<ListColumn> columns, QObject* parent)
    : QAbstractTableModel(parent),
      list_(list),
      columns_(std::move(columns)),
      widest_(columns_.size()) {}

// A new generation or fewer rows means the rows were cleared or replaced, so the model resets and
// widest_ starts empty. Only growth at the end is reported as an insert, and only the new rows are
// measured. The same count and generation leave the model untouched.
void ListBoxModel::Sync(int generation) {
    const int count = list_->ListCount();
    if (generation != generation_ || count < rows_) {
        beginResetModel();
        generation_ = generation;
        rows_ = count;
        std::fill(widest_.begin(), widest_.end(), QString());
        endResetModel();
        Measure(0, rows_);
        return;
    }
    if (count > rows_) {
        const int from = rows_;
        beginInsertRows(QModelIndex(), from, count - 1);
        rows_ = count;
        endInsertRows();
        Measure(from, count);
    }
}

void ListBoxModel::Measure(int from, int to) {
    // The longest text by characters stands for the widest: part numbers and titles are short
    // and close to even in width, and a column grows by a margin beyond it.
    // Long lists are measured by their first rows: a row's text may be made only when shown,
    // and a million of them would be made here.
    to = std::min(to, kMeasuredRows);
    for (size_t c = 0; c < columns_.size(); ++c) {
        if (columns_[c].Stretch)
            continue;
        // Measuring starts from the longest text so far, so after an insert a column only grows.
        // at stays -1 unless a longer row turns up, and widest_ then keeps its text.
        qsizetype longest = widest_[c].size();
        int at = -1;
        for (int r = from; r < to; ++r) {
            const QString text = list_->List(r);
            // With a Format the formatted length counts; without one, the raw field with trailing
            // blanks dropped counts, matching what Shown returns.
            const qsizetype size = columns_[c].Format
                                       ? Shown(r, static_cast<int>(c)).size()
                                       : TrimEnd(RowField(text, columns_[c].Field)).size();
            if (size > longest) {
                longest = size;
                at = r;
            }
        }
        if (at >= 0)
            widest_[c] = Shown(at, static_cast<int>(c));
    }
}

QString ListBoxModel::Shown(int row, int column) const {
    const ListColumn& listColumn = columns_[static_cast<size_t>(column)];
    // A Whole column shows the row's full text when the list has one, and otherwise falls back to
    // the field like any other column.
    if (listColumn.Whole) {
        QString whole = list_->Whole(row);
        if (!whole.isEmpty())
            return whole;
    }
    const QString text = list_->List(row);
    const QStringView field = RowField(text, listColumn.Field);
    return listColumn.Format ? listColumn.Format(field) : TrimEnd(field).toString();
}

int ListBoxModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

int ListBoxModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant ListBoxModel::data(const QModelIndex& index, int role) const {
    // Rows past the list's current count, as when the list shrank before Sync ran, give no data.
    if (!index.isValid() || index.row() >= rows_ || index.row() >= list_->ListCount())
        return {};
    const ListColumn& listColumn = columns_[static_cast<size_t>(index.column())];
    switch (role) {
        case Qt::DisplayRole:
            return Shown(index.row(), index.column());
        case Qt::ToolTipRole: {
            // The whole text of the row's shown columns, the cut one in full.
            QString tip;
            // Joins the non-empty texts of all columns with two spaces: "123", "" and "Pump" give
            // "123  Pump".
            for (int c = 0; c < columnCount(); ++c) {
                const QString text = Shown(index.row(), c);
                if (text.isEmpty())
                    continue;
                if (!tip.isEmpty())
                    tip += QStringLiteral("  ");
                tip += text;
            }
            return PlainTip(tip);
        }
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(listColumn.Align);
        case Qt::ForegroundRole:
            // Colour receives the raw field. An invalid result keeps the view's own text colour; a
            // valid one is adjusted by Readable against background_.
            if (listColumn.Colour) {
                const QString text = list_->List(index.row());
                const QColor colour = listColumn.Colour(RowField(text, listColumn.Field));
                if (colour.isValid())
                    return Readable(colour, background_);
            }
            return {};
        default:
            return {};
    }
}

void ListBoxModel::SetBackground(const QColor& background) {
    // Only a real change repaints, and cells are reported changed for the foreground role alone,
    // since only column colours depend on the background.
    if (background == background_)
        return;
    background_ = background;
    if (rows_ > 0)
        emit dataChanged(index(0, 0), index(rows_ - 1, columnCount() - 1), {Qt::ForegroundRole});
}

QVariant ListBoxModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < columnCount())
        return columns_[static_cast<size_t>(section)].Title;
    return QAbstractTableModel::headerData(section, orientation, role);
}

}  // namespace ui
