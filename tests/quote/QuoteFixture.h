#pragma once

#include "quote/Quote.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Shared by the quote tests: lines as the sample catalogue prices them, and an RFC 4180 reader
// to parse CSV back.
namespace quotetest {

inline quote::QuoteLine PartLine(const QString& part, const QString& description, qint64 cents,
                                 int quantity = 1) {
    quote::QuoteLine line;
    line.part = part;
    line.orderCode = part;
    line.description = description;
    line.unitPrice = quote::Money::FromTenThousandths(cents * 100);
    line.quantity = quantity;
    return line;
}

// Rows of cells; quoted cells may hold commas, quotes and line breaks.
inline QList<QStringList> ParseCsv(const QByteArray& bytes) {
    const QString text = QString::fromUtf8(bytes);
    QList<QStringList> rows;
    QStringList row;
    QString cell;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < text.size() && text[i + 1] == u'"') {
                    cell += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                cell += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            row << cell;
            cell.clear();
        } else if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            row << cell;
            rows << row;
            row.clear();
            cell.clear();
            ++i;
        } else {
            cell += c;
        }
    }
    if (!cell.isEmpty() || !row.isEmpty()) {
        row << cell;
        rows << row;
    }
    return rows;
}

}  // namespace quotetest
