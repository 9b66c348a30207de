/*
 * Draws list rows in aligned columns and keeps a QListWidget in step with a ListBox state.
 * TabStopPixels turns a stop given in average characters into pixels. The delegate uses that stop
 * to paint each row's text and size its row, and it splits a row with a heading into a heading
 * column and a value. TabStopList owns its delegate and gives it the stop and the heading-column
 * width, and it works both out again when its font changes. Show replaces rows only when their
 * text or heading lengths differ, with signals blocked.
 */
#include "ui/qt/TabStopList.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace ui {

int TabStopPixels(const QFont& font, int characters) {
    const QFontMetricsF metrics(font);
    // Single precision, as the width was worked out before.
    const float average = static_cast<float>(metrics.horizontalAdvance(
                              QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"))) /
                          36.0F;
    const int chars = characters > 0 ? characters : 8;
    return static_cast<int>(std::nearbyint(static_cast<float>(chars) * average));
}

int TabStopDelegate::StopFor(const QFont& font) const {
    // With a list state the stop follows its TabStopChars in the font being drawn; otherwise it is
    // the pixels last given to SetTabStop.
    return list_ ? TabStopPixels(font, list_->TabStopChars) : tabStop_;
}

void TabStopDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString text = opt.text;
    // The text is removed before the style draws the item, so the style paints only the
    // background, selection and focus; the text is drawn below with tab stops the style would not
    // apply.
    opt.text.clear();
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget);
    const int heading = index.data(kHeadingRole).toInt();
    QTextOption textOption(Qt::AlignLeft | Qt::AlignVCenter);
    textOption.setWrapMode(QTextOption::NoWrap);
    const int stop = StopFor(opt.font);
    // A stop of zero keeps Qt's default tab distance.
    if (stop > 0)
        textOption.setTabStopDistance(stop);
    painter->save();
    painter->setFont(opt.font);
    const QPalette::ColorGroup group =
        (opt.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
    painter->setPen(opt.palette.color(
        group, (opt.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text));
    // Rows neither wrap nor elide, so the clip keeps long text inside its own item.
    painter->setClipRect(textRect);
    // heading is the heading's length, and the character after it is a separator that is skipped:
    // "Size:Large" with heading 4 draws "Size" in the heading column and "Large" after it.
    if (heading > 0 && headingColumn_ > 0) {
        QRectF head(textRect);
        head.setWidth(headingColumn_);
        painter->drawText(head, text.left(heading), textOption);
        QRectF value(textRect);
        value.setLeft(textRect.left() + headingColumn_);
        painter->drawText(value, text.mid(heading + 1), textOption);
    } else {
        painter->drawText(QRectF(textRect), text, textOption);
    }
    painter->restore();
}

QSize TabStopDelegate::sizeHint(const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    const QString text = index.data(Qt::DisplayRole).toString();
    const int heading = index.data(kHeadingRole).toInt();
    if (heading > 0 && headingColumn_ > 0) {
        const QFontMetrics metrics(option.font);
        // The width is the heading column, the value text and a margin of two average characters,
        // never less than the base hint.
        const int width = headingColumn_ + metrics.horizontalAdvance(text.mid(heading + 1));
        size.setWidth(std::max(size.width(), width + 2 * metrics.averageCharWidth()));
        return size;
    }
    const int stop = StopFor(option.font);
    // Only text containing a tab is measured again, with its tabs expanded at this stop.
    if (stop > 0 && text.contains(u'\t')) {
        const QFontMetrics metrics(option.font);
        const int width = metrics.size(Qt::TextExpandTabs | Qt::TextSingleLine, text, stop).width();
        size.setWidth(std::max(size.width(), width + 2 * metrics.averageCharWidth()));
    }
    return size;
}

TabStopList::TabStopList(QWidget* parent)
    : QListWidget(parent), delegate_(new TabStopDelegate(this)) {
    setItemDelegate(delegate_);
    setUniformItemSizes(true);
    // The delegate gets the default stop's pixels before any state is shown.
    SetTabStopChars(0);
}

void TabStopList::SetTabStopChars(int characters) {
    tabStopChars_ = characters;
    delegate_->SetTabStop(TabStopPixels(font(), characters));
    viewport()->update();
}

void TabStopList::changeEvent(QEvent* event) {
    QListWidget::changeEvent(event);
    // The stop is measured in the list's font; follow the font when it changes.
    if (event->type() == QEvent::FontChange) {
        SetTabStopChars(tabStopChars_);
        FitHeadingColumn();
    }
}

void TabStopList::FitHeadingColumn() {
    const QFontMetrics metrics(font());
    int widest = 0;
    for (int i = 0; i < count(); ++i) {
        const int heading = item(i)->data(TabStopDelegate::kHeadingRole).toInt();
        if (heading > 0)
            widest = std::max(widest, metrics.horizontalAdvance(item(i)->text().left(heading)));
    }
    delegate_->SetHeadingColumn(widest > 0 ? widest + 2 * metrics.averageCharWidth() : 0);
    viewport()->update();
}

void TabStopList::Show(const ListBox& list) {
    setVisible(list.Visible);
    setEnabled(list.Enabled);
    if (list.TabStopChars != tabStopChars_)
        SetTabStopChars(list.TabStopChars);
    // Rows are compared by text and heading length; any difference replaces every row and fits the
    // heading column again.
    bool same = count() == list.ListCount();
    for (int i = 0; same && i < count(); ++i)
        same = item(i)->text() == list.Items[i] &&
               item(i)->data(TabStopDelegate::kHeadingRole).toInt() == list.Heading(i);
    if (!same) {
        // Blocking signals keeps the clearing and refilling from reporting selection changes.
        const QSignalBlocker blocker(this);
        clear();
        addItems(list.Items);
        for (int i = 0; i < count(); ++i) {
            if (list.Heading(i) > 0)
                item(i)->setData(TabStopDelegate::kHeadingRole, list.Heading(i));
        }
        FitHeadingColumn();
    }
    if (currentRow() != list.ListIndex) {
        const QSignalBlocker blocker(this);
        // An index out of range, such as -1 or one past the last row, leaves no current row and no
        // selection.
        if (list.ListIndex >= 0 && list.ListIndex < count()) {
            setCurrentRow(list.ListIndex);
        } else {
            setCurrentRow(-1);
            clearSelection();
        }
    }
}

}  // namespace ui
