#pragma once

#include "catalogue/EngineError.h"
#include "json/JsonWriter.h"
#include "wizard/WizardSession.h"

#include <QString>
#include <QStringList>

namespace analysis {
struct ProductRecords;
}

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
    QString separator;       // SeperatorGlob
    QString suffix;          // OrderSuffix
    QString orderCode;       // part, separator, suffix (part alone without suffix positions)
    double price = 0;        // P_Sell plus TotalPrice
    QString priceText;       // the price in currency format
    QStringList lines;       // result lines as Copy puts them (without CR LF)
    QStringList notes;       // the non-empty notes
    QString status;          // the wizard's status line when the run ended
    bool dataError = false;  // the status line says a fault of the wizard records
    // Calibration fields no --detail text answered, each "SWREC: label \"initial text\"".
    QStringList keptDetails;
    // The suffix positions composed as "?" (an unsettled double) and as "x" (unfilled).
    std::vector<int> unsettled;
    std::vector<int> unfilled;
    // Engine and data errors the run went past (PartWiz::RunFaults). With any of them nothing
    // counts as composed: the code could be missing a page or an option.
    QStringList faults;
    // Typed numbers the page brought within its bounds.
    struct Clamped {
        long record = 0;
        long typed = 0;
        long used = 0;
        long minimum = 0;
        long maximum = 0;
    };
    std::vector<Clamped> clamped;
};

// The outcome as one JSON object: part, separator, suffix, orderCode, price, priceText, lines
// and notes, in that order; then "unfilled" (the positions left "x") and "clamped" (each
// {"record", "typed", "used"}) only when there are such.
QString ToJson(const WizardOutcome& outcome);
// The same object written where the writer stands (inside an answer of the server).
void WriteJson(json::Writer& out, const WizardOutcome& outcome);

// What a run that met engine or data errors reports instead of a code: one sentence naming the
// part and every fault.
QString FaultMessage(const WizardOutcome& outcome);
// Its JSON object: part, entered (when given), error, faults, and unfilled when there are such.
QString FaultJson(const WizardOutcome& outcome, const std::optional<QString>& entered);
// What the command line and the window say of a clamped number.
QString ClampedText(const WizardOutcome::Clamped& clamped);

// A run that met engine or data errors (FaultMessage says them): thrown by ExplainCode, and by
// the server for a run that composed past them.
struct WizardFault : catalogue::DataFault {
    using catalogue::DataFault::DataFault;
};

// No such part or no wizard records: exit 4 on the command line, 404 from the server.
struct UnknownPart : errors::Error {
    explicit UnknownPart(const QString& message)
        : errors::Error(message, errors::kExitUnknownPart, errors::kHttpNotFound) {}
};
// A --choose record that no page showed: exit 2 (a usage error), 400.
struct UnknownChoice : errors::Error {
    explicit UnknownChoice(long swRec)
        : errors::Error(QStringLiteral("no page showed record %1").arg(swRec), errors::kExitUsage,
                        errors::kHttpBadRequest),
          swRec(swRec) {}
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
// product does not use a suffix code: the code is refused, exit 1 and 400.
struct BadSuffix : errors::Error {
    explicit BadSuffix(const QString& message)
        : errors::Error(message, errors::kExitRefused, errors::kHttpBadRequest) {}
};

// Deciphers a suffix as the decipher button does, the code dialog answered with `suffix`.
// `choose` answers the pages where the replay stops for the user: the functional grouping page
// (then "Continue") and a page left on "Finish" (then forward once). The message is what the
// comparison box showed (none when the codes are equal); it is the run's result, so it is not
// passed on to the services' message printing. With `records`, the product's records are read
// for an explanation of the code (CodeExplainer.h); with `cutToLength` a suffix longer than the
// product's is deciphered as far as the product's length.
// Throws UnknownPart, BadSuffix, UnknownChoice and catalogue::EngineError as RunBuild does.
// `savedResult` (a quote line's option lines) gives the calibration dialogs the details typed when
// the code was composed, instead of the catalogue's defaults.
DecodeOutcome RunDecode(const QString& part, const QString& suffix, const std::vector<long>& choose,
                        analysis::ProductRecords* records = nullptr, bool cutToLength = false,
                        const QStringList* savedResult = nullptr);

// --- Page by page, for a client that shows the pages itself (the web page) ---

// The answers of one page: the records chosen (a list entry, an option of each group, every
// ticked check box: a check box shown and not named is cleared), the number typed on a type-in
// page, and calibration texts by record for the questions the next press asks.
struct PageAnswer {
    std::vector<long> choose;
    std::optional<long> typeIn;
    std::map<long, QStringList> details;
};

// A message box the wizard showed: its title (empty for the program's own) and text.
struct WizardMessage {
    QString title;
    QString text;
};

// A calibration question the last press asked and no answer carried texts for.
struct CalibrationQuestion {
    long record = 0;
    QString title;
    QString prompt;
    QStringList labels;
    QStringList texts;  // the initial texts
};

struct PagesOutcome {
    enum class State { Page, Result, Question, Closed };
    State state = State::Page;
    WizardPage page;       // Page and Question: the page on show
    WizardOutcome result;  // Result: composed; Closed: the status that ended the wizard
    std::optional<CalibrationQuestion> question;
    bool refused = false;  // the last press was refused (the page is back on "Finish")
    std::vector<WizardMessage> messages;  // message boxes of the last press (or of the load)
};

// An answer the wizard cannot take: it names a record its page does not show, types on a page
// without a type-in box, or comes after the wizard composed. A client's mistake: 400.
struct BadAnswer : errors::Error {
    BadAnswer(int page, const QString& message)
        : errors::Error(message, errors::kExitUsage, errors::kHttpBadRequest), page(page) {}
    int page;  // 0 for the first answer
};

// Loads the wizard, replays the answers page by page (each pressing the forward button) and
// describes where it stands. Throws UnknownPart, BadAnswer and catalogue::EngineError.
PagesOutcome RunPages(const QString& part, const std::vector<PageAnswer>& answers);

}  // namespace wizard
