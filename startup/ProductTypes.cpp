/*
 * Holds the fixed table of product types and the lookups built on it. ProductTypes builds the
 * table once, on first call; FindProductType and IncludeCodes walk it in table order, and
 * ParseIncludeCodes checks each entry against IncludeCodes. TypeColourName gives each colour's
 * name as text.
 */
#include "startup/ProductTypes.h"

#include "startup/VbText.h"

namespace modsqg {

const std::vector<ProductType>& ProductTypes() {
    // A function-local static is built once, safely even across threads, so references and the
    // pointers FindProductType returns stay valid for the rest of the run.
    static const std::vector<ProductType> types = [] {
        const auto type = [](int code, const char* name, const char* include, bool ticked,
                             TypeColour colour) {
            return ProductType{code, QString::fromLatin1(name), QString::fromLatin1(include),
                               ticked, colour};
        };
        // Codes 25 and 99 have no include caption, so IncludeCodes leaves them out.
        return std::vector<ProductType>{
            type(1, "Premier", "Premier", true, TypeColour::Premier),
            type(2, "Standard", "Standard", true, TypeColour::None),
            type(3, "Niche", "Niche", false, TypeColour::Niche),
            type(4, "Traditional", "Traditional", false, TypeColour::Traditional),
            type(5, "Phase-out", "Phase Out", false, TypeColour::PhaseOut),
            type(20, "Preferred Accessory", "Preferred Accessory", false, TypeColour::Accessory),
            type(21, "Standard Accessory", "Standard Accessory", false, TypeColour::Accessory),
            type(22, "Phase Out Accessory", "Phase Out Accessory", false, TypeColour::PhaseOut),
            type(25, "Discontinued Accessory", "", false, TypeColour::PhaseOut),
            type(99, "Discontinued", "", false, TypeColour::None),
        };
    }();
    return types;
}

const ProductType* FindProductType(double code) {
    for (const ProductType& type : ProductTypes()) {
        // The double is compared exactly with the int code: 20.0 finds type 20, while 20.5 finds
        // nothing.
        if (type.code == code)
            return &type;
    }
    return nullptr;
}

std::optional<double> TypeCodeOf(const QString& text) {
    if (!vb::IsNumeric(text))
        return std::nullopt;
    return vb::Val(text);
}

QStringList IncludeCodes() {
    QStringList codes;
    for (const ProductType& type : ProductTypes()) {
        if (!type.include.isEmpty())
            codes << QString::number(type.code);
    }
    return codes;
}

std::optional<QStringList> ParseIncludeCodes(const QString& list, QString& unknown) {
    QStringList codes;
    // A blank list gives an empty list of codes, not nothing.
    if (list.trimmed().isEmpty())
        return codes;
    const QStringList known = IncludeCodes();
    // split keeps empty parts, so "1,,2" fails on its empty entry; a repeated code such as "1,1"
    // is accepted twice.
    for (const QString& entry : list.split(u',')) {
        const QString code = entry.trimmed();
        if (!known.contains(code)) {
            // The entry as written, before trimming, so "1, 7" sets unknown to " 7".
            unknown = entry;
            return std::nullopt;
        }
        codes << code;
    }
    return codes;
}

QString TypeColourName(TypeColour colour) {
    switch (colour) {
        case TypeColour::None:
            // None has no name and falls through to the empty result.
            break;
        case TypeColour::Premier:
            return QStringLiteral("premier");
        case TypeColour::Niche:
            return QStringLiteral("niche");
        case TypeColour::Traditional:
            return QStringLiteral("traditional");
        case TypeColour::PhaseOut:
            return QStringLiteral("phase-out");
        case TypeColour::Accessory:
            return QStringLiteral("accessory");
    }
    return QString();
}

}  // namespace modsqg
