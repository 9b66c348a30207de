#pragma once

#include "catalogue/DBEngine.h"
#include "ui/Controls.h"

#include <QString>

#include <array>

namespace analysis {

// The decipher state the alternate-codes report reads and writes; the wizard owns it.
struct AlternateCodesState {
    QString part;                   // the part number (the wizard's Part caption)
    QString seperatorGlob;          // separator between part number and suffix
    QString hardWayCode;            // out: part, separator, suffix with replacements
    std::array<QString, 21> notes;  // out: note lines from index 0 (cleared by the caller)
    ui::Label* labInst = nullptr;   // status label (may be null)
};

// The query of the superseded switch records of one part, in the order the wizard's pages are
// laid out; the part number is its one parameter.
QString AlternateCodesSql();

// Finds every superseded option whose digits the entered suffix carries, writes the notes and
// HardWayCode. Errors are handled as the report does: "No alternate codes" when the part has no
// superseded records, the Retry/Skip dialog (dlgSelOpt) for any other error; a given-up report
// leaves HardWayCode as the part, separator and suffix as entered. Never throws.
void DetermineAlternateCodes(catalogue::Database& db, AlternateCodesState& state,
                             const QString& suffix);

// The characters a superseded record's value (or its replacement's) stands for: the value's
// digits behind "000", cut to the last `width` characters. Throws EngineError 5 for a negative
// width.
QString SupersededCode(double value, int width);

}  // namespace analysis
