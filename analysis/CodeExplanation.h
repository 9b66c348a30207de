#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

// What each position of an entered order code suffix means, read from the product's records as
// the order wizard reads them. The wizard side (wizard/WizardDriver) fills ProductRecords with the
// wizard's own routines (SwitchCode, the page grouping of the step engine, ParseGroupRowCol, the
// records the pages showed); this part only compares the entered characters with them.
namespace analysis {

// One switch record of the product, in the wizard's record order.
struct SwitchRecord {
    int32_t swRec = 0;
    QString swCode;
    QString typ;
    QString heading;  // as the page shows it: the list caption, the frame or check box heading
    QString description;
    double price = 0;            // AddPrice, 0 when none
    int position = 0;            // Switch: the first suffix position written
    int width = 0;               // SwitchDigits
    double value = 0;            // SWValue
    QString characters;          // what SwitchCode writes
    std::optional<double> menu;  // Menu (functional grouping); none when null
    int page = -1;               // the wizard page the record is on; -1 for directives
    bool shown = false;          // a page of the deciphered code showed it
    std::optional<std::pair<int, int>> rowCol;  // row and column of a fill or refusal rule
    int minimum = 0, maximum = 0;               // bounds of a type-in record

    bool IsOption() const { return !typ.startsWith(u'Z'); }
    bool IsTypeIn() const { return IsOption() && typ.size() >= 3 && typ.endsWith(u'T'); }
};

// A superseded record (never offered): its old characters and its replacement.
struct SupersededRecord {
    int position = 0;
    int width = 0;
    QString characters;
    int newPosition = 0;  // 0: no direct replacement
    int newWidth = 0;
    QString newCharacters;
    QString heading;
    QString description;
};

struct ProductRecords {
    QString part;  // as the catalogue spells it
    QString separator;
    int suffixLength = 0;
    double menuSel = 0;  // the functional grouping the code chose on the first page; 0 none
    std::vector<SwitchRecord> records;
    std::vector<SupersededRecord> superseded;
    // How the fill rules read a position back as a number (the wizard's reading).
    std::function<std::optional<int>(const QString&)> valueOf;
};

enum class PositionStatus { Ok, Superseded, Invalid, Excluded, Missing, Filled, Typed };
QString StatusName(PositionStatus status);

struct Choice {
    QString characters;
    QString description;
    double price = 0;
    int32_t record = 0;  // SWRec; 0 for a rule's characters
};

struct PositionEntry {
    int position = 0;  // 1-based first suffix position
    int width = 0;
    QString entered;  // the entered characters there ("" when the code ends before)
    QString heading;
    PositionStatus status = PositionStatus::Invalid;
    std::optional<Choice> option;  // the option the characters select
    std::vector<Choice> choices;   // what may stand there (status other than Ok)
    // Superseded: where the replacement goes and what it selects; none without a direct one.
    std::optional<int> replacementPosition;
    std::optional<Choice> replacement;
    // Excluded: "rule" (with the position of the other option) or "grouping".
    QString reason;
    std::optional<int> refusedWith;
    // Filled: what the product's rules write there, and whether the entered characters agree.
    QString expected;
    QString rule;
    bool agrees = false;
    // Why deciphering cannot choose these characters again as they were chosen (a position a
    // "Double" record writes; two options of the page writing the same characters); empty when
    // it can.
    QString replay;
    // Typed: the number read, the bounds, and whether the number is within them.
    std::optional<int> number;
    int minimum = 0, maximum = 0;
    bool inBounds = false;

    // ok, filled and agreeing (and replayable), or typed within the bounds.
    bool Good() const;
    // What the position means or may be, in a sentence.
    QString Meaning() const;
};

struct SeparatorCheck {
    QString expected;                // the product's separator
    std::optional<QString> entered;  // what stood between part and suffix, when the code was whole
    bool Ok() const { return !entered || *entered == expected; }
};

struct Explanation {
    QString part;
    QString entered;  // the suffix as read (upper case)
    int suffixLength = 0;
    SeparatorCheck separator;
    std::vector<PositionEntry> positions;
    QString extra;  // characters past the product's suffix length

    bool Good() const;
};

// A code typed whole ("WTT-420-23110") or as a suffix alone ("23110"): the suffix, and the
// characters that stood between the part number and the suffix when the part number was typed.
struct EnteredCode {
    QString suffix;
    std::optional<QString> separator;
};
EnteredCode SplitEnteredCode(const QString& part, const QString& text);

// Explains the suffix against the product's records.
Explanation Explain(const ProductRecords& product, const QString& suffix,
                    const std::optional<QString>& separatorEntered = std::nullopt);

// The entries as aligned text lines: a header, one line per position, then the extra
// characters and the separator when they are wrong.
QStringList ExplanationLines(const Explanation& explanation);

}  // namespace analysis
