/*
 * Puts the plain state of the logic's controls (visibility, enabling, tab stops, captions, values
 * and text) onto Qt widgets, and converts the forms' twip geometry to pixels. Each Show function
 * writes a property only when it differs from the widget's. Values are set under a QSignalBlocker,
 * so setting them from the logic emits no change signals. ShowControl runs first inside every
 * other Show function.
 */
#include "ui/qt/ControlViews.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextDocument>

#include <cmath>

namespace ui {

// Rounds to the nearest pixel: 1500 twips give 100 pixels, and 22 twips give 1.47, so 1.
int TwipsToPixels(double twips) {
    return static_cast<int>(std::lround(twips / kTwipsPerPixel));
}

QRect TwipsRect(double left, double top, double width, double height) {
    // Edges are rounded, not sizes, so that neighbours stay flush.
    const int x = TwipsToPixels(left);
    const int y = TwipsToPixels(top);
    // With left 8 and width 8, x is 1 and the width is 0. Rounding the width alone would give 1
    // and end at pixel 2, overlapping a neighbour at twip 16, which starts at pixel 1.
    return {x, y, TwipsToPixels(left + width) - x, TwipsToPixels(top + height) - y};
}

void ShowControl(QWidget* widget, const Control& control) {
    // Visibility is compared relative to the parent, so a control inside a hidden form or frame
    // still reports its own flag and is not set again.
    if (widget->isVisibleTo(widget->parentWidget()) != control.Visible)
        widget->setVisible(control.Visible);
    if (widget->isEnabled() != control.Enabled)
        widget->setEnabled(control.Enabled);
    // Widgets with NoFocus keep it. Others get StrongFocus as tab stops, or ClickFocus otherwise,
    // which leaves them out of the tab chain but still lets a click focus them.
    const Qt::FocusPolicy policy = control.TabStop ? Qt::StrongFocus : Qt::ClickFocus;
    if (widget->focusPolicy() != Qt::NoFocus && widget->focusPolicy() != policy)
        widget->setFocusPolicy(policy);
}

QString PlainTip(const QString& text) {
    // Text Qt would not take for markup passes unchanged. Anything else is escaped and wrapped in
    // a pre-wrap paragraph, which forces rich text while its characters and white space show
    // literally.
    if (!Qt::mightBeRichText(text))
        return text;
    return QStringLiteral("<p style='white-space:pre-wrap'>") + text.toHtmlEscaped() +
           QStringLiteral("</p>");
}

void ShowLabel(QLabel* widget, const Label& label) {
    ShowControl(widget, label);
    // Captions may carry catalogue text: shown as it stands, never read as markup.
    if (widget->textFormat() != Qt::PlainText)
        widget->setTextFormat(Qt::PlainText);
    if (widget->text() != label.Caption)
        widget->setText(label.Caption);
}

void ShowButton(QAbstractButton* widget, const CommandButton& button) {
    ShowControl(widget, button);
    if (widget->text() != button.Caption)
        widget->setText(button.Caption);
}

void ShowOption(QAbstractButton* widget, const OptionButton& option) {
    ShowControl(widget, option);
    if (widget->text() != option.Caption)
        widget->setText(option.Caption);
    // The checked state is set only on a change, with signals blocked, so the logic's own value
    // never comes back as a click.
    if (widget->isChecked() != option.Value) {
        const QSignalBlocker blocker(widget);
        widget->setChecked(option.Value);
    }
}

void ShowCheckBox(QCheckBox* widget, const CheckBox& check) {
    ShowControl(widget, check);
    if (widget->text() != check.Caption)
        widget->setText(check.Caption);
    // 1 is checked, 2 is the grey state, and any other value is unchecked.
    const Qt::CheckState state = check.Value == 1   ? Qt::Checked
                                 : check.Value == 2 ? Qt::PartiallyChecked
                                                    : Qt::Unchecked;
    if (widget->checkState() != state) {
        const QSignalBlocker blocker(widget);
        // Tristate is switched on only when the grey state is needed, so that setCheckState
        // accepts PartiallyChecked; it is not switched off here.
        if (state == Qt::PartiallyChecked)
            widget->setTristate(true);
        widget->setCheckState(state);
    }
}

void ShowFrame(QGroupBox* widget, const Frame& frame) {
    ShowControl(widget, frame);
    if (widget->title() != frame.Caption)
        widget->setTitle(frame.Caption);
}

void ShowTextBox(QLineEdit* widget, const TextBox& box) {
    ShowControl(widget, box);
    // A MaxLength of zero or less means no limit of the logic's own; 32767 is QLineEdit's default
    // maximum.
    const int maxLength = box.MaxLength > 0 ? box.MaxLength : 32767;
    if (widget->maxLength() != maxLength)
        widget->setMaxLength(maxLength);
    // The text is replaced only when it differs, so a refresh leaves the caret and the selection
    // where they are.
    if (widget->text() != box.Text) {
        const QSignalBlocker blocker(widget);
        widget->setText(box.Text);
    }
}

void ShowTextBox(QPlainTextEdit* widget, const TextBox& box) {
    ShowControl(widget, box);
    // Line breaks of the old platform (CR LF) are shown as plain line breaks.
    QString text = box.Text;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // After CR LF pairs are joined, a lone CR also becomes LF, so "a\r\nb\rc" shows as three
    // lines. The comparison runs on the converted text, so a box that has not changed is not
    // reset.
    text.replace(u'\r', u'\n');
    if (widget->toPlainText() != text) {
        const QSignalBlocker blocker(widget);
        widget->setPlainText(text);
    }
}

}  // namespace ui
