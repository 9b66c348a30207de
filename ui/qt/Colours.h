#pragma once

#include <QColor>
#include <QPalette>

#include <cstdint>

namespace ui {

// Colours on screen come from the palette in use (light or dark), and every text keeps a
// contrast of at least 4.5:1 against its background.
constexpr double kReadableContrast = 4.5;

// The contrast ratio of two opaque colours, from 1 (the same) to 21 (black on white).
double ContrastRatio(const QColor& a, const QColor& b);

// The wanted colour, made lighter or darker (same hue) until it reads against the background.
QColor Readable(const QColor& wanted, const QColor& background, double ratio = kReadableContrast);

// Whether the palette draws dark text on light bases.
bool IsLightPalette(const QPalette& palette);

// A tint of the palette's base colour towards an accent: a banner or a flash that stands out
// under a light and a dark palette alike.
QColor Tint(const QPalette& palette, const QColor& accent, double share);

// The help box: its colour from the logic (0xBBGGRR, white for the plain box, else the flash
// that marks new help) and its text colour, both from the palette.
struct BoxColours {
    QColor background;
    QColor text;
};
BoxColours HelpBoxColours(uint32_t bgr, const QPalette& palette);

// Sets a widget palette's window and text colours for a box of that background.
void PaintBox(QPalette& palette, const QColor& background, const QColor& wantedText);

}  // namespace ui
