#pragma once

#include "server/Api.h"

#include "quote/Quote.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <vector>

// The web page's quote: the lines the browser kept (a product with the wizard's answers, or a
// plain part, and a quantity each) made again from the catalogue line by line, and written as
// `zelt-order quote` writes a quote: JSON, CSV or PDF. No line or price is taken from the request.
namespace server {

// Lines of one quote request at most: each wizard line replays its product's wizard.
constexpr qsizetype kMaxQuoteLines = 200;

// "json", "csv" or "pdf"; the message for anything else, or empty.
QString QuoteFormatProblem(const QString& format);

// A request as read: the quote's head (customer, reference, today's date) and its lines, each
// still to be made. Throws BadRequest.
struct QuoteRequest {
    quote::Quote quote;
    std::vector<QJsonObject> lines;
};
QuoteRequest ReadQuoteRequest(const QByteArray& body);

// Makes the line at `index` of the request and adds it to the quote. Runs on a worker, on the
// catalogue of its issue, one line at a time (so that other requests go on between the lines).
// Throws BadRequest.
void AddQuoteLine(QuoteRequest& request, size_t index);

// The quote made, in the format asked for. Runs on a worker. Throws BadRequest.
Reply QuoteReply(QuoteRequest& request, const QString& format);

}  // namespace server
