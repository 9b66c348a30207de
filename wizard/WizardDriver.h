#pragma once

#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

// Runs the real order wizard headless, as zelt-order does: the same PartWiz logic, its dialogs
// and message boxes answered from a script.
namespace wizard {

struct BuildAnswers {
    std::vector<long> choose;                 // SWRec to choose, in the order given
    std::map<long, long> typeIn;              // SWRec of a type-in record -> number typed
    std::map<long, QStringList> details;      // SWRec -> calibration texts (fewer keep initials)
};

struct WizardOutcome {
    bool composed = false;        // the closing step composed a result ("Copy" reached)
    QString part;
    QString separator;            // SeperatorGlob
    QString suffix;               // OrderSuffix
    QString orderCode;            // part, separator, suffix (part alone without suffix positions)
    double price = 0;             // P_Sell plus TotalPrice
    QString priceText;            // the price in currency format
    QStringList lines;            // result lines as Copy puts them (without CR LF)
    QStringList notes;            // the non-empty notes
};

// No such part or no wizard records: exit 4 on the command line.
struct UnknownPart {
    QString message;
};
// A --choose record that no page showed: exit 2.
struct UnknownChoice {
    long swRec;
};

WizardOutcome RunBuild(const QString& part, const BuildAnswers& answers);

struct DecodeOutcome {
    QString part;
    QString entered;       // EnteredSuffix (upper case)
    QString hardWayCode;
    WizardOutcome rebuilt;
    bool same = false;     // rebuilt suffix equals the entered one
    QStringList notes;
    std::optional<QString> message;  // the comparison message, when the codes differ
};
// Thrown when the suffix is longer than the product's suffix length (names both lengths), or the
// product does not use a suffix code.
struct BadSuffix {
    QString message;
};

DecodeOutcome RunDecode(const QString& part, const QString& suffix, const std::vector<long>& choose);

}  // namespace wizard
