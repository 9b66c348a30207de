/*
 * Reads and writes quotes as JSON. ToJson writes the quote's fields, each line and the computed
 * totals, plus an autosave object when the document has a saved path or the unsaved flag. SaveFile
 * turns a money overflow into a write error and writes the bytes through WriteAtomically. LoadFile
 * reads the bytes and passes them to FromJson. FromJson checks the size, format and version before
 * it reads the fields through TextMember, DateMember and LineFrom. Its errors reach callers as
 * QuoteFileError, which LoadFile prefixes with the file name.
 */
#include "quote/QuoteFile.h"

#include "files/SafeFile.h"
#include "json/JsonWriter.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

namespace quote {

namespace {

// An invalid date is written as empty text, and DateMember reads that back as an invalid date, so
// an unset date survives a round trip.
QString DateText(const QDate& date) {
    return date.isValid() ? date.toString(Qt::ISODate) : QString();
}

// Any kind other than Wizard is written as "part".
QString KindText(LineKind kind) {
    return kind == LineKind::Wizard ? QStringLiteral("wizard") : QStringLiteral("part");
}

// Returns the error rather than throwing it; callers throw the result.
QuoteFileError Damaged(const QString& what) {
    return QuoteFileError{QStringLiteral("The quote file is damaged: %1.").arg(what)};
}

QString TextMember(const QJsonObject& object, const char* key, const QString& where) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return QString();
    if (!value.isString())
        throw Damaged(QStringLiteral("%1 \"%2\" is not a text").arg(where, QLatin1String(key)));
    return value.toString();
}

QStringList TextListMember(const QJsonObject& object, const char* key, const QString& where) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return {};
    if (!value.isArray())
        throw Damaged(QStringLiteral("%1 \"%2\" is not a list").arg(where, QLatin1String(key)));
    QStringList items;
    for (const QJsonValue& item : value.toArray()) {
        if (!item.isString()) {
            throw Damaged(QStringLiteral("%1 \"%2\" holds something other than text")
                              .arg(where, QLatin1String(key)));
        }
        items << item.toString();
    }
    return items;
}

QDate DateMember(const QJsonObject& object, const char* key) {
    const QString text = TextMember(object, key, QStringLiteral("the quote's"));
    // Empty or absent text gives an invalid date; text that is not an ISO date, such as
    // "tomorrow", throws.
    if (text.isEmpty())
        return QDate();
    const QDate date = QDate::fromString(text, Qt::ISODate);
    if (!date.isValid())
        throw Damaged(QStringLiteral("\"%1\" is no date (%2)").arg(QLatin1String(key), text));
    return date;
}

QuoteLine LineFrom(const QJsonValue& value, int number) {
    const QString where = QStringLiteral("line %1's").arg(number);
    if (!value.isObject())
        throw Damaged(QStringLiteral("line %1 is not an object").arg(number));
    const QJsonObject object = value.toObject();
    QuoteLine line;
    // A missing kind reads as empty text and so fails as an unknown kind.
    const QString kind = TextMember(object, "kind", where);
    if (kind == QLatin1String("wizard"))
        line.kind = LineKind::Wizard;
    else if (kind == QLatin1String("part"))
        line.kind = LineKind::Part;
    else
        throw Damaged(QStringLiteral("line %1 is of an unknown kind \"%2\"").arg(number).arg(kind));
    // These are read for every kind; part lines that ToJson wrote lack separator, suffix, options
    // and notes, and get empty ones here.
    line.part = TextMember(object, "part", where);
    line.separator = TextMember(object, "separator", where);
    line.suffix = TextMember(object, "suffix", where);
    line.orderCode = TextMember(object, "orderCode", where);
    line.description = TextMember(object, "description", where);
    line.options = TextListMember(object, "options", where);
    line.notes = TextListMember(object, "notes", where);
    line.note = TextMember(object, "note", where);
    if (line.part.isEmpty())
        throw Damaged(QStringLiteral("line %1 has no part number").arg(number));
    // An empty order code falls back to the part number.
    if (line.orderCode.isEmpty())
        line.orderCode = line.part;
    const QString priceText = TextMember(object, "unitPrice", where);
    std::optional<Money> price;
    try {
        // A price Parse cannot read gives no value and is reported below; an amount too large to
        // hold throws MoneyOverflow here and is reported as damage.
        price = Money::Parse(priceText);
    } catch (const MoneyOverflow&) {
        throw Damaged(QStringLiteral("line %1's unit price %2 is past the range of money")
                          .arg(number)
                          .arg(priceText));
    }
    if (!price)
        throw Damaged(QStringLiteral("line %1's unit price is no amount of money").arg(number));
    line.unitPrice = *price;
    const QJsonValue quantity = object.value(QLatin1String("quantity"));
    // A value that is not a number gives -1 and so fails the lower bound. For example, 2.5 casts
    // to 2, and 2.0 differs from 2.5, so the line counts as damaged; 0 fails q < 1.
    const double q = quantity.toDouble(-1);
    if (!quantity.isDouble() || q != static_cast<double>(static_cast<int64_t>(q)) || q < 1 ||
        q > kMaxQuantity) {
        throw Damaged(QStringLiteral("line %1's quantity is not a whole number from 1 to 1,000,000")
                          .arg(number));
    }
    line.quantity = static_cast<int>(q);
    return line;
}

QString TooManyLinesIn(qsizetype lines) {
    return QStringLiteral("The quote holds %1 lines; a quote holds at most 10,000.")
        .arg(QLocale(QLocale::English).toString(lines));
}

}  // namespace

QByteArray ToJson(const QuoteDocument& document, bool indented) {
    const Quote& quote = document.quote;
    // The total is computed before writing starts, so an overflow throws before any output exists;
    // SaveFile turns it into a write error.
    const Money total = quote.Total();
    json::Writer out(indented ? json::Layout::Indented : json::Layout::Compact);
    out.BeginObject();
    out.Key(u"format").String(u"zeltquote");
    out.Key(u"version").Integer(kFormatVersion);
    out.Key(u"customer").String(quote.customer);
    // Written only when there is one: a quote without it reads as files written before it.
    if (!quote.customerAddress.isEmpty())
        out.Key(u"customerAddress").String(quote.customerAddress);
    out.Key(u"reference").String(quote.reference);
    out.Key(u"date").String(DateText(quote.date));
    out.Key(u"validUntil").String(DateText(quote.validUntil));
    out.Key(u"catalogue").String(quote.catalogue);
    out.Key(u"lines").BeginArray();
    for (const QuoteLine& line : quote.lines) {
        out.BeginObject();
        out.Key(u"kind").String(KindText(line.kind));
        out.Key(u"part").String(line.part);
        if (line.kind == LineKind::Wizard) {
            out.Key(u"separator").String(line.separator);
            out.Key(u"suffix").String(line.suffix);
        }
        out.Key(u"orderCode").String(line.orderCode);
        out.Key(u"description").String(line.description);
        if (line.kind == LineKind::Wizard) {
            out.Key(u"options").Strings(line.options);
            out.Key(u"notes").Strings(line.notes);
        }
        out.Key(u"unitPrice").String(line.unitPrice.DecimalText());
        out.Key(u"quantity").Integer(line.quantity);
        // FromJson never reads lineTotal or total back; it checks the sum anew through
        // TotalProblem.
        out.Key(u"lineTotal").String(line.LineTotal().DecimalText());
        out.Key(u"note").String(line.note);
        out.EndObject();
    }
    out.EndArray();
    out.Key(u"total").String(total.DecimalText());
    // The editor's Save passes neither a saved path nor the unsaved flag, so only autosave copies
    // get this object.
    if (!document.savedPath.isEmpty() || document.unsaved) {
        out.Key(u"autosave").BeginObject();
        out.Key(u"savedPath").String(document.savedPath);
        out.Key(u"unsaved").Bool(document.unsaved);
        out.EndObject();
    }
    out.EndObject();
    // The indented file ends with a line break.
    QByteArray bytes = out.ByteArray();
    if (indented)
        bytes += '\n';
    return bytes;
}

QuoteDocument FromJson(const QByteArray& bytes) {
    // Counted before the document is parsed, which takes far more memory and time than the
    // bytes: a key "kind": is never inside a text (its quotes would be escaped there).
    if (const qsizetype kinds = bytes.count("\"kind\":"); kinds > kMaxLines)
        throw QuoteFileError{TooManyLinesIn(kinds)};
    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(bytes, &error);
    if (json.isNull()) {
        // The message depends on why the parse failed. Blank bytes are reported as an empty file.
        // Bytes that do not open with a brace are reported as not a quote file. Anything else
        // counts as damage, reported with the parser's error and byte offset.
        if (bytes.trimmed().isEmpty())
            throw QuoteFileError{QStringLiteral("The file is empty; it holds no quote.")};
        const bool looksLikeJson = bytes.trimmed().startsWith('{');
        if (!looksLikeJson)
            throw QuoteFileError{QStringLiteral("The file is not a quote file.")};
        throw Damaged(QStringLiteral("it ends early or is not valid JSON (%1 at byte %2)")
                          .arg(error.errorString())
                          .arg(error.offset));
    }
    if (!json.isObject())
        throw QuoteFileError{QStringLiteral("The file is not a quote file.")};
    const QJsonObject object = json.object();
    // A missing or different format tag reads as "not a quote file" rather than as damage.
    if (object.value(QLatin1String("format")).toString() != QLatin1String("zeltquote"))
        throw QuoteFileError{QStringLiteral("The file is not a quote file.")};
    const QJsonValue version = object.value(QLatin1String("version"));
    // The version must be a whole number of at least 1, so 0, 2.5 or a missing version counts as
    // damage; a version above kFormatVersion is refused with a message naming both.
    if (!version.isDouble() || version.toDouble() < 1 ||
        version.toDouble() != static_cast<double>(version.toInt()))
        throw Damaged(QStringLiteral("its format version is missing"));
    if (version.toInt() > kFormatVersion) {
        throw QuoteFileError{
            QStringLiteral("The quote was written by a newer version of the price list (quote "
                           "format %1); this version reads format %2. Open it with the newer "
                           "version.")
                .arg(version.toInt())
                .arg(kFormatVersion)};
    }
    QuoteDocument document;
    Quote& quote = document.quote;
    const QString where = QStringLiteral("the quote's");
    quote.customer = TextMember(object, "customer", where);
    quote.customerAddress = TextMember(object, "customerAddress", where);
    quote.reference = TextMember(object, "reference", where);
    quote.date = DateMember(object, "date");
    quote.validUntil = DateMember(object, "validUntil");
    quote.catalogue = TextMember(object, "catalogue", where);
    const QJsonValue lines = object.value(QLatin1String("lines"));
    if (!lines.isArray())
        throw Damaged(QStringLiteral("it has no list of lines"));
    const QJsonArray list = lines.toArray();
    // The parsed array's size is checked as well before any line is read.
    if (list.size() > kMaxLines)
        throw QuoteFileError{TooManyLinesIn(list.size())};
    int number = 0;
    // Lines are numbered from 1, in file order, for the messages.
    for (const QJsonValue& value : list)
        quote.lines.push_back(LineFrom(value, ++number));
    if (!TotalProblem(quote).isEmpty())
        throw Damaged(QStringLiteral("its total is past the range of money"));
    // A missing autosave object reads as an empty one: no saved path and unsaved false, as for an
    // ordinary saved file.
    const QJsonObject autosave = object.value(QLatin1String("autosave")).toObject();
    document.savedPath = autosave.value(QLatin1String("savedPath")).toString();
    document.unsaved = autosave.value(QLatin1String("unsaved")).toBool();
    return document;
}

void SaveFile(const QString& path, const QuoteDocument& document) {
    QByteArray bytes;
    try {
        bytes = ToJson(document);
    } catch (const MoneyOverflow& e) {
        // The overflow becomes a write error, so callers of SaveFile need to catch only
        // QuoteFileError.
        throw QuoteFileError(e.Message(), QuoteFileError::Kind::Write);
    }
    if (const QString error = files::WriteAtomically(path, bytes); !error.isEmpty()) {
        throw QuoteFileError(QStringLiteral("The quote cannot be saved to %1: %2; the file there "
                                            "is as it was.")
                                 .arg(path, error),
                             QuoteFileError::Kind::Write);
    }
}

QuoteDocument LoadFile(const QString& path) {
    // A quote is a few kilobytes; anything far larger is not one.
    // A file named "-" is that file here, never standard input.
    const files::Input input =
        files::ReadInput(path == QLatin1String("-") ? QStringLiteral("./-") : path);
    switch (input.status) {
        // Each status other than Read throws a message that names the path; TooLarge carries no
        // error text from the system.
        case files::Input::Status::Read:
            break;
        case files::Input::Status::TooLarge:
            throw QuoteFileError{QStringLiteral("%1 is too large to be a quote file.").arg(path)};
        case files::Input::Status::CannotOpen:
            throw QuoteFileError{
                QStringLiteral("The quote %1 cannot be opened: %2").arg(path, input.error)};
        case files::Input::Status::ReadError:
            throw QuoteFileError{
                QStringLiteral("The quote %1 cannot be read: %2").arg(path, input.error)};
    }
    try {
        return FromJson(input.bytes);
    } catch (const QuoteFileError& e) {
        // FromJson's message is thrown again with the file's name, without its folder, in front.
        throw QuoteFileError{QFileInfo(path).fileName() + QStringLiteral(": ") + e.Message()};
    }
}

bool LooksLikeQuote(const QByteArray& bytes) {
    // Only an opening brace and both texts somewhere in the bytes are checked, with no parsing, so
    // a damaged quote file still passes and FromJson reports the detail.
    return bytes.trimmed().startsWith('{') && bytes.contains("\"format\"") &&
           bytes.contains("\"zeltquote\"");
}

}  // namespace quote
