#pragma once

#include "quote/Quote.h"

#include "errors/Error.h"

#include <QByteArray>
#include <QString>

// The quote file (.zeltquote): a JSON document, versioned, documented in the README.
namespace quote {

constexpr int kFormatVersion = 1;
const char* const kFileSuffix = "zeltquote";

// A file that cannot be read as a quote (damaged, truncated, foreign, from a newer version of
// the format): exit 2 and 400; or a save that failed (the quote file, a PDF): exit 5 and 500.
// The message says which and is meant for the user.
struct QuoteFileError : errors::Error {
    enum class Kind { Read, Write };
    explicit QuoteFileError(const QString& message, Kind kind = Kind::Read)
        : errors::Error(message, kind == Kind::Write ? errors::kExitOutput : errors::kExitUsage,
                        kind == Kind::Write ? errors::kHttpInternal : errors::kHttpBadRequest),
          kind(kind) {}
    Kind kind;
};

// What a quote file holds besides the quote: the autosave copy names the file the quote belongs
// to and whether it had changes that were not saved there.
struct QuoteDocument {
    Quote quote;
    QString savedPath;     // autosave only
    bool unsaved = false;  // autosave only
};

// The document's JSON text: indented for the file, or on one line (zelt-order quote --json).
// Throws MoneyOverflow when the total is past the currency range.
QByteArray ToJson(const QuoteDocument& document, bool indented = true);
// Reads a document; throws QuoteFileError with a message naming what is wrong.
QuoteDocument FromJson(const QByteArray& bytes);

// Writes the file atomically: the previous file is replaced only once the new one is complete
// on disk, so a crash or a full disk mid-save leaves it as it was. Throws QuoteFileError.
void SaveFile(const QString& path, const QuoteDocument& document);
// Throws QuoteFileError (the path in the message). Reads only a regular file, of at most
// 64 MB and 10,000 lines.
QuoteDocument LoadFile(const QString& path);
// True for the bytes of a quote file, also a damaged one or one of a newer format (a JSON object
// naming the quote format): what a save may replace without being told to.
bool LooksLikeQuote(const QByteArray& bytes);

}  // namespace quote
