#pragma once

#include "catalogue/Variant.h"
#include "errors/Error.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace quote {

// An amount of money held exactly as the currency type holds it: whole ten-thousandths of the
// unit, within the type's range (about +/-922 trillion). Arithmetic that would leave the range
// throws MoneyOverflow instead of wrapping.
class Money final {
public:
    Money() = default;
    static Money FromTenThousandths(int64_t value) { return Money(value); }
    // A catalogue price: a currency field as it is, a number rounded to ten-thousandths, Null 0.
    // Throws MoneyOverflow for a number outside the range.
    static Money FromVariant(const catalogue::Variant& value);
    static Money FromDouble(double amount);
    // Exact decimal text as the quote file writes it ("1234.5", "-0.0125", up to four
    // decimals); nothing for anything else. Throws MoneyOverflow for such text past the range
    // ("999999999999999.9999").
    static std::optional<Money> Parse(const QString& text);

    int64_t TenThousandths() const { return value_; }
    catalogue::Variant ToVariant() const { return catalogue::Variant::Currency(value_); }
    // "$#,##0.00" as the program writes money.
    QString Text() const;
    // Exact decimal text with at least two decimals ("1234.50", "0.0125").
    QString DecimalText() const;
    // "$#,##0.00" with the decimals past the cent that the amount has ("$189.004"): two
    // amounts that differ by less than a cent are told apart.
    QString ExactText() const;

    Money Plus(Money other) const;
    Money Times(int64_t quantity) const;

    bool operator==(const Money&) const = default;
    auto operator<=>(const Money&) const = default;

private:
    explicit Money(int64_t value) : value_(value) {}
    int64_t value_ = 0;
};

// A sum or product past the currency range: refused, exit 1 and 400.
struct MoneyOverflow : errors::Error {
    explicit MoneyOverflow(const QString& message)
        : errors::Error(message, errors::kExitRefused, errors::kHttpBadRequest) {}
};

}  // namespace quote
