/*
 * Draws and measures list rows whose text holds tabs, so that tab-separated fields line up at
 * multiples of one tab stop taken from the list's TabStopChars. paint lets the style draw the
 * item's background and selection with the text removed, then draws the text itself with a
 * QTextOption tab stop. sizeHint steps through the same stops to report a width that fits the
 * whole row. Both take the stop from TabStopDistance, so the painted columns and the measured
 * width agree.
 */
#include "finder/qt/TabStopDelegate.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextOption>

#include <cmath>

namespace finder {

TabStopDelegate::TabStopDelegate(const ui::ListBox& list, QObject* parent)
    : QStyledItemDelegate(parent), list_(list) {}

qreal TabStopDelegate::TabStopDistance(const QFont& font, int characters) {
    const QFontMetricsF metrics(font);
    // The average width comes from the advance of the ten digits and 26 capitals: if the string
    // measures 252 px, each character counts as 7 px.
    const qreal average =
        metrics.horizontalAdvance(QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ")) / 36.0;
    // Zero or negative counts fall back to eight, and the result is rounded to a whole pixel: 10
    // characters of 6.84 px give 68.
    return std::nearbyint((characters > 0 ? characters : 8) * average);
}

void TabStopDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString text = opt.text;
    // The text is cleared so that the style draws the background, focus and selection but not the
    // text, which it would lay out without the tab stops.
    opt.text.clear();
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget);
    QTextOption textOption(Qt::AlignLeft | Qt::AlignVCenter);
    textOption.setWrapMode(QTextOption::NoWrap);
    textOption.setTabStopDistance(TabStopDistance(opt.font, list_.TabStopChars));
    // The pen follows the selection and enabled states, so the text stays readable on the
    // highlight.
    const bool selected = opt.state & QStyle::State_Selected;
    const QPalette::ColorGroup group =
        opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    // save and restore keep this font and pen from carrying over to whatever the painter draws
    // next.
    painter->save();
    painter->setFont(opt.font);
    painter->setPen(
        opt.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    painter->drawText(QRectF(textRect).adjusted(2, 0, 0, 0), text, textOption);
    painter->restore();
}

QSize TabStopDelegate::sizeHint(const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    const QString text = index.data(Qt::DisplayRole).toString();
    const qreal stop = TabStopDistance(option.font, list_.TabStopChars);
    const QFontMetricsF metrics(option.font);
    qreal x = 0;
    bool first = true;
    for (const QString& column : text.split(QLatin1Char('\t'))) {
        if (!first)
            x = (std::floor(x / stop) + 1) * stop;
        first = false;
        x += metrics.horizontalAdvance(column);
    }
    // The width is rounded up and given 8 px to spare; the height stays the base class's.
    size.setWidth(static_cast<int>(std::ceil(x)) + 8);
    return size;
}

}  // namespace finder
