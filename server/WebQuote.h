#pragma once

#include "server/Api.h"

#include <QJsonObject>
#include <QString>

// The web page's quote: the lines the browser kept (a product with the wizard's answers, or a
// plain part, and a quantity each) made again from the catalogue line by line, and written as
// `zelt-order quote` writes a quote: JSON, CSV or PDF. No line or price is taken from the request.
namespace server {

// Lines of one quote request at most: each wizard line replays its product's wizard.
constexpr qsizetype kMaxQuoteLines = 200;

// "json", "csv" or "pdf"; the message for anything else, or empty.
QString QuoteFormatProblem(const QString& format);

// The quote of the request body, in the format asked for. Runs on a worker, on the catalogue
// of its issue. Throws BadRequest.
Reply QuoteReply(const QJsonObject& root, const QString& format);

}  // namespace server
