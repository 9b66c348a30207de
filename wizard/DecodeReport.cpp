/*
 * Turns decode outcomes and position explanations into JSON text through one json::Writer, and
 * runs batch items. A batch line is checked for NUL bytes, decoded as UTF-8, split into part
 * number and suffix, checked, then deciphered by RunDecode and explained by analysis::Explain.
 * Every failure on the way becomes a one-object error text carrying the line number, so one bad
 * line yields an error object instead of a thrown exception. Engine failures are watched through
 * the database's failure count across the whole item, and one recorded during it replaces the
 * wizard's own message. The key order in every object is the order of the writer calls.
 */
#include "wizard/DecodeReport.h"

#include "analysis/CodeExplanation.h"
#include "catalogue/DBEngine.h"
#include "catalogue/EngineError.h"
#include "json/JsonWriter.h"
#include "startup/modsqg.h"

#include <QRegularExpression>
#include <QStringList>

#include <exception>

namespace wizard {

namespace {

// Declared ahead because WriteOutcome writes the positions array, but WritePositions and the entry
// writers are defined after it.
void WritePositions(json::Writer& out, const analysis::Explanation& explanation);

// The line number comes first only in batch mode and positions come last only when an explanation
// is given, so the plain decode object and a batch line's object share every other key in the same
// order.
void WriteOutcome(json::Writer& out, const DecodeOutcome& outcome, std::optional<long> line,
                  const analysis::Explanation* explanation) {
    out.BeginObject();
    if (line)
        out.Key(u"line").Integer(*line);
    out.Key(u"part").String(outcome.part);
    out.Key(u"entered").String(outcome.entered);
    out.Key(u"hardWayCode").String(outcome.hardWayCode);
    out.Key(u"rebuilt").String(outcome.rebuilt.orderCode);
    out.Key(u"same").Bool(outcome.same);
    out.Key(u"notes").Strings(outcome.notes);
    out.Key(u"lines").Strings(outcome.rebuilt.lines);
    // A missing comparison message is written as null rather than left out, so the key set does
    // not depend on the outcome.
    out.Key(u"message");
    if (outcome.message)
        out.String(MessageText(*outcome.message));
    else
        out.Null();
    if (explanation) {
        out.Key(u"positions");
        WritePositions(out, *explanation);
    }
    out.EndObject();
}

QString OutcomeJson(const DecodeOutcome& outcome, std::optional<long> line,
                    const analysis::Explanation* explanation) {
    json::Writer out;
    WriteOutcome(out, outcome, line, explanation);
    return out.Text();
}

// A choice always has the same four keys, whether it is an entry's option, a replacement's option
// or one of its choices.
void WriteChoice(json::Writer& out, const analysis::Choice& c) {
    out.BeginObject()
        .Key(u"characters")
        .String(c.characters)
        .Key(u"description")
        .String(c.description)
        .Key(u"price")
        .Number(c.price)
        .Key(u"record")
        .Integer(c.record)
        .EndObject();
}

// The common keys come first for every status; the switch then adds only the keys that status
// needs, so a reader must look at status before reading them.
void WriteEntry(json::Writer& out, const analysis::PositionEntry& e) {
    using analysis::PositionStatus;
    out.BeginObject();
    out.Key(u"position").Integer(e.position);
    out.Key(u"width").Integer(e.width);
    out.Key(u"entered").String(e.entered);
    out.Key(u"heading").String(e.heading);
    out.Key(u"status").String(analysis::StatusName(e.status));
    if (e.option) {
        out.Key(u"option");
        WriteChoice(out, *e.option);
    }
    switch (e.status) {
        // A superseded entry without a replacement position writes replacement null; with one, it
        // writes an object whose option is a full choice only when the replacement's record is
        // nonzero, so a replacement known only by its characters still shows them.
        case PositionStatus::Superseded:
            out.Key(u"replacement");
            if (e.replacementPosition) {
                const analysis::Choice c = e.replacement.value_or(analysis::Choice{});
                out.BeginObject();
                out.Key(u"position").Integer(*e.replacementPosition);
                out.Key(u"characters").String(c.characters);
                out.Key(u"option");
                if (c.record != 0)
                    WriteChoice(out, c);
                else
                    out.Null();
                out.EndObject();
            } else {
                out.Null();
            }
            break;
        // refusedWith is left out, not written as null, when the entry names no refusing record.
        case PositionStatus::Excluded:
            out.Key(u"reason").String(e.reason);
            if (e.refusedWith)
                out.Key(u"refusedWith").Integer(*e.refusedWith);
            break;
        case PositionStatus::Filled:
            out.Key(u"expected").String(e.expected);
            out.Key(u"rule").String(e.rule);
            out.Key(u"agrees").Bool(e.agrees);
            break;
        case PositionStatus::Typed:
            // A typed entry with no number writes null for it but still writes its bounds and
            // inBounds.
            out.Key(u"number");
            if (e.number)
                out.Integer(*e.number);
            else
                out.Null();
            out.Key(u"minimum").Integer(e.minimum);
            out.Key(u"maximum").Integer(e.maximum);
            out.Key(u"inBounds").Bool(e.inBounds);
            break;
        default:
            break;
    }
    // Only where deciphering cannot choose the characters again: other entries keep their keys.
    if (!e.replay.isEmpty())
        out.Key(u"replay").String(e.replay);
    // Ok entries carry no choices array at all; every other status writes one, which may be empty.
    if (e.status != PositionStatus::Ok) {
        out.Key(u"choices").BeginArray();
        for (const analysis::Choice& c : e.choices)
            WriteChoice(out, c);
        out.EndArray();
    }
    out.EndObject();
}

void WritePositions(json::Writer& out, const analysis::Explanation& explanation) {
    out.BeginArray();
    for (const analysis::PositionEntry& e : explanation.positions)
        WriteEntry(out, e);
    out.EndArray();
}

BatchResult DecodeLine(long lineNumber, const QString& line) {
    static const QRegularExpression fieldBreak(QStringLiteral("[ \\t]+"));
    const QStringList fields = line.trimmed().split(fieldBreak, Qt::SkipEmptyParts);
    const QString part = fields.value(0);
    // The suffix is joined from every field after the first so an error object can show what the
    // line held: "ABC  12\t3" splits into three fields, is refused, and shows suffix "12 3". A
    // blank line has no fields, so part and suffix are empty and BatchErrorJson leaves both keys
    // out.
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
    // Example: "   " trims to nothing and is refused as empty; "A\tB" passes that test, but the
    // tab (0x09) is below 0x20 and is refused as a control character.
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
    // Only an all-blank part is refused here; whether the part exists is left to CataloguePart.
    if (part.trimmed().isEmpty())
        return QStringLiteral("the part number is empty");
    return std::nullopt;
}

QString MessageText(const QString& message) {
    QString text = message;
    // Only CR LF pairs change; a lone CR stays in the text.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

QString BatchErrorJson(long line, const QString& part, const QString& suffix,
                       const QString& error) {
    json::Writer out;
    out.BeginObject().Key(u"line").Integer(line);
    // Part and suffix are left out when empty rather than written as empty strings, so a line that
    // could not be split shows only line and error.
    if (!part.isEmpty())
        out.Key(u"part").String(part);
    if (!suffix.isEmpty())
        out.Key(u"suffix").String(suffix);
    out.Key(u"error").String(error).EndObject();
    return out.Text();
}

QString DecodeJson(const DecodeOutcome& outcome, std::optional<long> line,
                   const analysis::Explanation* explanation) {
    return OutcomeJson(outcome, line, explanation);
}

std::optional<QString> CataloguePart(const QString& part) {
    // With no catalogue open this answers none, the same as for a part the catalogue lacks.
    if (part.trimmed().isEmpty() || !modsqg::CatalogueDatabase)
        return std::nullopt;
    // Part numbers compare without regard to case, as every catalogue query compares them.
    const auto rs = modsqg::CatalogueDatabase->OpenRecordset(
        QStringLiteral("SELECT Item FROM ObParts WHERE Item = ?;"), catalogue::dbOpenSnapshot,
        {part});
    if (rs->EOF_())
        return std::nullopt;
    // The spelling comes from the catalogue row, so an entry that differs only in case comes back
    // as the catalogue writes it.
    return rs->Fields(QStringLiteral("Item")).ToText();
}

QString NoSuchPart(const QString& part) {
    return QStringLiteral("no part %1 in the catalogue").arg(part);
}

// PositionsJson and ExplanationJson each build their text in a fresh writer; WriteExplanation
// writes into one already open elsewhere.
QString PositionsJson(const analysis::Explanation& explanation) {
    json::Writer out;
    WritePositions(out, explanation);
    return out.Text();
}

QString ExplanationJson(const analysis::Explanation& explanation) {
    json::Writer out;
    WriteExplanation(out, explanation);
    return out.Text();
}

void WriteExplanation(json::Writer& out, const analysis::Explanation& x) {
    out.BeginObject();
    out.Key(u"part").String(x.part);
    out.Key(u"entered").String(x.entered);
    out.Key(u"suffixLength").Integer(x.suffixLength);
    // The separator is an object of expected, entered (null when none was entered) and ok; the
    // characters past the suffix follow the positions under extra.
    out.Key(u"separator").BeginObject().Key(u"expected").String(x.separator.expected);
    out.Key(u"entered");
    if (x.separator.entered)
        out.String(*x.separator.entered);
    else
        out.Null();
    out.Key(u"ok").Bool(x.separator.Ok()).EndObject();
    out.Key(u"positions");
    WritePositions(out, x);
    out.Key(u"extra").String(x.extra);
    out.EndObject();
}

QString ErrorJson(const QString& part, const std::optional<QString>& entered,
                  const QString& error) {
    json::Writer out;
    out.BeginObject().Key(u"part").String(part);
    if (entered)
        out.Key(u"entered").String(*entered);
    out.Key(u"error").String(error).EndObject();
    return out.Text();
}

// Every path returns identical false except a deciphered item, which copies outcome.same;
// catalogueError is set only for rebuild faults and engine errors.
BatchResult DecodeBatchItem(long lineNumber, const QString& part, const QString& suffix) {
    auto failed = [&](const QString& error) {
        return BatchResult{BatchErrorJson(lineNumber, part, suffix, error), false, false};
    };
    // The suffix is checked before any catalogue query, so a bad suffix never reaches the
    // database.
    if (const auto problem = SuffixProblem(suffix))
        return failed(*problem);
    // A query the engine could not run (a damaged catalogue) makes the item a catalogue error,
    // even where the wizard went on after its message box.
    const auto& database = modsqg::CatalogueDatabase;
    // The count is taken before any query of this item, so only failures during this item make it
    // a catalogue error.
    const int failuresBefore = database ? database->FailureCount() : 0;
    auto checkEngine = [&] {
        // Both a changed count and a recorded failure are needed before throwing; checkEngine is
        // also called inside the inner handlers.
        if (database && database->FailureCount() != failuresBefore && database->LastFailure())
            throw *database->LastFailure();
    };
    // The nesting lets a failure thrown by checkEngine from inside an inner handler reach the
    // outer handlers instead of escaping the function.
    try {
        try {
            // An unknown part is reported as detail and build report it.
            if (!CataloguePart(part)) {
                checkEngine();
                return failed(NoSuchPart(part));
            }
            analysis::ProductRecords records;
            // RunDecode fills records with what the wizard read, and the explanation below is
            // built from them.
            const DecodeOutcome outcome = RunDecode(part, suffix, {}, &records);
            checkEngine();
            // Faults met while rebuilding make the item both an error and a catalogue error, and
            // no explanation is written.
            if (!outcome.rebuilt.faults.isEmpty()) {
                BatchResult result = failed(FaultMessage(outcome.rebuilt));
                result.catalogueError = true;
                return result;
            }
            // Explained against the code as entered, not the rebuilt one.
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
        // Written as "error N: description" and flagged as a catalogue error, unlike the other
        // failures.
        BatchResult result =
            failed(QStringLiteral("error %1: %2").arg(e.Number()).arg(e.Description()));
        result.catalogueError = true;
        return result;
    } catch (const std::exception& e) {
        // Any other standard exception becomes a plain error, its what() text decoded from the
        // local 8-bit encoding.
        return failed(QString::fromLocal8Bit(e.what()));
    }
}

BatchResult DecodeBatchLine(long lineNumber, const QByteArray& bytes) {
    // A NUL byte is refused before UTF-8 decoding, and the error object then holds neither part
    // nor suffix.
    if (bytes.contains('\0')) {
        return BatchResult{
            BatchErrorJson(lineNumber, {}, {}, QStringLiteral("the line holds a NUL character")),
            false, false};
    }
    return DecodeLine(lineNumber, QString::fromUtf8(bytes));
}

}  // namespace wizard
