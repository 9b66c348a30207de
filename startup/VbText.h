#pragma once

#include "catalogue/Variant.h"

#include <QString>

#include <cstdint>

// The old platform's text and number conversions, which the program's texts depend on.
namespace vb {

// Number to text as the old platform wrote it: integral values without ".0", no leading zero
// before the point (0.5 is ".5"), up to 15 significant digits. Str adds a leading blank for a
// value that is not negative: Str(7) " 7", Str(-7) "-7", Str(0.5) " .5".
QString NumberText(double value);
QString Str(double value);

// Trim removes leading and trailing blanks (spaces only, as the old platform did).
QString Trim(const QString& text);
QString LTrim(const QString& text);
QString RTrim(const QString& text);

// Val: the leading number of a text (blanks skipped, "&H" not supported), 0 when none.
double Val(const QString& text);
// IsNumeric: the whole text, blanks round it allowed, reads as a number.
bool IsNumeric(const QString& text);
bool IsNumeric(const catalogue::Variant& value);

// Rounding to whole numbers as CInt/CLng did (halves to even). The checked forms throw
// EngineError 6 (overflow) outside the type's range.
int16_t CInt(double value);
int32_t CLng(double value);

// Money in the fixed "currency" format $#,##0.00 (negative -$1,234.50). An amount outside the
// currency's range (or not finite) throws EngineError 6 (overflow).
// Whether a number is an amount of money: finite and, rounded to ten-thousandths, within
// -922,337,203,685,477.5808 to 922,337,203,685,477.5807 (the quote's Money holds the same).
bool WithinMoneyRange(double amount);
QString FormatCurrency(double amount);
QString FormatCurrency(const catalogue::Variant& money);

// Left/Right/Mid with the old platform's forgiving bounds (1-based start for Mid).
QString Left(const QString& text, int n);
QString Right(const QString& text, int n);
QString Mid(const QString& text, int start, int length = -1);

}  // namespace vb
