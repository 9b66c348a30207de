/*
 * Builds Variant values through one factory per kind and turns them into numbers, text, money and
 * truth values by the old platform's rules. Each factory sets the kind and stores the value in the
 * one alternative its kind reads back: both integer kinds as int64_t, Currency as int64_t
 * ten-thousandths, Text and Date as QString. The converters switch on the kind and throw
 * EngineError for Null, and for kinds or text that hold no number. The two helpers in the
 * anonymous namespace write doubles and money as text.
 */
#include "catalogue/Variant.h"

#include "catalogue/EngineError.h"

#include <cmath>
#include <cstdio>

namespace catalogue {

namespace {

// Whole numbers without ".0", up to 15 significant digits, no leading zero before the point, as
// the old platform wrote numbers.
QString PlainNumberText(double value) {
    // NaN and the infinities get fixed names here, so they never reach the number formatting
    // below.
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-Infinity") : QStringLiteral("Infinity");
    // Also catches -0.0, which compares equal to 0, so it prints as "0" with no sign.
    if (value == 0)
        return QStringLiteral("0");
    char buffer[64];
    // %.15G keeps 15 significant digits and switches to exponent form for very large or very small
    // values, e.g. 1e20 gives "1E+20".
    std::snprintf(buffer, sizeof buffer, "%.15G", value);
    QString text = QString::fromLatin1(buffer);
    const qsizetype e = text.indexOf(QLatin1Char('E'));
    QString mantissa = e < 0 ? text : text.left(e);
    const QString exponent = e < 0 ? QString() : text.mid(e);
    // Trailing zeros are trimmed only after a decimal point, so "100" keeps its zeros while "2.50"
    // becomes "2.5" and "3." becomes "3".
    if (mantissa.contains(QLatin1Char('.'))) {
        while (mantissa.endsWith(QLatin1Char('0')))
            mantissa.chop(1);
        if (mantissa.endsWith(QLatin1Char('.')))
            mantissa.chop(1);
    }
    // Drops the zero before the point: 0.5 gives ".5" and -0.25 gives "-.25".
    if (mantissa.startsWith(QLatin1String("0.")))
        mantissa.remove(0, 1);
    else if (mantissa.startsWith(QLatin1String("-0.")))
        mantissa.remove(1, 1);
    if (exponent.isEmpty())
        return mantissa;
    // "E+020" -> "E+20", as the platform wrote exponents with at least two digits.
    const QChar sign = exponent.size() > 1 ? exponent.at(1) : QLatin1Char('+');
    QString digits = exponent.mid(2);
    // Strips leading exponent zeros until two digits are left: "E-007" becomes "E-07", while
    // "E+05" is left alone.
    while (digits.size() > 2 && digits.startsWith(QLatin1Char('0')))
        digits.remove(0, 1);
    return mantissa + QLatin1Char('E') + sign + digits;
}

// Exact text of ten-thousandths: 125000 -> "12.5".
QString CurrencyText(int64_t tenThousandths) {
    const bool negative = tenThousandths < 0;
    // Negating in unsigned arithmetic keeps INT64_MIN from overflowing.
    const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(tenThousandths)
                                        : static_cast<uint64_t>(tenThousandths);
    QString text = QString::number(magnitude / 10000);
    uint64_t fraction = magnitude % 10000;
    if (fraction != 0) {
        // Pads to four places before trimming, so the fraction's leading zeros survive: -50 gives
        // fraction 50, then "0050", then "005", so the text is "0.005", then ".005", and finally
        // "-.005".
        QString digits = QString::number(fraction).rightJustified(4, QLatin1Char('0'));
        while (digits.endsWith(QLatin1Char('0')))
            digits.chop(1);
        text += QLatin1Char('.') + digits;
        if (text.startsWith(QLatin1String("0.")))
            text.remove(0, 1);
    }
    return negative ? QLatin1Char('-') + text : text;
}

}  // namespace

Variant Variant::Null() {
    Variant v;
    v.kind_ = Kind::Null;
    return v;
}

Variant Variant::Text(QString text) {
    Variant v;
    v.kind_ = Kind::Text;
    v.value_ = std::move(text);
    return v;
}

Variant Variant::Int16(int16_t value) {
    Variant v;
    v.kind_ = Kind::Int16;
    v.value_ = static_cast<int64_t>(value);
    return v;
}

Variant Variant::Int32(int32_t value) {
    Variant v;
    v.kind_ = Kind::Int32;
    v.value_ = static_cast<int64_t>(value);
    return v;
}

Variant Variant::Double(double value) {
    Variant v;
    v.kind_ = Kind::Double;
    v.value_ = value;
    return v;
}

Variant Variant::Currency(int64_t tenThousandths) {
    Variant v;
    v.kind_ = Kind::Currency;
    v.value_ = tenThousandths;
    return v;
}

Variant Variant::CurrencyFromDouble(double value) {
    // Rounds to the nearest ten-thousandth, with halves away from zero: 12.34567 gives 123456.7,
    // which rounds to 123457.
    return Currency(std::llround(value * 10000.0));
}

Variant Variant::Bool(bool value) {
    Variant v;
    v.kind_ = Kind::Bool;
    v.value_ = value;
    return v;
}

Variant Variant::Date(QString iso) {
    Variant v;
    v.kind_ = Kind::Date;
    v.value_ = std::move(iso);
    return v;
}

bool Variant::IsNumber() const {
    switch (kind_) {
        case Kind::Int16:
        case Kind::Int32:
        case Kind::Double:
        case Kind::Currency:
        case Kind::Bool:
            return true;
        default:
            return false;
    }
}

double Variant::ToDouble() const {
    switch (kind_) {
        case Kind::Int16:
        case Kind::Int32:
            return static_cast<double>(std::get<int64_t>(value_));
        case Kind::Currency:
            return static_cast<double>(std::get<int64_t>(value_)) / 10000.0;
        case Kind::Double:
            return std::get<double>(value_);
        case Kind::Bool:
            // True counts as -1, which is why Bool is listed among the number kinds.
            return std::get<bool>(value_) ? -1.0 : 0.0;
        case Kind::Empty:
            return 0.0;
        case Kind::Null:
            throw EngineError(err::InvalidUseOfNull, QStringLiteral("Invalid use of Null"));
        case Kind::Text: {
            bool ok = false;
            // Text counts as a number when the trimmed text parses in full: " 3.5 " gives 3.5,
            // while "abc" falls through to the type mismatch below, as Date values do.
            const double value = std::get<QString>(value_).trimmed().toDouble(&ok);
            if (ok)
                return value;
            break;
        }
        case Kind::Date:
            break;
    }
    throw EngineError(err::TypeMismatch, QStringLiteral("Type mismatch"));
}

QString Variant::ToText() const {
    switch (kind_) {
        case Kind::Empty:
            return QString();
        case Kind::Null:
            throw EngineError(err::InvalidUseOfNull, QStringLiteral("Invalid use of Null"));
        case Kind::Text:
        case Kind::Date:
            return std::get<QString>(value_);
        case Kind::Int16:
        case Kind::Int32:
            return QString::number(std::get<int64_t>(value_));
        case Kind::Double:
            return PlainNumberText(std::get<double>(value_));
        case Kind::Currency:
            return CurrencyText(std::get<int64_t>(value_));
        case Kind::Bool:
            return std::get<bool>(value_) ? QStringLiteral("True") : QStringLiteral("False");
    }
    // Reached only for a kind value outside the enumeration.
    return QString();
}

int64_t Variant::CurrencyValue() const {
    switch (kind_) {
        case Kind::Currency:
            return std::get<int64_t>(value_);
        case Kind::Int16:
        case Kind::Int32:
            // Whole numbers scale exactly without passing through double: 7 gives 70000.
            return std::get<int64_t>(value_) * 10000;
        default:
            return std::llround(ToDouble() * 10000.0);
    }
}

bool Variant::BoolValue() const {
    if (kind_ == Kind::Bool)
        return std::get<bool>(value_);
    return ToDouble() != 0.0;
}

}  // namespace catalogue
