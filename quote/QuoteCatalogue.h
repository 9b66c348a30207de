#pragma once

#include "quote/Quote.h"
#include "startup/modsqg.h"

#include <QString>

#include <optional>
#include <vector>

namespace wizard {
class PartWiz;
struct Composition;
struct WizardOutcome;
}  // namespace wizard

// Quote lines made from the open catalogue (modsqg::CatalogueDatabase): priced as the order
// button and the order wizard price them, and checked again later.
namespace quote {

// The catalogue issue a quote is priced on: the catalogue file's name and date.
using modsqg::CatalogueIssue;

// A part as the order button prices it: a part without wizard records, not discontinued. On
// failure `error` says why (unknown part, discontinued, a wizard product, unreadable).
std::optional<QuoteLine> PartLine(const QString& part, QString& error);

// The composed result of a wizard (its Copy or Close step); nothing before it has composed,
// nor after the run met engine or data errors (PartWiz::RunFaults).
std::optional<QuoteLine> LineFromWizard(const wizard::PartWiz& wiz);
// The same from the wizard's composed result (WizardSession::Result).
QuoteLine LineFromComposition(const wizard::Composition& result);
// The same from a headless run (zelt-order build and decode).
QuoteLine LineFromOutcome(const wizard::WizardOutcome& outcome);

// A quote from lines of "PART [SUFFIX] [QUANTITY]" (blank lines and # comments skipped): each
// code deciphered as decode does, each plain part priced as the order button prices it.
struct CodeProblem {
    long lineNumber = 0;
    QString text;  // the line as read
    QString message;
};
struct FromCodesResult {
    Quote quote;
    std::vector<CodeProblem> problems;  // lines that could not be read; the rest went on
    std::vector<long> lineNumbers;      // the input line of each quote line
    bool rewritten = false;             // some code had superseded options rewritten
};
FromCodesResult FromCodes(const QString& text);

// What re-checking one quote line against the catalogue found.
enum class FindingKind { PriceChanged, Gone, Superseded, Discontinued, PhasedOut, NotRebuilt };
struct Finding {
    FindingKind kind;
    QString text;  // for the user: what changed, old and new where there are two
};
struct LineCheck {
    size_t index = 0;  // the line's place in the quote
    std::vector<Finding> findings;
    QuoteLine updated;  // the line as accepting the findings makes it
};
struct RecheckResult {
    std::vector<LineCheck> lines;  // only the lines with findings
    QString catalogue;             // the catalogue checked against
    bool Any() const { return !lines.empty(); }
    // Every finding as one text per line ("Line 2, ZI-LP: ...").
    QStringList Texts() const;
};
// Re-prices every line against the catalogue; nothing in the quote changes.
RecheckResult Recheck(const Quote& quote);
// The quote with the re-check's updates (prices, rebuilt codes) accepted. Throws MoneyOverflow
// when the new total is past the currency range.
Quote Accept(const Quote& quote, const RecheckResult& result);

}  // namespace quote
