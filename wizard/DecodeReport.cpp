#include "wizard/DecodeReport.h"

#include "catalogue/DBEngine.h"
#include "catalogue/EngineError.h"
#include "startup/modsqg.h"

#include <QRegularExpression>
#include <QStringList>

#include <exception>

namespace wizard {

namespace {

// JSON text of a string as the decipherer has always written it; non-ASCII characters stay as
// they are (the output is UTF-8).
QString TextJson(const QString& text) {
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

QString TextsJson(const QStringList& items) {
    QStringList parts;
    for (const QString& item : items)
        parts << TextJson(item);
    return QLatin1Char('[') + parts.join(QLatin1Char(',')) + QLatin1Char(']');
}

// One JSON object with its members in the order they were added.
class JsonObject final {
public:
    void Add(const QString& key, const QString& rawValue) {
        members_ << TextJson(key) + QLatin1Char(':') + rawValue;
    }
    void AddText(const QString& key, const QString& value) { Add(key, TextJson(value)); }
    QString Text() const {
        return QLatin1Char('{') + members_.join(QLatin1Char(',')) + QLatin1Char('}');
    }

private:
    QStringList members_;
};

QString OutcomeJson(const DecodeOutcome& outcome, std::optional<long> line) {
    JsonObject object;
    if (line)
        object.Add(QStringLiteral("line"), QString::number(*line));
    object.AddText(QStringLiteral("part"), outcome.part);
    object.AddText(QStringLiteral("entered"), outcome.entered);
    object.AddText(QStringLiteral("hardWayCode"), outcome.hardWayCode);
    object.AddText(QStringLiteral("rebuilt"), outcome.rebuilt.orderCode);
    object.Add(QStringLiteral("same"),
               outcome.same ? QStringLiteral("true") : QStringLiteral("false"));
    object.Add(QStringLiteral("notes"), TextsJson(outcome.notes));
    object.Add(QStringLiteral("lines"), TextsJson(outcome.rebuilt.lines));
    object.Add(QStringLiteral("message"), outcome.message
                                              ? TextJson(MessageText(*outcome.message))
                                              : QStringLiteral("null"));
    return object.Text();
}

BatchResult DecodeLine(long lineNumber, const QString& line) {
    static const QRegularExpression fieldBreak(QStringLiteral("[ \\t]+"));
    const QStringList fields = line.trimmed().split(fieldBreak, Qt::SkipEmptyParts);
    const QString part = fields.value(0);
    const QString suffix = fields.mid(1).join(QLatin1Char(' '));
    if (fields.size() < 2) {
        return {BatchErrorJson(lineNumber, part, suffix,
                               QStringLiteral("no suffix after the part number")),
                false, false};
    }
    if (fields.size() > 2) {
        return {BatchErrorJson(lineNumber, part, suffix,
                               QStringLiteral("more than a part number and a suffix on the line")),
                false, false};
    }
    return DecodeBatchItem(lineNumber, part, suffix);
}

}  // namespace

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

QString MessageText(const QString& message) {
    QString text = message;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

QString BatchErrorJson(long line, const QString& part, const QString& suffix,
                       const QString& error) {
    JsonObject object;
    object.Add(QStringLiteral("line"), QString::number(line));
    if (!part.isEmpty())
        object.AddText(QStringLiteral("part"), part);
    if (!suffix.isEmpty())
        object.AddText(QStringLiteral("suffix"), suffix);
    object.AddText(QStringLiteral("error"), error);
    return object.Text();
}

QString DecodeJson(const DecodeOutcome& outcome, std::optional<long> line) {
    return OutcomeJson(outcome, line);
}

BatchResult DecodeBatchItem(long lineNumber, const QString& part, const QString& suffix) {
    auto failed = [&](const QString& error) {
        return BatchResult{BatchErrorJson(lineNumber, part, suffix, error), false, false};
    };
    if (const auto problem = SuffixProblem(suffix))
        return failed(*problem);
    // A query the engine could not run (a damaged catalogue) makes the item a catalogue error,
    // even where the wizard went on after its message box.
    const auto& database = modsqg::CatalogueDatabase;
    const int failuresBefore = database ? database->FailureCount() : 0;
    auto checkEngine = [&] {
        if (database && database->FailureCount() != failuresBefore && database->LastFailure())
            throw *database->LastFailure();
    };
    try {
        try {
            const DecodeOutcome outcome = RunDecode(part, suffix, {});
            checkEngine();
            return BatchResult{OutcomeJson(outcome, lineNumber), outcome.same, false};
        } catch (const UnknownPart& e) {
            checkEngine();
            return failed(e.message);
        } catch (const BadSuffix& e) {
            checkEngine();
            return failed(e.message);
        } catch (const UnknownChoice& e) {
            checkEngine();
            return failed(QStringLiteral("no page showed record %1").arg(e.swRec));
        }
    } catch (const catalogue::EngineError& e) {
        BatchResult result =
            failed(QStringLiteral("error %1: %2").arg(e.Number()).arg(e.Description()));
        result.catalogueError = true;
        return result;
    } catch (const std::exception& e) {
        return failed(QString::fromLocal8Bit(e.what()));
    }
}

BatchResult DecodeBatchLine(long lineNumber, const QByteArray& bytes) {
    if (bytes.contains('\0')) {
        return BatchResult{
            BatchErrorJson(lineNumber, {}, {}, QStringLiteral("the line holds a NUL character")),
            false, false};
    }
    return DecodeLine(lineNumber, QString::fromUtf8(bytes));
}

}  // namespace wizard
