/*
 * Writes a quote as spreadsheet text. CsvColumns names the header, and CsvCell escapes each cell.
 * ToCsv joins the rows with CR LF and encodes the whole text as UTF-8.
 */
#include "quote/QuoteCsv.h"

namespace quote {

QStringList CsvColumns() {
    return {
        QStringLiteral("Line"),       QStringLiteral("Order code"), QStringLiteral("Description"),
        QStringLiteral("Options"),    QStringLiteral("Quantity"),   QStringLiteral("Unit price"),
        QStringLiteral("Line total"), QStringLiteral("Note"),       QStringLiteral("Customer"),
        QStringLiteral("Reference"),  QStringLiteral("Catalogue")};
}

QString CsvCell(const QString& text) {
    QString cell = text;
    // The apostrophe goes in before the quoting test, so "-5" becomes '-5 unquoted, while a
    // leading carriage return gets the apostrophe and also forces quoting.
    if (!cell.isEmpty()) {
        const QChar first = cell.front();
        if (first == u'=' || first == u'+' || first == u'-' || first == u'@' || first == u'\t' ||
            first == u'\r')
            cell.prepend(u'\'');
    }
    const bool quoted =
        cell.contains(u',') || cell.contains(u'"') || cell.contains(u'\n') || cell.contains(u'\r');
    if (!quoted)
        return cell;
    // Inner quotes are doubled inside the wrapping quotes: a,"b" becomes "a,""b""".
    cell.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + cell + u'"';
}

QByteArray ToCsv(const Quote& quote) {
    // The total is computed before any row is built, so a MoneyOverflow leaves no partial text.
    const Money total = quote.Total();
    QString text;
    auto row = [&text](const QStringList& cells) {
        QStringList written;
        for (const QString& cell : cells)
            written << CsvCell(cell);
        text += written.join(u',') + QStringLiteral("\r\n");
    };
    row(CsvColumns());
    // The quote's own cells close every row, so that each row says which quote it is from.
    const QStringList quoteCells{quote.customer, quote.reference, CatalogueName(quote)};
    int number = 0;
    for (const QuoteLine& line : quote.lines) {
        // All options share one cell, one per line; the line breaks make CsvCell quote that cell.
        row(QStringList{QString::number(++number), line.orderCode, line.description,
                        line.options.join(QStringLiteral("\n")), QString::number(line.quantity),
                        line.unitPrice.Text(), line.LineTotal().Text(), line.note} +
            quoteCells);
    }
    row(QStringList{QString(), QString(), QStringLiteral("Total"), QString(), QString(), QString(),
                    total.Text(), QString()} +
        quoteCells);
    return text.toUtf8();
}

}  // namespace quote
