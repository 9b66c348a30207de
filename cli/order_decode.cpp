// zelt-order decode: deciphers entered order code suffixes through the headless wizard.
#include "cli/OrderCli.h"

#include "catalogue/EngineError.h"
#include "wizard/WizardDriver.h"

#include <QFile>
#include <QRegularExpression>
#include <QTextStream>

#include <cstdio>
#include <exception>
#include <optional>
#include <vector>

namespace cli {

namespace {

// JSON text of a string; non-ASCII characters stay as they are (the output is UTF-8).
QString JsonString(const QString& text) {
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('"');
    for (const QChar c : text) {
        switch (c.unicode()) {
            case '"':
                out += QLatin1String("\\\"");
                break;
            case '\\':
                out += QLatin1String("\\\\");
                break;
            case '\n':
                out += QLatin1String("\\n");
                break;
            case '\r':
                out += QLatin1String("\\r");
                break;
            case '\t':
                out += QLatin1String("\\t");
                break;
            default:
                if (c.unicode() < 0x20 || c.unicode() == 0x2028 || c.unicode() == 0x2029) {
                    out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
                } else {
                    out += c;
                }
        }
    }
    out += QLatin1Char('"');
    return out;
}

QString JsonArray(const QStringList& items) {
    QStringList parts;
    for (const QString& item : items)
        parts << JsonString(item);
    return QLatin1Char('[') + parts.join(QLatin1Char(',')) + QLatin1Char(']');
}

// One JSON object with its members in the order they were added.
class JsonObject final {
public:
    void Add(const QString& key, const QString& rawValue) {
        members_ << JsonString(key) + QLatin1Char(':') + rawValue;
    }
    void AddText(const QString& key, const QString& value) { Add(key, JsonString(value)); }
    QString Text() const {
        return QLatin1Char('{') + members_.join(QLatin1Char(',')) + QLatin1Char('}');
    }

private:
    QStringList members_;
};

// The comparison message as the box shows it: its CR LF line breaks as newlines.
QString MessageText(const QString& message) {
    QString text = message;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

QString OutcomeJson(const wizard::DecodeOutcome& outcome, std::optional<long> line) {
    JsonObject object;
    if (line)
        object.Add(QStringLiteral("line"), QString::number(*line));
    object.AddText(QStringLiteral("part"), outcome.part);
    object.AddText(QStringLiteral("entered"), outcome.entered);
    object.AddText(QStringLiteral("hardWayCode"), outcome.hardWayCode);
    object.AddText(QStringLiteral("rebuilt"), outcome.rebuilt.orderCode);
    object.Add(QStringLiteral("same"),
               outcome.same ? QStringLiteral("true") : QStringLiteral("false"));
    object.Add(QStringLiteral("notes"), JsonArray(outcome.notes));
    object.Add(QStringLiteral("lines"), JsonArray(outcome.rebuilt.lines));
    object.Add(QStringLiteral("message"), outcome.message
                                              ? JsonString(MessageText(*outcome.message))
                                              : QStringLiteral("null"));
    return object.Text();
}

QString ErrorJson(long line, const QString& part, const QString& suffix, const QString& error) {
    JsonObject object;
    object.Add(QStringLiteral("line"), QString::number(line));
    if (!part.isEmpty())
        object.AddText(QStringLiteral("part"), part);
    if (!suffix.isEmpty())
        object.AddText(QStringLiteral("suffix"), suffix);
    object.AddText(QStringLiteral("error"), error);
    return object.Text();
}

// What is wrong with an entered suffix before the wizard sees it, or nothing. Anything the code
// dialog takes is read (blanks and letters beyond ASCII included, as a catalogue may write any
// character into a suffix); a suffix of blanks only and control characters are refused.
std::optional<QString> SuffixProblem(const QString& suffix) {
    if (suffix.trimmed().isEmpty())
        return QStringLiteral("the suffix is empty");
    for (const QChar c : suffix) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) {
            return QStringLiteral(
                       "the suffix \"%1\" holds a control character that no order code has")
                .arg(suffix);
        }
    }
    return std::nullopt;
}

std::optional<QString> PartProblem(const QString& part) {
    if (part.trimmed().isEmpty())
        return QStringLiteral("the part number is empty");
    return std::nullopt;
}

// A decoded line of the batch, or why it could not be decoded.
struct BatchResult {
    QString text;
    bool identical = false;
    bool catalogueError = false;
};

BatchResult DecodeBatchLine(long lineNumber, const QString& line) {
    static const QRegularExpression fieldBreak(QStringLiteral("[ \\t]+"));
    const QStringList fields = line.trimmed().split(fieldBreak, Qt::SkipEmptyParts);
    const QString part = fields.value(0);
    const QString suffix = fields.mid(1).join(QLatin1Char(' '));
    auto failed = [&](const QString& error) {
        return BatchResult{ErrorJson(lineNumber, part, suffix, error), false, false};
    };
    if (fields.size() < 2)
        return failed(QStringLiteral("no suffix after the part number"));
    if (fields.size() > 2) {
        return failed(QStringLiteral("more than a part number and a suffix on the line"));
    }
    if (const auto problem = SuffixProblem(suffix))
        return failed(*problem);
    try {
        const wizard::DecodeOutcome outcome = wizard::RunDecode(part, suffix, {});
        return BatchResult{OutcomeJson(outcome, lineNumber), outcome.same, false};
    } catch (const wizard::UnknownPart& e) {
        return failed(e.message);
    } catch (const wizard::BadSuffix& e) {
        return failed(e.message);
    } catch (const wizard::UnknownChoice& e) {
        return failed(QStringLiteral("no page showed record %1").arg(e.swRec));
    } catch (const catalogue::EngineError& e) {
        BatchResult result =
            failed(QStringLiteral("error %1: %2").arg(e.Number()).arg(e.Description()));
        result.catalogueError = true;
        return result;
    } catch (const std::exception& e) {
        return failed(QString::fromLocal8Bit(e.what()));
    }
}

int DecodeBatch(const QString& path) {
    QFile file;
    bool opened = false;
    if (path == QLatin1String("-")) {
        // By descriptor: the buffered stream's line reading stops at a NUL byte.
        opened = file.open(fileno(stdin), QIODevice::ReadOnly);
    } else {
        file.setFileName(path);
        opened = file.open(QIODevice::ReadOnly);
    }
    if (!opened) {
        throw UsageError{QStringLiteral("cannot read %1: %2").arg(path, file.errorString())};
    }
    bool allIdentical = true;
    bool catalogueError = false;
    long lineNumber = 0;
    for (;;) {
        // Every line read holds at least its newline; nothing read is the end (a pipe says so
        // only when read).
        const QByteArray bytes = file.readLine();
        if (bytes.isEmpty())
            break;
        ++lineNumber;
        const QString line = QString::fromUtf8(bytes);
        if (line.trimmed().isEmpty() && !bytes.contains('\0'))
            continue;
        const BatchResult result =
            bytes.contains('\0')
                ? BatchResult{ErrorJson(lineNumber, {}, {},
                                        QStringLiteral("the line holds a NUL character")),
                              false, false}
                : DecodeBatchLine(lineNumber, line);
        PrintLine(result.text);
        std::fflush(stdout);
        allIdentical = allIdentical && result.identical;
        catalogueError = catalogueError || result.catalogueError;
    }
    if (catalogueError)
        return kExitCatalogue;
    return allIdentical ? kExitDone : kExitRefused;
}

int DecodeOne(const QString& part, const QString& suffix, const std::vector<long>& choose,
              bool json) {
    if (const auto problem = PartProblem(part)) {
        PrintError(QStringLiteral("zelt-order decode: ") + *problem);
        return kExitUnknownPart;
    }
    if (const auto problem = SuffixProblem(suffix)) {
        PrintError(QStringLiteral("zelt-order decode: ") + *problem);
        return kExitRefused;
    }
    wizard::DecodeOutcome outcome;
    try {
        outcome = wizard::RunDecode(part, suffix, choose);
    } catch (const wizard::UnknownPart& e) {
        PrintError(QStringLiteral("zelt-order decode: ") + part + QStringLiteral(": ") + e.message);
        return kExitUnknownPart;
    } catch (const wizard::BadSuffix& e) {
        PrintError(QStringLiteral("zelt-order decode: ") + e.message);
        return kExitRefused;
    } catch (const wizard::UnknownChoice& e) {
        throw UsageError{QStringLiteral("no page showed record %1 (--choose)").arg(e.swRec)};
    }
    if (json) {
        PrintLine(OutcomeJson(outcome, std::nullopt));
    } else {
        for (const QString& line : outcome.rebuilt.lines)
            PrintLine(line);
        if (outcome.message) {
            QString text = MessageText(*outcome.message);
            if (text.endsWith(QLatin1Char('\n')))
                text.chop(1);
            PrintLine(text);
        }
    }
    if (!outcome.rebuilt.composed) {
        PrintError(
            QStringLiteral("zelt-order decode: the wizard stopped before it composed an "
                           "order code; a page waits for a choice (--choose SWREC)"));
    }
    return outcome.same ? kExitDone : kExitRefused;
}

long ChooseRecord(const QString& text) {
    bool ok = false;
    const long record = text.toLong(&ok);
    if (!ok || record <= 0) {
        throw UsageError{
            QStringLiteral("--choose needs a record number (SWRec), not \"%1\"").arg(text)};
    }
    return record;
}

}  // namespace

int RunDecode(const QStringList& args) {
    std::vector<long> choose;
    QStringList words;
    std::optional<QString> batch;
    bool json = false;
    bool optionsEnded = false;  // after "--" a suffix may begin with a sign
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (optionsEnded) {
            words << arg;
        } else if (arg == QLatin1String("--")) {
            optionsEnded = true;
        } else if (arg == QLatin1String("--json")) {
            json = true;
        } else if (arg == QLatin1String("--choose") || arg == QLatin1String("--batch")) {
            if (i + 1 >= args.size())
                throw UsageError{arg + QStringLiteral(" needs a value")};
            const QString value = args[++i];
            if (arg == QLatin1String("--choose")) {
                choose.push_back(ChooseRecord(value));
            } else {
                batch = value;
            }
        } else if (arg.startsWith(QLatin1String("--"))) {
            throw UsageError{QStringLiteral("unknown option ") + arg};
        } else {
            words << arg;
        }
    }
    if (batch) {
        if (!words.isEmpty() || !choose.empty()) {
            throw UsageError{QStringLiteral("--batch takes a file (or -) and nothing else")};
        }
        return DecodeBatch(*batch);
    }
    if (words.size() != 2) {
        throw UsageError{QStringLiteral("expected PART SUFFIX [--choose SWREC]... [--json]")};
    }
    return DecodeOne(words[0], words[1], choose, json);
}

}  // namespace cli
