/*
 * Computes relative luminance and contrast ratios, and uses them to pick text and box colours that
 * read against a palette. Readable first tests the wanted colour as it is. When that falls short,
 * it mixes the colour towards black or white in twentieths until the ratio holds. HelpBoxColours
 * and PaintBox build on Readable, and Tint and IsLightPalette work from the palette's Base colour.
 */
#include "ui/qt/Colours.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// Linearises one sRGB channel given in 0..1: values up to the threshold scale linearly, and the
// rest follow the 2.4 power curve.
double Channel(double value) {
    return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

// A weighted sum of the linear channels in which green weighs most; black gives 0 and white gives
// 1.
double Luminance(const QColor& colour) {
    const QColor rgb = colour.toRgb();
    return 0.2126 * Channel(rgb.redF()) + 0.7152 * Channel(rgb.greenF()) +
           0.0722 * Channel(rgb.blueF());
}

// A share of 0 gives from and 1 gives to; a share of 0.5 between black and white gives a grey with
// each channel at 0.5.
QColor Mix(const QColor& from, const QColor& to, double share) {
    const QColor a = from.toRgb();
    const QColor b = to.toRgb();
    auto part = [share](double x, double y) { return x + (y - x) * share; };
    return QColor::fromRgbF(static_cast<float>(part(a.redF(), b.redF())),
                            static_cast<float>(part(a.greenF(), b.greenF())),
                            static_cast<float>(part(a.blueF(), b.blueF())));
}

}  // namespace

// The 0.05 added to both keeps the ratio finite for black: black on white gives 1.05 / 0.05 = 21.
double ContrastRatio(const QColor& a, const QColor& b) {
    const double x = Luminance(a);
    const double y = Luminance(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

QColor Readable(const QColor& wanted, const QColor& background, double ratio) {
    if (ContrastRatio(wanted, background) >= ratio)
        return wanted;
    // Towards black on a light background, towards white on a dark one, keeping the hue.
    const QColor end = Luminance(background) > 0.18 ? QColor(Qt::black) : QColor(Qt::white);
    // Twenty steps of 5 % each; step 20 is the end colour itself, so the final return is reached
    // only if even black or white falls short.
    for (int step = 1; step <= 20; ++step) {
        const QColor candidate = Mix(wanted, end, step / 20.0);
        if (ContrastRatio(candidate, background) >= ratio)
            return candidate;
    }
    return end;
}

bool IsLightPalette(const QPalette& palette) {
    return Luminance(palette.color(QPalette::Base)) > 0.18;
}

QColor Tint(const QPalette& palette, const QColor& accent, double share) {
    return Mix(palette.color(QPalette::Base), accent, share);
}

// The bytes are read low to high as red, green and blue, so 0x0000FF is pure red.
BoxColours HelpBoxColours(uint32_t bgr, const QPalette& palette) {
    const QColor wanted(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                        static_cast<int>((bgr >> 16) & 0xFF));
    QColor background;
    // White stands for the plain box, which takes the palette's own base. Under a light palette
    // the flash shows as given, and under a dark one as a 30 % mix of it into the base.
    if (wanted == QColor(Qt::white))
        background = palette.color(QPalette::Base);
    else if (IsLightPalette(palette))
        background = wanted;
    else
        background = Tint(palette, wanted, 0.3);
    return {background, Readable(palette.color(QPalette::Text), background)};
}

void PaintBox(QPalette& palette, const QColor& background, const QColor& wantedText) {
    const QColor text = Readable(wantedText, background);
    palette.setColor(QPalette::Window, background);
    palette.setColor(QPalette::Base, background);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Text, text);
}

}  // namespace ui
