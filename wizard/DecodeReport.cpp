#include "wizard/DecodeReport.h"

#include "analysis/CodeExplanation.h"
#include "catalogue/DBEngine.h"
#include "catalogue/EngineError.h"
#include "startup/modsqg.h"
#include "wizard/JsonWriter.h"

#include <QRegularExpression>
#include <QStringList>

#include <exception>

namespace wizard {

namespace {

QString OutcomeJson(const DecodeOutcome& outcome, std::optional<long> line,
                    const analysis::Explanation* explanation) {
    JsonObject object;
    if (line)
        object.Raw(QStringLiteral("line"), QString::number(*line));
    object.Text(QStringLiteral("part"), outcome.part);
    object.Text(QStringLiteral("entered"), outcome.entered);
    object.Text(QStringLiteral("hardWayCode"), outcome.hardWayCode);
    object.Text(QStringLiteral("rebuilt"), outcome.rebuilt.orderCode);
    object.Bool(QStringLiteral("same"), outcome.same);
    object.Texts(QStringLiteral("notes"), outcome.notes);
    object.Texts(QStringLiteral("lines"), outcome.rebuilt.lines);
    object.Raw(QStringLiteral("message"), outcome.message
                                              ? JsonString(MessageText(*outcome.message))
                                              : QStringLiteral("null"));
    if (explanation)
        object.Raw(QStringLiteral("positions"), PositionsJson(*explanation));
    return object.Json();
}

QString ChoiceJson(const analysis::Choice& c) {
    JsonObject object;
    object.Text(QStringLiteral("characters"), c.characters);
    object.Text(QStringLiteral("description"), c.description);
    object.Number(QStringLiteral("price"), c.price);
    object.Raw(QStringLiteral("record"), QString::number(c.record));
    return object.Json();
}

QString EntryJson(const analysis::PositionEntry& e) {
    using analysis::PositionStatus;
    JsonObject object;
    object.Raw(QStringLiteral("position"), QString::number(e.position));
    object.Raw(QStringLiteral("width"), QString::number(e.width));
    object.Text(QStringLiteral("entered"), e.entered);
    object.Text(QStringLiteral("heading"), e.heading);
    object.Text(QStringLiteral("status"), analysis::StatusName(e.status));
    if (e.option)
        object.Raw(QStringLiteral("option"), ChoiceJson(*e.option));
    switch (e.status) {
        case PositionStatus::Superseded: {
            QString replacement = QStringLiteral("null");
            if (e.replacementPosition) {
                const analysis::Choice c = e.replacement.value_or(analysis::Choice{});
                JsonObject r;
                r.Raw(QStringLiteral("position"), QString::number(*e.replacementPosition));
                r.Text(QStringLiteral("characters"), c.characters);
                r.Raw(QStringLiteral("option"),
                      c.record != 0 ? ChoiceJson(c) : QStringLiteral("null"));
                replacement = r.Json();
            }
            object.Raw(QStringLiteral("replacement"), replacement);
            break;
        }
        case PositionStatus::Excluded:
            object.Text(QStringLiteral("reason"), e.reason);
            if (e.refusedWith)
                object.Raw(QStringLiteral("refusedWith"), QString::number(*e.refusedWith));
            break;
        case PositionStatus::Filled:
            object.Text(QStringLiteral("expected"), e.expected);
            object.Text(QStringLiteral("rule"), e.rule);
            object.Bool(QStringLiteral("agrees"), e.agrees);
            break;
        case PositionStatus::Typed:
            object.Raw(QStringLiteral("number"),
                       e.number ? QString::number(*e.number) : QStringLiteral("null"));
            object.Raw(QStringLiteral("minimum"), QString::number(e.minimum));
            object.Raw(QStringLiteral("maximum"), QString::number(e.maximum));
            object.Bool(QStringLiteral("inBounds"), e.inBounds);
            break;
        default:
            break;
    }
    // Only where deciphering cannot choose the characters again: other entries keep their keys.
    if (!e.replay.isEmpty())
        object.Text(QStringLiteral("replay"), e.replay);
    if (e.status != PositionStatus::Ok) {
        QStringList choices;
        for (const analysis::Choice& c : e.choices)
            choices << ChoiceJson(c);
        object.Raw(QStringLiteral("choices"), JsonArray(choices));
    }
    return object.Json();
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
    object.Raw(QStringLiteral("line"), QString::number(line));
    if (!part.isEmpty())
        object.Text(QStringLiteral("part"), part);
    if (!suffix.isEmpty())
        object.Text(QStringLiteral("suffix"), suffix);
    object.Text(QStringLiteral("error"), error);
    return object.Json();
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
    return JsonArray(entries);
}

QString ExplanationJson(const analysis::Explanation& x) {
    JsonObject separator;
    separator.Text(QStringLiteral("expected"), x.separator.expected);
    separator.Raw(QStringLiteral("entered"),
                  x.separator.entered ? JsonString(*x.separator.entered) : QStringLiteral("null"));
    separator.Bool(QStringLiteral("ok"), x.separator.Ok());
    JsonObject object;
    object.Text(QStringLiteral("part"), x.part);
    object.Text(QStringLiteral("entered"), x.entered);
    object.Raw(QStringLiteral("suffixLength"), QString::number(x.suffixLength));
    object.Raw(QStringLiteral("separator"), separator.Json());
    object.Raw(QStringLiteral("positions"), PositionsJson(x));
    object.Text(QStringLiteral("extra"), x.extra);
    return object.Json();
}

QString ErrorJson(const QString& part, const std::optional<QString>& entered,
                  const QString& error) {
    JsonObject object;
    object.Text(QStringLiteral("part"), part);
    if (entered)
        object.Text(QStringLiteral("entered"), *entered);
    object.Text(QStringLiteral("error"), error);
    return object.Json();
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
            if (!outcome.rebuilt.faults.isEmpty()) {
                BatchResult result = failed(FaultMessage(outcome.rebuilt));
                result.catalogueError = true;
                return result;
            }
            const analysis::Explanation explanation = analysis::Explain(records, outcome.entered);
            return BatchResult{OutcomeJson(outcome, lineNumber, &explanation), outcome.same, false};
        } catch (const UnknownPart& e) {
            checkEngine();
            return failed(e.Message());
        } catch (const BadSuffix& e) {
            checkEngine();
            return failed(e.Message());
        } catch (const UnknownChoice& e) {
            checkEngine();
            return failed(e.Message());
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
