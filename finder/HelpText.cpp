/*
 * Maps a help key to the text shown for it, from one fixed table searched in order. Most texts are
 * fixed English. The entries for the program's own controls pass through
 * QCoreApplication::translate under the context "finder::HelpText". Two shared texts each back two
 * keys, one of those keys with a leading sentence added. An unknown key yields a null string.
 */
#include "finder/qsg.h"

#include <QCoreApplication>

#include <array>
#include <utility>

namespace finder {

namespace {

// Shared by "qsgf" as it stands and by "qsgb" after a leading sentence, so changing it changes
// both entries.
const QString kQsgText = QStringLiteral(
    "The QSG can find products by selecting Input, then Function, then Output and finally a "
    "product.  The ordering wizard button will be available after a product is selected.");
// Shared the same way, by "tsbf" as it stands and by "tsb" after a leading sentence.
const QString kTextSearchText = QStringLiteral(
    "Enter any part of a description or part number to get a list of products  The ordering "
    "wizard button will be available after a product is selected.");

}  // namespace

// kTexts is a function-local static, built once on the first call, so each translate call runs
// only then. A translator installed after that first call does not change these texts while the
// program runs. The array's size of 30 must be raised whenever an entry is added, or the
// initializer no longer compiles.
QString HelpText(const QString& key) {
    // Keys are matched exactly, in this order. The help of the program's own controls is in
    // the user's language where a translation is installed; the old help texts stay as they
    // always were.
    static const std::array<std::pair<QString, QString>, 30> kTexts = {{
        {QStringLiteral("input"), QStringLiteral("Select a product input.")},
        {QStringLiteral("function"), QStringLiteral("Select a product function")},
        {QStringLiteral("output"), QStringLiteral("Select a product output")},
        {QStringLiteral("qsgb"),
         QStringLiteral("Select to use the quick selection guide. ") + kQsgText},
        {QStringLiteral("tsb"),
         QStringLiteral("Select to use the text search function. ") + kTextSearchText},
        {QStringLiteral("qsgf"), kQsgText},
        {QStringLiteral("tsbf"), kTextSearchText},
        {QStringLiteral("owb"),
         QCoreApplication::translate(
             "finder::HelpText",
             "The ordering wizard will build the full ZELT order code and prompt for any "
             "calibration details required.  The result, with its list price, is added to the "
             "output window and can be added to the quote.  Please enquire with your "
             "distributor for discounted prices if ordering qualifying quantities.")},
        {QStringLiteral("prodlist"),
         QStringLiteral("Select a product to enable the ordering wizard button.")},
        {QStringLiteral("helper"),
         QStringLiteral("Hover the mouse over the screen and the help appears here.")},
        {QStringLiteral("close"), QStringLiteral("Good by !")},
        {QStringLiteral("wizres"),
         QCoreApplication::translate(
             "finder::HelpText",
             "Output from the ordering wizard is added to the end of this text.  You "
             "may type, copy and paste in this window.  The text is not kept when "
             "the program closes: Save As keeps it in a file, Print prints it and "
             "Clear empties it (Ctrl+Z brings it back).")},
        {QStringLiteral("clear"),
         QCoreApplication::translate(
             "finder::HelpText",
             "Empties the output window.  Ctrl+Z brings the text back until new "
             "output arrives.")},
        {QStringLiteral("saveas"),
         QCoreApplication::translate("finder::HelpText",
                                     "Saves the text of the output window as a plain text file.")},
        {QStringLiteral("preview"),
         QCoreApplication::translate(
             "finder::HelpText",
             "Shows the text of the output window as it will print, page by page.")},
        {QStringLiteral("print"),
         QCoreApplication::translate("finder::HelpText", "Prints the text of the output window.")},
        {QStringLiteral("addquote"),
         QCoreApplication::translate(
             "finder::HelpText",
             "Adds the part just priced to the quote.  The button names the part and "
             "is available while that part is the one chosen.")},
        {QStringLiteral("quote"),
         QCoreApplication::translate(
             "finder::HelpText",
             "Shows the quote: its lines, prices and total, to save, print, or "
             "write as PDF and CSV.")},
        {QStringLiteral("filter"),
         QCoreApplication::translate(
             "finder::HelpText",
             "Type any part of a description or part number; the list below shows "
             "the products that match as you type.")},
        {QStringLiteral("1click"),
         QStringLiteral("Each click or change in selection on the list boxes will cause the "
                        "program to continue to the next step.  Only use this option if using a "
                        "mouse.")},
        {QStringLiteral("2click"),
         QStringLiteral("After making a selection on the list boxes a double click or selection "
                        "of a command  button is required to continue to the next step.")},
        {QStringLiteral("1"),
         QStringLiteral("Premier products represent the best value for the selected function and "
                        "have faster delivery times, typically 4 days.")},
        {QStringLiteral("2"),
         QStringLiteral("Standard products usually have all the features of the premier products "
                        "and may have a higher price or delivery time, typically 5 days.")},
        {QStringLiteral("3"),
         QStringLiteral("Niche products are usually designed to perform less common functions "
                        "and may contain made to order assemblies. Niche products have longer "
                        "delivery times, typically 10 days. ")},
        {QStringLiteral("4"),
         QStringLiteral("Traditional products usually contain the same functionally as standard "
                        "and premier products but have a different connection, part number or "
                        "specifications. Traditional products are still available as a service "
                        "to our customers that have them specified in their plants.  Delivery "
                        "is typically 12 days.")},
        {QStringLiteral("5"),
         QStringLiteral("Phase-out products are in the process of being discontinued but are "
                        "still available. Phase-out products will remain available for a limited "
                        "period and usually have higher price and lead time.  Delivery is "
                        "typically 12 days.")},
        {QStringLiteral("20"),
         QStringLiteral("Accessory items are not manufactured by ZELT. Accessory items only have "
                        "1 year warranty and may not be returned for credit. Accessory have a "
                        "different discount structure to ZELT manufactured  items by ZELT.  "
                        "Delivery is typically 12 days.")},
        {QStringLiteral("21"),
         QStringLiteral("Accessory items may not be manufactured by ZELT and only have 1 year "
                        "warranty. Accessory have a different discount structure to ZELT "
                        "manufactured  items by ZELT.  Delivery is typically 12 days.")},
        {QStringLiteral("22"),
         QStringLiteral("Phase Out Accessory are not recommended for new designs. Accessory "
                        "items may not be manufactured by ZELT and only have 1 year warranty. "
                        "Accessory have a different discount structure to ZELT manufactured  "
                        "items by ZELT.  Delivery is typically 12 days.")},
        {QStringLiteral("25"),
         QStringLiteral("Discontinued Accessory are not generally no longer available and "
                        "alternate products are usually listed.")},
    }};
    // A linear search over the 30 entries. The first key equal to `key` wins, so a duplicated key
    // would hide its later entry.
    for (const auto& [k, text] : kTexts) {
        // The comparison is exact and case-sensitive: "Input" does not find "input". The numeric
        // keys are matched as text, so "01" does not find "1".
        if (k == key)
            return text;
    }
    // Unknown keys, the empty key included, give a null QString, which isEmpty() reports as empty.
    return QString();
}

}  // namespace finder
