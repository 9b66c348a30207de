#pragma once

#include <cstddef>
#include <cstdint>

// What each fuzz target runs for one input. The same functions replay the committed corpus and
// the inputs of past crashes in the ordinary test build (tests/robust/tst_fuzzregressions).
namespace fuzz {

// Text routines: GetDelimitedPart, GetFieldAfter, GetWordAfter, ConvertHTMLtoText, PadText, Val,
// IsNumeric, number to text, CInt/CLng, FormatCurrency, Trim, Left/Right/Mid, FieldToText.
void RunText(const uint8_t* data, size_t size);

// Find criteria parsed and matched against a row; the old dialect translated; Like matching.
void RunCriteria(const uint8_t* data, size_t size);

// One product's wizard records, option rows and answers, written as lines (see FuzzWizard.cpp),
// put into a fresh catalogue file, run headless to the closing step and deciphered back; the
// catalogue check runs over the same records.
void RunWizard(const uint8_t* data, size_t size);

}  // namespace fuzz
