#include "wizard/DecodeReport.h"

#include "analysis/CodeExplanation.h"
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

QString OutcomeJson(const DecodeOutcome& outcome, std::optional<long> line,
                    const analysis::Explanation* explanation) {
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
    object.Add(QStringLiteral("message"),
               outcome.message ? TextJson(MessageText(*outcome.message)) : QStringLiteral("null"));
    if (explanation)
        object.Add(QStringLiteral("positions"), PositionsJson(*explanation));
    return object.Text();
}

QString Number(double value) {
    return QString::number(value, 'g', 15);
}

QString Bool(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString ChoiceJson(const analysis::Choice& c) {
    JsonObject object;
    object.AddText(QStringLiteral("characters"), c.characters);
    object.AddText(QStringLiteral("description"), c.description);
    object.Add(QStringLiteral("price"), Number(c.price));
    object.Add(QStringLiteral("record"), QString::number(c.record));
    return object.Text();
}

QString EntryJson(const analysis::PositionEntry& e) {
    using analysis::PositionStatus;
    JsonObject object;
    object.Add(QStringLiteral("position"), QString::number(e.position));
    object.Add(QStringLiteral("width"), QString::number(e.width));
    object.AddText(QStringLiteral("entered"), e.entered);
    object.AddText(QStringLiteral("heading"), e.heading);
    object.AddText(QStringLiteral("status"), analysis::StatusName(e.status));
    if (e.option)
        object.Add(QStringLiteral("option"), ChoiceJson(*e.option));
    switch (e.status) {
        case PositionStatus::Superseded: {
            QString replacement = QStringLiteral("null");
            if (e.replacementPosition) {
                const analysis::Choice c = e.replacement.value_or(analysis::Choice{});
                JsonObject r;
                r.Add(QStringLiteral("position"), QString::number(*e.replacementPosition));
                r.AddText(QStringLiteral("characters"), c.characters);
                r.Add(QStringLiteral("option"),
                      c.record != 0 ? ChoiceJson(c) : QStringLiteral("null"));
                replacement = r.Text();
            }
            object.Add(QStringLiteral("replacement"), replacement);
            break;
        }
        case PositionStatus::Excluded:
            object.AddText(QStringLiteral("reason"), e.reason);
            if (e.refusedWith)
                object.Add(QStringLiteral("refusedWith"), QString::number(*e.refusedWith));
            break;
        case PositionStatus::Filled:
            object.AddText(QStringLiteral("expected"), e.expected);
            object.AddText(QStringLiteral("rule"), e.rule);
            object.Add(QStringLiteral("agrees"), Bool(e.agrees));
            break;
        case PositionStatus::Typed:
            object.Add(QStringLiteral("number"),
                       e.number ? QString::number(*e.number) : QStringLiteral("null"));
            object.Add(QStringLiteral("minimum"), QString::number(e.minimum));
            object.Add(QStringLiteral("maximum"), QString::number(e.maximum));
            object.Add(QStringLiteral("inBounds"), Bool(e.inBounds));
            break;
        default:
            break;
    }
    if (e.status != PositionStatus::Ok) {
        QStringList choices;
        for (const analysis::Choice& c : e.choices)
            choices << ChoiceJson(c);
        object.Add(QStringLiteral("choices"), u'[' + choices.join(u',') + u']');
    }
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

QString DecodeJson(const DecodeOutcome& outcome, std::optional<long> line,
                   const analysis::Explanation* explanation) {
    return OutcomeJson(outcome, line, explanation);
}

std::optional<QString> CataloguePart(const QString& part) {
    if (part.trimmed().isEmpty() || !modsqg::CatalogueDatabase)
        return std::nullopt;
    // Part numbers compare without regard to case, as every catalogue query compares them.
    const auto rs = modsqg::CatalogueDatabase->OpenRecordset(
        QStringLiteral("SELECT Item FROM ObParts WHERE Item = ?;"), catalogue::dbOpenSnapshot,
        {part});
    if (rs->EOF_())
        return std::nullopt;
    return rs->Fields(QStringLiteral("Item")).ToText();
}

QString NoSuchPart(const QString& part) {
    return QStringLiteral("no part %1 in the catalogue").arg(part);
}

QString PositionsJson(const analysis::Explanation& explanation) {
    QStringList entries;
    for (const analysis::PositionEntry& e : explanation.positions)
        entries << EntryJson(e);
    return u'[' + entries.join(u',') + u']';
}

QString ExplanationJson(const analysis::Explanation& x) {
    JsonObject separator;
    separator.AddText(QStringLiteral("expected"), x.separator.expected);
    separator.Add(QStringLiteral("entered"),
                  x.separator.entered ? TextJson(*x.separator.entered) : QStringLiteral("null"));
    separator.Add(QStringLiteral("ok"), Bool(x.separator.Ok()));
    JsonObject object;
    object.AddText(QStringLiteral("part"), x.part);
    object.AddText(QStringLiteral("entered"), x.entered);
    object.Add(QStringLiteral("suffixLength"), QString::number(x.suffixLength));
    object.Add(QStringLiteral("separator"), separator.Text());
    object.Add(QStringLiteral("positions"), PositionsJson(x));
    object.AddText(QStringLiteral("extra"), x.extra);
    return object.Text();
}

QString ErrorJson(const QString& part, const std::optional<QString>& entered,
                  const QString& error) {
    JsonObject object;
    object.AddText(QStringLiteral("part"), part);
    if (entered)
        object.AddText(QStringLiteral("entered"), *entered);
    object.AddText(QStringLiteral("error"), error);
    return object.Text();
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
            // An unknown part is reported as detail and build report it.
            if (!CataloguePart(part)) {
                checkEngine();
                return failed(NoSuchPart(part));
            }
            analysis::ProductRecords records;
            const DecodeOutcome outcome = RunDecode(part, suffix, {}, &records);
            checkEngine();
            const analysis::Explanation explanation = analysis::Explain(records, outcome.entered);
            return BatchResult{OutcomeJson(outcome, lineNumber, &explanation), outcome.same, false};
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
