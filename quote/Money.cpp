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
    if (value.IsNull() || value.IsEmpty())
        return Money();
    if (value.kind() == catalogue::Variant::Kind::Currency)
        return Money(value.CurrencyValue());
    return FromDouble(value.ToDouble());
}

Money Money::FromDouble(double amount) {
    const double scaled = std::round(amount * 10000.0);
    // 2^63 is the first double past the range.
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 9223372036854775808.0)
        throw Overflow();
    return Money(static_cast<int64_t>(scaled));
}

std::optional<Money> Money::Parse(const QString& text) {
    static const QRegularExpression form(QStringLiteral("^(-?)([0-9]{1,15})(?:\\.([0-9]{1,4}))?$"));
    const auto match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const int64_t whole = match.captured(2).toLongLong();
    const int64_t fraction = match.captured(3).leftJustified(4, QLatin1Char('0')).toLongLong();
    const int64_t value = whole * 10000 + fraction;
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
    while (fraction.size() > 2 && fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    return (negative ? QStringLiteral("-") : QString()) + QString::number(magnitude / 10000) +
           QLatin1Char('.') + fraction;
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
