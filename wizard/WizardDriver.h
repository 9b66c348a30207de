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
    std::vector<long> choose;             // SWRec to choose, in the order given
    std::map<long, long> typeIn;          // SWRec of a type-in record -> number typed
    std::map<long, QStringList> details;  // SWRec -> calibration texts (fewer keep initials)
};

struct WizardOutcome {
    bool composed = false;  // the closing step composed a result ("Copy" reached)
    QString part;
    QString separator;  // SeperatorGlob
    QString suffix;     // OrderSuffix
    QString orderCode;  // part, separator, suffix (part alone without suffix positions)
    double price = 0;   // P_Sell plus TotalPrice
    QString priceText;  // the price in currency format
    QStringList lines;  // result lines as Copy puts them (without CR LF)
    QStringList notes;  // the non-empty notes
    QString status;     // the wizard's status line when the run ended
};

// The outcome as one JSON object: part, separator, suffix, orderCode, price, priceText, lines
// and notes, in that order.
QString ToJson(const WizardOutcome& outcome);
// A text as a JSON string literal.
QString JsonString(const QString& text);

// No such part or no wizard records: exit 4 on the command line.
struct UnknownPart {
    QString message;
};
// A --choose record that no page showed: exit 2.
struct UnknownChoice {
    long swRec;
};

// Runs the wizard from page 0, pressing forward until the closing step composes. Throws
// UnknownPart, UnknownChoice (a --choose, --type-in or --detail record no page showed, when the
// run reached its closing step) and catalogue::EngineError when the records cannot be loaded.
WizardOutcome RunBuild(const QString& part, const BuildAnswers& answers);

struct DecodeOutcome {
    QString part;
    QString entered;  // EnteredSuffix (upper case)
    QString hardWayCode;
    WizardOutcome rebuilt;
    bool same = false;  // rebuilt suffix equals the entered one
    QStringList notes;
    std::optional<QString> message;  // the comparison message, when the codes differ
    bool finishedByHand = false;     // the replay stopped on "Finish" and `choose` finished it
};
// Thrown when the suffix is longer than the product's suffix length (names both lengths), or the
// product does not use a suffix code.
struct BadSuffix {
    QString message;
};

// Deciphers a suffix as the decipher button does, the code dialog answered with `suffix`.
// `choose` answers the pages where the replay stops for the user: the functional grouping page
// (then "Continue") and a page left on "Finish" (then forward once). The message is what the
// comparison box showed; none when the codes are equal or the run was finished by hand.
// Throws UnknownPart, BadSuffix, UnknownChoice and catalogue::EngineError as RunBuild does.
DecodeOutcome RunDecode(const QString& part, const QString& suffix,
                        const std::vector<long>& choose);

}  // namespace wizard
