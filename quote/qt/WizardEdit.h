#pragma once

#include "quote/Quote.h"

#include <optional>

namespace quote {

// Opens the order wizard on a wizard line's order code through the deciphering flow: the code
// dialog is answered with the line's suffix, the pages are replayed from the code, and the
// wizard is shown for changes. The composed result when the user closes it; nothing when the
// wizard was cancelled or did not compose. Uses the toolkit services (the wizard's own view).
std::optional<QuoteLine> EditThroughWizard(const QuoteLine& line);

}  // namespace quote
