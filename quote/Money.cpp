/*
 * Converts catalogue values, doubles and quote-file text into Money's ten-thousandths, and writes
 * them back as text. Every conversion, sum or product that would leave the int64 range throws
 * MoneyOverflow instead of wrapping.
 */
#include "quote/Money.h"

#include "startup/VbText.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace quote {

namespace {

MoneyOverflow Overflow() {
    return MoneyOverflow{
        QStringLiteral("The amount is past the range of money (%1).")
            .arg(Money::FromTenThousandths(std::numeric_limits<int64_t>::max()).Text())};
}

}  // namespace

Money Money::FromVariant(const catalogue::Variant& value) {
    // Null and empty prices read as zero. A currency value is taken without passing through a
    // double, so it is not rounded.
    if (value.IsNull() || value.IsEmpty())
        return Money();
    if (value.kind() == catalogue::Variant::Kind::Currency)
        return Money(value.CurrencyValue());
    return FromDouble(value.ToDouble());
}

Money Money::FromDouble(double amount) {
    if (!vb::WithinMoneyRange(amount))
        throw Overflow();
    // The range is checked before scaling, so the product fits in an int64; for example, 1.2345678
    // scales to 12345.678 and rounds to 12346.
    const double scaled = std::round(amount * 10000.0);
    return Money(static_cast<int64_t>(scaled));
}

std::optional<Money> Money::Parse(const QString& text) {
    static const QRegularExpression form(QStringLiteral("^(-?)([0-9]{1,15})(?:\\.([0-9]{1,4}))?$"));
    const auto match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const int64_t whole = match.captured(2).toLongLong();
    // The fraction is padded on the right, "5" to "5000", so "12.5" gives 12*10000+5000 = 125000.
    const int64_t fraction = match.captured(3).leftJustified(4, QLatin1Char('0')).toLongLong();
    // Fifteen digits reach past the range ("999999999999999.9999"): refused, never wrapped.
    int64_t value = 0;
    if (__builtin_mul_overflow(whole, int64_t{10000}, &value) ||
        __builtin_add_overflow(value, fraction, &value))
        throw Overflow();
    // The sign is applied to the magnitude: "-0.0125" gives -125, and "-0" gives 0.
    return Money(match.captured(1).isEmpty() ? value : -value);
}

QString Money::Text() const {
    return vb::FormatCurrency(ToVariant());
}

QString Money::DecimalText() const {
    const bool negative = value_ < 0;
    const uint64_t magnitude =
        negative ? 0 - static_cast<uint64_t>(value_) : static_cast<uint64_t>(value_);
    QString fraction = QString::number(magnitude % 10000).rightJustified(4, QLatin1Char('0'));
    // Trailing zeros past the second decimal are dropped: 12345000 gives "5000", then "1234.50",
    // while -125 keeps "-0.0125".
    while (fraction.size() > 2 && fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    return (negative ? QStringLiteral("-") : QString()) + QString::number(magnitude / 10000) +
           QLatin1Char('.') + fraction;
}

QString Money::ExactText() const {
    // The C++ remainder keeps the sign, so -1890040 gives -40, and the whole cents below are
    // -1890000.
    const int64_t subCent = value_ % 100;
    if (subCent == 0)
        return Text();
    // The whole cents as the currency format writes them (truncated, not rounded), then the
    // remaining digits.
    const QString cents = Money(value_ - subCent).Text();
    QString rest = QString::number(subCent < 0 ? -subCent : subCent).rightJustified(2, u'0');
    // For 1890040 the remainder "40" becomes "4" after the whole cents' text, as in "$189.004".
    while (rest.endsWith(u'0'))
        rest.chop(1);
    // Between zero and minus one cent the whole cents are zero and carry no sign, so the minus is
    // put in front here.
    if (value_ < 0 && value_ > -100)
        return QStringLiteral("-") + cents + rest;
    return cents + rest;
}

Money Money::Plus(Money other) const {
    int64_t sum = 0;
    if (__builtin_add_overflow(value_, other.value_, &sum))
        throw Overflow();
    return Money(sum);
}

Money Money::Times(int64_t quantity) const {
    int64_t product = 0;
    if (__builtin_mul_overflow(value_, quantity, &product))
        throw Overflow();
    return Money(product);
}

}  // namespace quote
