#include "startup/CataloguePrice.h"

#include "catalogue/EngineError.h"
#include "startup/VbText.h"

#include <cmath>

namespace modsqg {

std::optional<QString> PriceFault(const QString& part, const catalogue::Variant& price) {
    using Kind = catalogue::Variant::Kind;
    const QString none = QStringLiteral("the catalogue gives %1 no price").arg(part);
    double amount = 0;
    switch (price.kind()) {
        case Kind::Currency:
            return std::nullopt;
        case Kind::Null:
        case Kind::Empty:
        case Kind::Date:
            return none;
        case Kind::Text: {
            const QString text = price.ToText();
            if (!vb::IsNumeric(text))
                return none;
            amount = vb::Val(text);
            break;
        }
        default:
            try {
                amount = price.ToDouble();
            } catch (const catalogue::EngineError&) {
                // A kind that cannot convert to a number throws EngineError, which counts as no
                // price.
                return none;
            }
            break;
    }
    if (std::isnan(amount))
        return none;
    if (!vb::WithinMoneyRange(amount)) {
        return QStringLiteral(
                   "the catalogue gives %1 a price past the range of money "
                   "(-$922,337,203,685,477.58 to $922,337,203,685,477.58)")
            .arg(part);
    }
    return std::nullopt;
}

}  // namespace modsqg
