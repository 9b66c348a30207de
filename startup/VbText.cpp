#include "startup/VbText.h"

#include "catalogue/EngineError.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace vb {

namespace {

[[noreturn]] void ThrowOverflow() {
    throw catalogue::EngineError(catalogue::err::Overflow, QStringLiteral("Overflow"));
}

bool IsBlank(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

bool IsDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// Reads the number at the start of `text` (no blanks inside) and returns how many characters it
// used; 0 when there is no number. The ASCII form for strtod goes to `out`.
int ScanNumber(const QString& text, int from, std::string& out) {
    int i = from;
    const int n = static_cast<int>(text.size());
    out.clear();
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        out += static_cast<char>(text[i].unicode());
        ++i;
    }
    int digits = 0;
    while (i < n && IsDigit(text[i])) {
        out += static_cast<char>(text[i].unicode());
        ++i;
        ++digits;
    }
    if (i < n && text[i] == u'.') {
        out += '.';
        ++i;
        while (i < n && IsDigit(text[i])) {
            out += static_cast<char>(text[i].unicode());
            ++i;
            ++digits;
        }
    }
    if (digits == 0) {
        out.clear();
        return 0;
    }
    // An exponent counts only when digits follow it ("1E" is 1; "1E+" is 1).
    if (i < n && (text[i] == u'e' || text[i] == u'E' || text[i] == u'd' || text[i] == u'D')) {
        int j = i + 1;
        std::string exponent = "e";
        if (j < n && (text[j] == u'+' || text[j] == u'-')) {
            exponent += static_cast<char>(text[j].unicode());
            ++j;
        }
        int expDigits = 0;
        while (j < n && IsDigit(text[j])) {
            exponent += static_cast<char>(text[j].unicode());
            ++j;
            ++expDigits;
        }
        if (expDigits > 0) {
            out += exponent;
            i = j;
        }
    }
    return i - from;
}

// strtod with the old platform's overflow error; underflow gives 0 as it did.
double ParseNumber(const std::string& ascii) {
    errno = 0;
    const double value = std::strtod(ascii.c_str(), nullptr);
    if (errno == ERANGE && std::isinf(value))
        ThrowOverflow();
    if (!std::isfinite(value))
        ThrowOverflow();
    return value;
}

// "$#,##0.00" of a whole number of cents.
QString FormatCents(bool negative, unsigned long long cents) {
    // "-$1,234,567.05": the dollars in groups of three, two digits of cents.
    char dollars[24];
    const char* const dollarsEnd =
        std::to_chars(dollars, dollars + sizeof dollars, cents / 100).ptr;
    const auto digits = static_cast<int>(dollarsEnd - dollars);
    char text[48];
    char* o = text;
    if (negative && cents != 0)
        *o++ = '-';
    *o++ = '$';
    for (int i = 0; i < digits; ++i) {
        if (i > 0 && (digits - i) % 3 == 0)
            *o++ = ',';
        *o++ = dollars[i];
    }
    const unsigned long long fraction = cents % 100;
    *o++ = '.';
    *o++ = static_cast<char>('0' + fraction / 10);
    *o++ = static_cast<char>('0' + fraction % 10);
    return QString::fromLatin1(text, static_cast<qsizetype>(o - text));
}

}  // namespace

QString NumberText(double value) {
    if (value == 0.0 || std::isnan(value))
        return QStringLiteral("0");
    // Written as a word: the old platform's "1.#INF" reads as a number to a user.
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    // Whole numbers of up to 15 digits (keys, codes, counts) are written digit for digit, as
    // the general format below writes them, without its cost.
    if (std::fabs(value) < 1e15 && value == std::trunc(value))
        return QString::number(static_cast<qlonglong>(value));
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.15G", value);
    QString text = QString::fromLatin1(buffer);
    // The old platform wrote no zero before the point: ".5", "-.5".
    if (text.startsWith(QLatin1String("0."))) {
        text.remove(0, 1);
    } else if (text.startsWith(QLatin1String("-0."))) {
        text.remove(1, 1);
    }
    return text;
}

QString Str(double value) {
    // A whole number (the common case: records, positions) in one go: a blank where the sign
    // would be, as below.
    if (std::fabs(value) < 1e15 && value == std::trunc(value)) {
        char text[24];
        text[0] = ' ';
        const char* const end =
            std::to_chars(text + 1, text + sizeof text, static_cast<long long>(value)).ptr;
        const char* const start = value < 0 ? text + 1 : text;
        return QString::fromLatin1(start, static_cast<qsizetype>(end - start));
    }
    const QString text = NumberText(value);
    return text.startsWith(u'-') ? text : QStringLiteral(" ") + text;
}

QString Trim(const QString& text) {
    return RTrim(LTrim(text));
}

QString LTrim(const QString& text) {
    int start = 0;
    while (start < text.size() && text[start] == u' ')
        ++start;
    return text.mid(start);
}

QString RTrim(const QString& text) {
    auto end = text.size();
    while (end > 0 && text[end - 1] == u' ')
        --end;
    return text.left(end);
}

double Val(const QString& text) {
    // The old Val ignored blanks, tabs and line feeds anywhere in the text.
    QString packed;
    packed.reserve(text.size());
    for (QChar c : text) {
        if (!IsBlank(c))
            packed.append(c);
    }
    if (packed.startsWith(u'&'))
        return 0.0;  // "&H"/"&O" forms are not read
    std::string ascii;
    if (ScanNumber(packed, 0, ascii) == 0)
        return 0.0;
    return ParseNumber(ascii);
}

bool IsNumeric(const QString& text) {
    int start = 0;
    auto end = static_cast<int>(text.size());
    while (start < end && IsBlank(text[start]))
        ++start;
    while (end > start && IsBlank(text[end - 1]))
        --end;
    if (start == end)
        return false;
    const QString body = text.mid(start, end - start);
    std::string ascii;
    if (ScanNumber(body, 0, ascii) != body.size())
        return false;
    try {
        ParseNumber(ascii);
    } catch (const catalogue::EngineError&) {
        return false;
    }
    return true;
}

bool IsNumeric(const catalogue::Variant& value) {
    using Kind = catalogue::Variant::Kind;
    switch (value.kind()) {
        case Kind::Null:
        case Kind::Date:
            return false;
        case Kind::Empty:  // the old platform treated Empty as 0
            return true;
        case Kind::Text:
            return IsNumeric(value.ToText());
        default:
            return value.IsNumber();
    }
}

int16_t CInt(double value) {
    if (std::isnan(value))
        ThrowOverflow();
    const double rounded = std::nearbyint(value);  // halves to even
    if (rounded < -32768.0 || rounded > 32767.0)
        ThrowOverflow();
    return static_cast<int16_t>(rounded);
}

int32_t CLng(double value) {
    if (std::isnan(value))
        ThrowOverflow();
    const double rounded = std::nearbyint(value);
    if (rounded < -2147483648.0 || rounded > 2147483647.0)
        ThrowOverflow();
    return static_cast<int32_t>(rounded);
}

bool WithinMoneyRange(double amount) {
    // 2^63 ten-thousandths is the first amount past the range. The double nearest the largest
    // amount (922337203685477.625) lies past it: it is refused here as the quote refuses it,
    // never shown rounded up.
    return std::isfinite(amount) && std::fabs(std::round(amount * 10000.0)) < 9223372036854775808.0;
}

QString FormatCurrency(double amount) {
    // An amount beyond the range of money (a damaged price such as 1e308, or infinity) is no
    // money, and the old platform overflowed.
    if (!WithinMoneyRange(amount))
        ThrowOverflow();
    // Round as the decimal text of the value (15 significant digits) reads, halves away from
    // zero, so that 1.005 gives "$1.01" although the double lies just below it.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.14e", std::fabs(amount));
    const std::string text(buffer);
    const auto ePos = text.find('e');
    std::string digits;
    for (std::size_t i = 0; i < ePos; ++i) {
        if (text[i] != '.')
            digits += text[i];
    }
    const int exponent = std::atoi(text.c_str() + ePos + 1);
    // digits d0 d1 ... stand for d0.d1d2... x 10^exponent; cents keep exponent + 3 digits.
    const int keep = exponent + 3;
    if (keep > 19) {
        // Beyond the range of whole cents; the old platform overflowed here.
        ThrowOverflow();
    }
    unsigned long long cents = 0;
    for (int i = 0; i < keep && i < static_cast<int>(digits.size()); ++i) {
        cents = cents * 10 + static_cast<unsigned>(digits[static_cast<std::size_t>(i)] - '0');
    }
    for (int i = static_cast<int>(digits.size()); i < keep; ++i)
        cents *= 10;
    if (keep >= 0 && keep < static_cast<int>(digits.size()) &&
        digits[static_cast<std::size_t>(keep)] >= '5') {
        ++cents;
    }
    return FormatCents(amount < 0, cents);
}

QString FormatCurrency(const catalogue::Variant& money) {
    using Kind = catalogue::Variant::Kind;
    switch (money.kind()) {
        case Kind::Null:
            return QString();
        case Kind::Empty:
            return FormatCurrency(0.0);
        case Kind::Currency: {
            const int64_t value = money.CurrencyValue();
            // Ten-thousandths to cents, halves away from zero.
            const unsigned long long magnitude = value < 0
                                                     ? 0ULL - static_cast<unsigned long long>(value)
                                                     : static_cast<unsigned long long>(value);
            return FormatCents(value < 0, (magnitude + 50) / 100);
        }
        case Kind::Text: {
            // A text that is no number is shown as it stands, as the old Format did.
            const QString text = money.ToText();
            return IsNumeric(text) ? FormatCurrency(Val(text)) : text;
        }
        case Kind::Date:
            return money.ToText();
        default:
            return FormatCurrency(money.ToDouble());
    }
}

QString Left(const QString& text, int n) {
    if (n <= 0)
        return QString();
    return text.left(n);
}

QString Right(const QString& text, int n) {
    if (n <= 0)
        return QString();
    return text.right(n);
}

QString Mid(const QString& text, int start, int length) {
    if (start < 1)
        start = 1;
    if (start > text.size())
        return QString();
    if (length < 0)
        return text.mid(start - 1);
    return text.mid(start - 1, length);
}

}  // namespace vb
