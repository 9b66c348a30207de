/*
 * Drives one fuzz input through the program's text and number routines. The input splits at 0x01
 * bytes into at least four texts. Its first two bytes, read as signed, also give a count n and a
 * width. Message boxes go to a scripted toolkit that is built once and emptied each run. Routines
 * that raise engine errors run inside Quietly. The services and the window are statics, so they
 * persist from one input to the next.
 */
#include "FuzzHarness.h"

#include "catalogue/EngineError.h"
#include "catalogue/Variant.h"
#include "finder/qsg.h"
#include "startup/VbText.h"
#include "startup/modsqg.h"
#include "ui/ScriptedServices.h"
#include "wizard/PartWiz.h"

#include <QString>
#include <QStringList>

namespace fuzz {

namespace {

// The input as up to four texts separated by the byte 0x01; the first byte steers numbers.
QStringList Texts(const uint8_t* data, size_t size) {
    const QString all =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // Every 0x01 splits, so there may be more than four parts; the loop below runs over all of
    // them.
    QStringList parts = all.split(QChar(1));
    while (parts.size() < 4)
        parts << QString();
    return parts;
}

template <typename F>
void Quietly(F&& f) {
    // Only EngineError is caught; any other exception reaches the fuzzer.
    try {
        f();
    } catch (const catalogue::EngineError&) {
        // The conversions raise the old platform's errors (overflow, type mismatch); callers
        // trap them.
    }
}

}  // namespace

void RunText(const uint8_t* data, size_t size) {
    // The services are static, so the pointer handed to SetToolkit outlives the run; clearing the
    // boxes stops them piling up across inputs.
    static ui::ScriptedServices services;
    ui::SetToolkit(&services);
    services.messageBoxes.clear();

    const QStringList t = Texts(data, size);
    // The first byte is read as signed, so 0xFF gives -1 and negative counts reach the routines;
    // the same byte is also part of t[0].
    const int16_t n = size > 0 ? static_cast<int16_t>(static_cast<int8_t>(data[0])) : 0;
    // The second byte is read as signed and tripled: 0x80 gives -384 and 0x7F gives 381.
    const int wide = size > 1 ? static_cast<int>(static_cast<int8_t>(data[1])) * 3 : 0;

    modsqg::GetDelimitedPart(t[0], t[1], true);
    modsqg::GetDelimitedPart(t[0], t[1], false);
    modsqg::GetFieldAfter(t[0], t[1], n, t[2]);
    modsqg::GetWordAfter(t[0], t[1], n);
    modsqg::GetWordAfter(t[0], QStringLiteral("\t"), n);

    // The window is built once and reused for every input.
    static finder::qsg window;
    window.ConvertHTMLtoText(t[0]);
    window.ConvertHTMLtoText(t[2]);

    wizard::PartWiz::PadText(t[0], t[1], static_cast<int16_t>(wide));
    wizard::PartWiz::PadText(t[1], QStringLiteral("."), 100);

    for (const QString& text : t) {
        vb::IsNumeric(text);
        double v = 0;
        // If Val throws, v stays 0 for the calls that follow.
        Quietly([&] { v = vb::Val(text); });
        vb::NumberText(v);
        vb::Str(v);
        Quietly([&] { vb::CInt(v); });
        Quietly([&] { vb::CLng(v); });
        Quietly([&] { vb::FormatCurrency(v); });
        vb::Trim(text);
        vb::LTrim(text);
        vb::RTrim(text);
        vb::Left(text, wide);
        vb::Right(text, wide);
        // Starts come from n and lengths from wide, so negative and oversized values both reach
        // Left, Right and Mid.
        vb::Mid(text, n, wide);
        vb::Mid(text, wide);
        modsqg::FieldToText(catalogue::Variant::Text(text));
        modsqg::FieldToText(catalogue::Variant::Double(v));
        // The conversion to currency can raise an overflow for a large v, so only this FieldToText
        // call is trapped.
        Quietly([&] { modsqg::FieldToText(catalogue::Variant::CurrencyFromDouble(v)); });
        modsqg::ProductTypeName(catalogue::Variant::Double(v));
        vb::IsNumeric(catalogue::Variant::Text(text));
    }
}

}  // namespace fuzz
