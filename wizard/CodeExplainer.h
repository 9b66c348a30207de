#pragma once

#include "analysis/CodeExplanation.h"

#include <QString>

#include <set>

namespace wizard {

class PartWiz;

// The product's records as the wizard reads them, from a wizard whose records are open and whose
// pages were built for a code: SwitchCode of every record, the page each record is on, the
// functional grouping chosen, the rules' rows and columns, and which records the pages showed.
analysis::ProductRecords ReadProductRecords(PartWiz& wiz, const std::set<long>& shown);

// Deciphers a code headless (as RunDecode does) and explains it position by position. The code
// may be the suffix alone or the whole order code; characters past the product's suffix length
// are reported, not refused. Throws UnknownPart, BadSuffix and catalogue::EngineError as
// RunDecode does, and WizardFault when the replay met engine or data errors.
analysis::Explanation ExplainCode(const QString& part, const QString& code);

}  // namespace wizard
