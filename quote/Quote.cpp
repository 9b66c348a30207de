/*
 * Holds helpers around a quote: how option lines and addresses are shown and tidied, a new quote's
 * dates, the quantity field's check, and the totals. The totals report a sum past the money range
 * as a message instead of letting MoneyOverflow through.
 */
#include "quote/Quote.h"

#include "startup/modsqg.h"

#include <QRegularExpression>

namespace quote {

QString ShownOption(const QString& option) {
    // "Heading 01 description": the wizard's heading, the group key, then the option. Only a
    // key with a leading zero is taken for one: "Supply 24 VDC" is an option's own text.
    static const QRegularExpression keyed(
        QStringLiteral("^(\\p{L}[^\\t\\d]{0,60}?) 0[0-9] (?=\\S)"));
    QString shown = option;
    if (const QRegularExpressionMatch match = keyed.match(shown); match.hasMatch())
        shown.replace(0, match.capturedLength(), match.captured(1) + u' ');
    return shown.replace(u'\t', QStringLiteral("  "));
}

QString CatalogueName(const Quote& quote) {
    return modsqg::CatalogueIssueName(quote.catalogue);
}

QStringList AddressLines(const QString& text) {
    QStringList lines;
    static const QRegularExpression breaks(QStringLiteral("\\r\\n|\\r|\\n"));
    for (const QString& line : text.split(breaks)) {
        if (!line.trimmed().isEmpty())
            lines << line.trimmed();
    }
    return lines;
}

QString TidyAddress(const QString& text) {
    QStringList lines = AddressLines(text);
    // Lines past the eighth are dropped, then each kept line is cut to 120 characters.
    if (lines.size() > kMaxAddressLines)
        lines.resize(kMaxAddressLines);
    for (QString& line : lines)
        line.truncate(kMaxAddressLineLength);
    return lines.join(u'\n');
}

Money Quote::Total() const {
    Money total;
    for (const QuoteLine& line : lines)
        total = total.Plus(line.LineTotal());
    return total;
}

Quote NewQuote() {
    Quote quote;
    quote.date = QDate::currentDate();
    quote.validUntil = quote.date.addDays(kValidDays);
    return quote;
}

QString TooManyLines() {
    return QStringLiteral(
        "The quote holds 10,000 lines, the most a quote holds; no line is added.");
}

QuantityInput ParseQuantity(const QString& text) {
    static const QRegularExpression whole(QStringLiteral("^[+]?[0-9]+$"));
    const QString typed = text.trimmed();
    const QString range = QStringLiteral("a whole number from 1 to 1,000,000");
    if (typed.isEmpty())
        return {std::nullopt, QStringLiteral("Type a quantity: ") + range + u'.'};
    if (!whole.match(typed).hasMatch()) {
        return {std::nullopt,
                QStringLiteral("\"%1\" is no quantity: the quantity is %2.").arg(typed, range)};
    }
    QString digits = typed;
    if (digits.startsWith(u'+'))
        digits.remove(0, 1);
    // Leading zeros are stripped down to one digit: "+007" reads 7, and "0000" becomes "0", which
    // is refused below as zero.
    while (digits.size() > 1 && digits.startsWith(u'0'))
        digits.remove(0, 1);
    // Past seven digits the value is over 1,000,000 whatever the digits are, so it is refused
    // before toLongLong, which gives 0 for a number too long for it.
    if (digits.size() > 7 || digits.toLongLong() > kMaxQuantity) {
        return {std::nullopt,
                QStringLiteral("%1 is too many: the quantity is %2.").arg(typed, range)};
    }
    const int quantity = digits.toInt();
    if (quantity < 1) {
        return {std::nullopt, QStringLiteral("The quantity is %1, not 0.").arg(range)};
    }
    return {quantity, QString()};
}

QString TotalProblem(const Quote& quote) {
    Money total;
    for (const QuoteLine& line : quote.lines) {
        // The first line that would leave the range gives the message; the lines after it are not
        // looked at.
        if (QString problem = AddToTotal(total, line); !problem.isEmpty())
            return problem;
    }
    return QString();
}

QString AddToTotal(Money& total, const QuoteLine& line) {
    try {
        // total is assigned only when Plus returns, so on overflow it keeps the sum of the lines
        // before.
        total = total.Plus(line.LineTotal());
        return QString();
    } catch (const MoneyOverflow&) {
        return QStringLiteral(
            "The quote's total would be past the range of money; the change is refused.");
    }
}

}  // namespace quote
