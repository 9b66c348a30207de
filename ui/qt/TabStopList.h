#pragma once

#include "ui/Controls.h"

#include <QFont>
#include <QListWidget>
#include <QStyledItemDelegate>

namespace ui {

// Pixels of a list's tab stop given in average character widths of its font: the width of
// "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ" over 36, times the characters, rounded half to even.
// Zero characters means the list's default stop of eight average characters.
int TabStopPixels(const QFont& font, int characters);

// Draws tab-separated rows in columns: the first tab stop at `tabStop` pixels and further stops
// at its multiples, in the list's own font and at any screen scale. A row with a heading (its
// length in kHeadingRole) shows the heading in a first column `headingColumn` pixels wide and
// the value after the separating character in the second.
class TabStopDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit TabStopDelegate(QObject* parent = nullptr) : QStyledItemDelegate(parent) {}
    // Follows the tab stop of a list's state (its TabStopChars in the list's font) as it changes.
    TabStopDelegate(const ListBox* list, QObject* parent)
        : QStyledItemDelegate(parent), list_(list) {}
    static constexpr int kHeadingRole = Qt::UserRole + 1;
    void SetTabStop(int pixels) { tabStop_ = pixels; }
    int TabStop() const { return tabStop_; }
    void SetHeadingColumn(int pixels) { headingColumn_ = pixels; }
    int HeadingColumn() const { return headingColumn_; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    int StopFor(const QFont& font) const;
    const ListBox* list_ = nullptr;
    int tabStop_ = 0;
    int headingColumn_ = 0;
};

// A list box that shows a ui::ListBox: its rows, selection, visibility and tab stop.
class TabStopList final : public QListWidget {
    Q_OBJECT

public:
    explicit TabStopList(QWidget* parent = nullptr);
    // Puts the state on screen; rows are replaced only when they differ.
    void Show(const ListBox& list);
    void SetTabStopChars(int characters);
    int TabStopChars() const { return tabStopChars_; }
    TabStopDelegate* Delegate() const { return delegate_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    // The heading column: as wide as the widest heading, and a gap.
    void FitHeadingColumn();
    TabStopDelegate* delegate_;
    int tabStopChars_ = 0;
};

}  // namespace ui
