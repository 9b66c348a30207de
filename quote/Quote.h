#pragma once

#include "quote/Money.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// A quote: what a customer asked for, priced line by line from the catalogue.
namespace quote {

enum class LineKind {
    Part,    // a part priced by the order button: part number, description, price
    Wizard,  // an order code composed (or deciphered) by the order wizard
};

struct QuoteLine {
    LineKind kind = LineKind::Part;
    QString part;       // the part number
    QString separator;  // wizard lines: between part number and suffix
    QString suffix;     // wizard lines: the suffix code (empty for a bare part number)
    QString orderCode;  // the full order code (the part number for a part line)
    QString description;
    QStringList
        options;        // wizard lines: the option and calibration lines, as the wizard wrote them
    QStringList notes;  // wizard lines: what deciphering rewrote (superseded options)
    Money unitPrice;
    int quantity = 1;
    QString note;  // the user's own note for the line

    // Unit price times quantity; throws MoneyOverflow past the currency range.
    Money LineTotal() const { return unitPrice.Times(quantity); }
    bool operator==(const QuoteLine&) const = default;
};

struct Quote {
    QString customer;
    QString customerAddress;  // the customer's address, its lines separated by line breaks
    QString reference;
    QDate date;
    QDate validUntil;
    QString catalogue;  // the catalogue issue the quote was priced on
    std::vector<QuoteLine> lines;

    // The sum of the line totals; throws MoneyOverflow past the currency range.
    Money Total() const;
    bool operator==(const Quote&) const = default;
};

// An option line as the customer reads it (window, print and PDF alike): the wizard's tab
// between a typed-in value's label and the value becomes a gap of two spaces, and the option
// group's key after the heading is left out ("Input 01 0-10V" reads "Input 0-10V"). The key is
// two digits with a leading zero after an unindented heading without digits.
QString ShownOption(const QString& option);

// The catalogue issue a quote was priced on, named for the customer ("ZELT Price List 2019
// Issue 1 of 2026-03-01"); the quote keeps the issue as it was found.
QString CatalogueName(const Quote& quote);

// The customer's address as lines: blank lines and the blanks at either end left out.
QStringList AddressLines(const QString& text);
// The customer's address as the window takes it: at most kMaxAddressLines lines of at most
// kMaxAddressLineLength characters each (the rest is dropped), lines ended by a line break.
constexpr int kMaxAddressLines = 8;
constexpr int kMaxAddressLineLength = 120;
QString TidyAddress(const QString& text);

// A new, empty quote dated today and valid for kValidDays.
constexpr int kValidDays = 30;
Quote NewQuote();

// A quote holds at most kMaxLines lines: the file reader, the list of codes and the window's
// adding refuse more (a quote is read, re-checked and shown whole).
constexpr int kMaxLines = 10000;
QString TooManyLines();

// Quantities are whole numbers from 1 to kMaxQuantity.
constexpr int kMaxQuantity = 1000000;

// A quantity as typed: the number, or the message the field shows when it is refused.
struct QuantityInput {
    std::optional<int> quantity;
    QString error;
};
QuantityInput ParseQuantity(const QString& text);

// The message for a quote whose total would leave the currency range, or empty when it is
// within; `quote` as it would be after a change.
QString TotalProblem(const Quote& quote);
// The same, one line at a time (a quote made line by line): adds the line's total to `total`,
// or gives the message and leaves `total` as it was.
QString AddToTotal(Money& total, const QuoteLine& line);

}  // namespace quote
