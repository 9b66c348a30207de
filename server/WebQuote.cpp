#include "server/WebQuote.h"

#include "quote/Company.h"
#include "quote/QuoteCatalogue.h"
#include "quote/QuoteCsv.h"
#include "quote/QuoteFile.h"
#include "quote/pdf/QuotePages.h"
#include "server/Request.h"
#include "wizard/DecodeReport.h"
#include "wizard/WizardDriver.h"

#include <QJsonArray>

#include <cmath>
#include <mutex>

namespace server {

namespace {

// An optional text of the quote's head (customer, reference).
QString HeadText(const QJsonObject& root, const QString& key) {
    // An absent or null member is empty. A member of any other non-text kind is left to TextMember
    // to refuse.
    const QJsonValue value = root.value(key);
    if (value.isUndefined() || value.isNull())
        return {};
    const QString text = TextMember(root, key);
    if (text.size() > kMaxQueryText) {
        throw BadRequest{
            400, QStringLiteral("\"%1\" is longer than %2 characters").arg(key).arg(kMaxQueryText)};
    }
    return text;
}

// A line's quantity: a number or its text, read as the quote window reads a typed quantity.
int Quantity(const QJsonValue& value, const QString& where) {
    // An absent quantity means 1. A null is neither text nor a number, so it is refused.
    if (value.isUndefined())
        return 1;
    QString text;
    if (value.isString()) {
        text = value.toString();
    } else if (value.isDouble() && std::isfinite(value.toDouble())) {
        const double number = value.toDouble();
        // A whole number below 1e15 becomes its integer digits, so 3.0 is read as "3", while 2.5
        // stays "2.5" for ParseQuantity to judge.
        text = std::floor(number) == number && std::fabs(number) < 1e15
                   ? QString::number(static_cast<qint64>(number))
                   : QString::number(number);
    } else {
        throw BadRequest{400, where + QStringLiteral(": \"quantity\" must be a number")};
    }
    // The text is cut to kMaxQueryText characters before parsing.
    const quote::QuantityInput input = quote::ParseQuantity(text.left(kMaxQueryText));
    if (!input.quantity)
        throw BadRequest{400, where + QStringLiteral(": ") + input.error};
    return *input.quantity;
}

// One line made from the catalogue: the wizard replayed on the answers the browser kept, or a
// plain part priced as the order button prices it.
quote::QuoteLine Line(const QJsonObject& item, const QString& where) {
    for (const QString& key : item.keys()) {
        if (key != QLatin1String("part") && key != QLatin1String("answers") &&
            key != QLatin1String("quantity")) {
            throw BadRequest{400, where + QStringLiteral(": unknown member \"%1\"").arg(key)};
        }
    }
    const QString part = TextMember(item, QStringLiteral("part"));
    if (const auto problem = wizard::PartProblem(part))
        throw BadRequest{400, where + QStringLiteral(": ") + *problem};
    quote::QuoteLine line;
    // Without "answers" the part is priced as a plain part; with them, the wizard runs over the
    // given answers.
    if (!item.contains(QStringLiteral("answers"))) {
        QString error;
        const std::optional<quote::QuoteLine> plain = quote::PartLine(part, error);
        if (!plain)
            throw BadRequest{400, where + QStringLiteral(": ") + error};
        line = *plain;
    } else {
        wizard::PagesOutcome outcome;
        try {
            outcome = wizard::RunPages(part, Answers(item));
        } catch (const wizard::BadAnswer& e) {
            // The wizard counts pages from 0, so e.page 0 is shown as "answer 1".
            throw BadRequest{400,
                             where + QStringLiteral(": answer %1: ").arg(e.page + 1) + e.Message()};
        } catch (const wizard::UnknownPart& e) {
            throw BadRequest{
                404, where + QStringLiteral(": ") + part + QStringLiteral(": ") + e.Message()};
        }
        if (outcome.state != wizard::PagesOutcome::State::Result) {
            throw BadRequest{400, where + QStringLiteral(": the answers do not lead %1 to an "
                                                         "order code")
                                              .arg(part)};
        }
        // Faults leave as a WizardFault, not a BadRequest, so they carry that type's own status.
        if (!outcome.result.faults.isEmpty())
            throw wizard::WizardFault(wizard::FaultMessage(outcome.result));
        line = quote::LineFromOutcome(outcome.result);
    }
    // Set last, so it replaces whatever quantity the built line had.
    line.quantity = Quantity(item.value(QStringLiteral("quantity")), where);
    return line;
}

// The quote's pages are painted one request at a time (fonts are shared by every thread).
std::mutex pdfMutex;

}  // namespace

// Returns an empty text when the format is accepted. Only exact lowercase names pass, so "PDF" is
// refused.
QString QuoteFormatProblem(const QString& format) {
    if (format == QLatin1String("json") || format == QLatin1String("csv") ||
        format == QLatin1String("pdf"))
        return {};
    return QStringLiteral("format takes json, csv or pdf");
}

// Checks run in this order: unknown members, the line list's kind, emptiness, the line count, the
// head texts, then that each line is an object. Lines are stored unread for AddQuoteLine.
QuoteRequest ReadQuoteRequest(const QByteArray& body) {
    const QJsonObject root = BodyObject(body);
    for (const QString& key : root.keys()) {
        if (key != QLatin1String("lines") && key != QLatin1String("customer") &&
            key != QLatin1String("reference")) {
            throw BadRequest{400, QStringLiteral("unknown member \"%1\"").arg(key)};
        }
    }
    const QJsonValue lines = root.value(QStringLiteral("lines"));
    if (!lines.isArray())
        throw BadRequest{400, QStringLiteral("\"lines\" must be an array, one object per line")};
    const QJsonArray items = lines.toArray();
    if (items.isEmpty())
        throw BadRequest{400, QStringLiteral("the quote has no lines")};
    if (items.size() > kMaxQuoteLines)
        throw BadRequest{400, QStringLiteral("a quote holds at most %1 lines").arg(kMaxQuoteLines)};
    QuoteRequest request;
    request.quote = quote::NewQuote();
    request.quote.customer = HeadText(root, QStringLiteral("customer"));
    request.quote.reference = HeadText(root, QStringLiteral("reference"));
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (!items[i].isObject())
            throw BadRequest{400, QStringLiteral("line %1 must be an object").arg(i + 1)};
        request.lines.push_back(items[i].toObject());
    }
    return request;
}

// index must be below the number of stored lines. The total is checked on a copy and the line is
// appended only when nothing overflows, so a failing line leaves the quote as it was.
void AddQuoteLine(QuoteRequest& request, size_t index) {
    const QString where = QStringLiteral("line %1").arg(index + 1);
    const quote::QuoteLine line = Line(request.lines.at(index), where);
    quote::Money total = request.quote.Total();
    if (const QString overflow = quote::AddToTotal(total, line); !overflow.isEmpty())
        throw BadRequest{400, where + QStringLiteral(": ") + overflow};
    request.quote.lines.push_back(line);
}

// Any format other than csv or pdf gives JSON, so callers are expected to check it with
// QuoteFormatProblem first. The JSON reply sets no content type or file name here.
Reply QuoteReply(QuoteRequest& request, const QString& format) {
    quote::Quote& made = request.quote;
    made.catalogue = quote::CatalogueIssue();
    Reply reply;
    try {
        if (format == QLatin1String("csv")) {
            reply.body = quote::ToCsv(made).toStdString();
            reply.contentType = "text/csv; charset=utf-8";
            reply.fileName = "quote.csv";
        } else if (format == QLatin1String("pdf")) {
            // Held only while the PDF is painted, so CSV and JSON replies never wait on it.
            const std::lock_guard<std::mutex> lock(pdfMutex);
            reply.body = quote::PdfBytes(made, quote::CompanySettings()).toStdString();
            reply.contentType = "application/pdf";
            reply.fileName = "quote.pdf";
        } else {
            reply.body =
                quote::ToJson(quote::QuoteDocument{made, QString(), false}, false).toStdString();
        }
    } catch (const quote::MoneyOverflow& e) {
        throw BadRequest{400, e.Message()};
    } catch (const quote::QuoteFileError& e) {
        // A file error is answered with 500, although it is raised as a BadRequest.
        throw BadRequest{500, e.Message()};
    }
    return reply;
}

}  // namespace server
