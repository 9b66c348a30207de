#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The catalogue's product types: one table for the finder's include boxes, the names the status
// line and the lists give a type code, the colour a list marks it with, and the table the web
// page reads.
namespace modsqg {

// What a type's colour in the lists says of it; the views choose the colour itself.
enum class TypeColour { None, Premier, Niche, Traditional, PhaseOut, Accessory };

struct ProductType {
    int code = 0;
    QString name;         // as the status line and the lists name the type
    QString include;      // the include box's caption; empty when no box offers the type
    bool ticked = false;  // the include box is ticked when the finder opens
    TypeColour colour = TypeColour::None;
};

// Every product type: those the include boxes offer first, in the boxes' order.
const std::vector<ProductType>& ProductTypes();

// The type with this code; null for a code no type has.
const ProductType* FindProductType(double code);

// A type code written as text (a list row's type field) read as a number; none when the text
// is no number.
std::optional<double> TypeCodeOf(const QString& text);

// The codes of the types the include boxes offer, in their order, as the lists and the command
// line write them ("1", "20").
QStringList IncludeCodes();

// A comma-separated list of include codes ("1,2,20"; blanks around a code allowed) read as the
// codes it names; a blank list names none. Sets unknown to the first entry, as written, that
// names no include box and returns none.
std::optional<QStringList> ParseIncludeCodes(const QString& list, QString& unknown);

// The colour's name in the server's type table ("phase-out"); empty for none.
QString TypeColourName(TypeColour colour);

}  // namespace modsqg
