#pragma once

#include "catalogue/Variant.h"

#include <QString>

#include <optional>

// Whether a catalogue price (P_Sell) is an amount of money, by the one rule every program
// follows: the finder's order button, the quote and the catalogue check. Currency holds
// -922,337,203,685,477.5808 to 922,337,203,685,477.5807 in ten-thousandths; a price that is
// missing, is no number, or lies past that range is a fault of the part, never shown as money.
namespace modsqg {

// Why `price` is no amount of money for `part` ("the catalogue gives WPS-24 no price"), or
// nothing for a sound price.
std::optional<QString> PriceFault(const QString& part, const catalogue::Variant& price);

}  // namespace modsqg
