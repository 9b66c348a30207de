#pragma once

#include "catalogue/DBEngine.h"

#include <QString>

#include <optional>
#include <vector>

// The catalogue check: reads a catalogue the way the order wizard and the finder read it and
// lists every fault they would otherwise meet in front of a customer (beeps, "?" and "x" in
// order codes, messages in the middle of an order, options that never show).
namespace checker {

struct Fault {
    QString part;                // the part number; empty for a fault of a title
    std::optional<long> record;  // the SWRec of the record at fault, when there is one
    QString where;               // "record 12", "CatFun group 20", or empty for the part itself
    QString check;               // a short stable name for tools ("suffix-width", "capacity" ...)
    QString message;             // what is wrong, in words
};

// The engine's own integrity check of the catalogue file at `path` (pages, indexes, records),
// read-only: one fault per problem it reports (check "integrity"), none for a sound file.
// Throws catalogue::EngineError when the check cannot run at all.
std::vector<Fault> CheckIntegrity(const QString& path);

// Whether the catalogue file keeps a checksum on each page (files built before it do not).
bool HasContentCheck(const QString& path);

// Checks every part that has wizard records, the option rows and the finder's titles.
// Throws catalogue::EngineError when a query cannot run at all.
std::vector<Fault> CheckCatalogue(catalogue::Database& db);

// Checks one part's wizard records (as the wizard loads them) and its superseded records.
std::vector<Fault> CheckPart(catalogue::Database& db, const QString& part);

// Checks a title as the finder decodes it ("&gt;" is the only entity it knows).
// Returns the problems in the order the finder meets them; none for a clean title.
std::vector<QString> TitleEntityFaults(const QString& title);

// One line per fault: "PART record N: message", "PART: message", "CatFun group 20: message".
QString FaultLine(const Fault& fault);

// The whole report as one JSON object, its members in the order of their names:
// {"count":N, "faults":[{check, message, part, record, where}...], "folder":...}.
QString FaultsJson(const QString& folder, const std::vector<Fault>& faults);

}  // namespace checker
