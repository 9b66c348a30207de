#pragma once

#include "quote/Quote.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// The quote as CSV for spreadsheets: UTF-8, RFC 4180 (CR LF rows, quoted fields where needed),
// a header row, one row per quote line and a last row with the total; every row ends with the
// quote's customer, reference and catalogue issue. A cell that a spreadsheet
// would take for a formula (beginning with =, +, -, @, a tab or a carriage return) is written
// with a leading apostrophe, so that it stays text.
namespace quote {

// The column names of the header row, in order.
QStringList CsvColumns();
// Throws MoneyOverflow when the total is past the currency range.
QByteArray ToCsv(const Quote& quote);

// One cell as written: protected against formula injection and quoted when it must be.
QString CsvCell(const QString& text);

}  // namespace quote
