#pragma once

// Shared by the finder window's source files only: the separators and widths of its list rows
// and the output pane's line break.

#include "finder/qsg.h"

#include <QString>

namespace finder::detail {

inline const QString kTab = QStringLiteral("\t");
// The product rows hold the description padded or cut to this many characters.
inline constexpr int kDescriptionWidth = 60;
inline const QString kCrLf = QStringLiteral("\r\n");

// A product list's row (ProductLine) read back: field n between tabs, trailing blanks removed.
ProductRow ProductRowOf(const QString& line);
// A guide list's row read back: the title before the tab, the key after it.
GuideRow GuideRowOf(const QString& line);

}  // namespace finder::detail
