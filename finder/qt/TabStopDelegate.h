#pragma once

#include "ui/Controls.h"

#include <QStyledItemDelegate>

namespace finder {

// Draws a list's tab-separated rows in columns: tabs advance to multiples of the list's single
// tab stop, given in average character widths of the list's font.
class TabStopDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    TabStopDelegate(const ui::ListBox& list, QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The tab stop in pixels for a font and a number of average character widths (0: eight).
    static qreal TabStopDistance(const QFont& font, int characters);

private:
    const ui::ListBox& list_;
};

}  // namespace finder
