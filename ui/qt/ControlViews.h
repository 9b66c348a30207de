#pragma once

#include "ui/Controls.h"

#include <QRect>

class QAbstractButton;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

// Small helpers the window views use to put plain control state on screen. Each sets only what
// differs, so that a refresh after every operation neither flickers nor moves the caret.
namespace ui {

// Twips as the forms were designed, drawn at 15 twips per (device-independent) pixel; the
// toolkit scales pixels with the screen's device pixel ratio.
constexpr int kTwipsPerPixel = 15;
int TwipsToPixels(double twips);
QRect TwipsRect(double left, double top, double width, double height);

void ShowControl(QWidget* widget, const Control& control);
void ShowLabel(QLabel* widget, const Label& label);
// A tool tip that shows the text as it stands: a text Qt would take for markup is escaped.
QString PlainTip(const QString& text);
void ShowButton(QAbstractButton* widget, const CommandButton& button);
void ShowOption(QAbstractButton* widget, const OptionButton& option);
void ShowCheckBox(QCheckBox* widget, const CheckBox& check);
void ShowFrame(QGroupBox* widget, const Frame& frame);
void ShowTextBox(QLineEdit* widget, const TextBox& box);
void ShowTextBox(QPlainTextEdit* widget, const TextBox& box);

}  // namespace ui
