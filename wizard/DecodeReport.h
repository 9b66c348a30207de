#pragma once

#include "json/JsonWriter.h"
#include "wizard/WizardDriver.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace analysis {
struct Explanation;
}

// The decipherer's answers as text for tools: the JSON object of `zelt-order decode --json`
// and the objects of its batch mode. Every front end (command line, HTTP server) writes them
// through here, so their bytes cannot drift apart.
namespace wizard {

// What is wrong with an entered suffix before the wizard sees it, or nothing.
std::optional<QString> SuffixProblem(const QString& suffix);
// What is wrong with a part number before the catalogue is asked, or nothing.
std::optional<QString> PartProblem(const QString& part);

// The comparison message as the box shows it: its CR LF line breaks as newlines.
QString MessageText(const QString& message);

// The part number as the catalogue spells it, or none when the catalogue has no such part.
std::optional<QString> CataloguePart(const QString& part);
// The message for a part the catalogue does not have (the same for every command).
QString NoSuchPart(const QString& part);

// The decode object: part, entered, hardWayCode, rebuilt, same, notes, lines, message, then the
// explanation's positions when one is given; a batch line's object begins with its line number.
QString DecodeJson(const DecodeOutcome& outcome, std::optional<long> line = std::nullopt,
                   const analysis::Explanation* explanation = nullptr);

// An explanation (CodeExplainer.h): its entries as a JSON array, and the whole object: part,
// entered, suffixLength, separator, positions, extra.
QString PositionsJson(const analysis::Explanation& explanation);
QString ExplanationJson(const analysis::Explanation& explanation);
// The explanation's object written where the writer stands (inside an answer of the server).
void WriteExplanation(json::Writer& out, const analysis::Explanation& explanation);
// The object a --json answer prints when the code cannot be deciphered or explained: part,
// entered (when known) and error.
QString ErrorJson(const QString& part, const std::optional<QString>& entered, const QString& error);

// One line of a batch ("PART SUFFIX") deciphered, or the object saying why it could not be.
struct BatchResult {
    QString text;  // one JSON object
    bool identical = false;
    bool catalogueError = false;
};
BatchResult DecodeBatchLine(long lineNumber, const QByteArray& bytes);
// One batch item already split into its part number and suffix.
BatchResult DecodeBatchItem(long lineNumber, const QString& part, const QString& suffix);
// The object of a batch item that could not be deciphered: line, part and suffix when known,
// error.
QString BatchErrorJson(long line, const QString& part, const QString& suffix, const QString& error);

}  // namespace wizard
