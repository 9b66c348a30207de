#pragma once

#include "ui/Controls.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QString>
#include <QStringView>

#include <functional>
#include <vector>

namespace ui {

// One shown column of a list box's rows: which tab-separated field of the row it shows and how.
// Fields a row carries for the program (keys, record numbers) simply get no column.
struct ListColumn {
    QString Title;
    int Field = 0;  // 0-based field of the row, fields separated by tabs
    // The text shown for the field; the field itself (blanks at its end dropped) when empty.
    std::function<QString(QStringView field)> Format;
    // A discreet colour for the shown text (an invalid colour for the list's own).
    std::function<QColor(QStringView field)> Colour;
    Qt::Alignment Align = Qt::AlignLeft | Qt::AlignVCenter;
    bool Stretch = false;  // takes the room the other columns leave (elided when too narrow)
    bool Whole = false;    // the row's whole text for this field, when cut, is in LongText
};

// A table model over the rows of a ui::ListBox: the rows stay the logic's texts (one QString
// each, no item object per row) and the model splits them into columns as they are drawn.
// Sync() follows the list as the logic fills or clears it.
class ListBoxModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    ListBoxModel(const ListBox* list, std::vector<ListColumn> columns, QObject* parent = nullptr);

    // Brings the model up to the list: a new generation (the list was cleared since) or fewer
    // rows resets it, more rows are inserted at the end.
    void Sync(int generation);
    // The generation of the rows shown (see Sync).
    int Generation() const { return generation_; }
    const ListBox& List() const { return *list_; }
    const ListColumn& Column(int column) const { return columns_[static_cast<size_t>(column)]; }
    // The longest text shown in a column so far (in characters), for sizing it.
    QString Widest(int column) const { return widest_[static_cast<size_t>(column)]; }
    // The text a column shows for a row.
    QString Shown(int row, int column) const;
    // The colour the rows are drawn on: a column's own colours are made to read against it.
    void SetBackground(const QColor& background);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    void Measure(int from, int to);

    const ListBox* list_;
    std::vector<ListColumn> columns_;
    std::vector<QString> widest_;
    int rows_ = 0;
    int generation_ = -1;
    QColor background_ = Qt::white;
};

// The tab-separated field `field` of a row (empty when the row has fewer).
QStringView RowField(QStringView row, int field);

}  // namespace ui
