#pragma once

#include "ui/qt/ListBoxModel.h"

#include <QTableView>

namespace ui {

// A list box on screen over a ListBoxModel: the row's shown fields in aligned columns (a header
// when there is more than one), the one column that stretches elided with "..." when narrow and
// the row's whole text in its tooltip. Arrow keys, Home/End, Page Up/Down and type-ahead on the
// first column work as in any list. The keyboard only moves the selection (RowReached); a click
// (RowChosen), a double click or Enter acts. Rows are of one height and only the rows on screen
// are laid out, so a list of a million rows grows as fast as a short one.
class ListBoxView final : public QTableView {
    Q_OBJECT

public:
    ListBoxView(const ListBox* list, std::vector<ListColumn> columns, QWidget* parent = nullptr);

    ListBoxModel* Model() const { return model_; }
    // Puts the list's state on screen: rows (see ListBoxModel::Sync), visibility, enabled state
    // and the chosen row (a row the keyboard reached since stays selected until the list or its
    // chosen row changes). Emits nothing.
    void Show(int generation);
    // The same for a list whose logic keeps no count of its clearings (short lists): the rows
    // are compared with those shown.
    void Show();
    int CurrentRow() const;
    // The rows' widths follow the longest texts; call after the rows changed.
    void FitColumns();
    void keyboardSearch(const QString& search) override;

signals:
    // The user chose a row with the mouse; not emitted by Show().
    void RowChosen(int row);
    // The arrow keys, Home/End, Page Up/Down or type-ahead moved the selection to a row.
    void RowReached(int row);
    void RowDoubleClicked(int row);
    // Enter or Return on the list, with the current row (-1 for none).
    void ReturnPressed(int row);

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Rows as high as a line of text and its margins, as in a plain list.
    void FitRowHeight();

    ListBoxModel* model_;
    bool showing_ = false;
    bool mousePressing_ = false;  // a selection change now comes from the mouse
    bool reachedOnly_ = false;    // the selected row was reached by the keyboard, not chosen
    int appliedIndex_ = -2;       // the chosen row Show() last put on screen
    int appliedGeneration_ = -1;
    QStringList shownRows_;  // for Show() without a generation
    int generation_ = 0;
};

}  // namespace ui
