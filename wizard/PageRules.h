#pragma once

#include <QString>

#include <array>
#include <optional>

// The rules by which the order wizard turns a product's switch records (in load order) into
// pages and controls. The step engine builds its pages by them and the catalogue check predicts
// the pages by them, so that the two always agree.
namespace wizard {

// What a record becomes on its page, decided by its Typ.
enum class ControlKind {
    List,          // one or two characters: an entry of the page's list
    OptionButton,  // three or more ending in "-": a button of one of the page's option groups
    CheckBox,      // three or more ending in "+"
    TypeIn,        // three or more ending in "T": the page's type-in number
    None,          // any other Typ: loaded, never shown
    Closing,       // beginning with "Z": a directive record; the first one ends the pages
};

ControlKind KindOf(const QString& typ);

// A list entry, option button, check box or type-in: a record a user can choose.
bool IsChoice(ControlKind kind);

// Records stay on one page while the first character of Typ and the whole Grp stay the same.
bool SamePage(const QString& typ, const QString& grp, const QString& pageTyp,
              const QString& pageGrp);

// Functional groupings: on the first page, and while no grouping is chosen (0), every record
// shows. Later a record shows when its Menu is 0 or the chosen grouping; a Null Menu hides it.
bool EveryRecordShown(int page, int menuSel);
bool ShownInGrouping(double menu, int menuSel);

// What one page holds.
constexpr int kOptionGroups = 2;
constexpr int kButtonsPerGroup = 9;
constexpr int kCheckBoxes = 8;
// The type-in record rides on the caption of the seventh check box: a page with a type-in box
// holds at most six check boxes.
constexpr int kTypeInSlot = 6;

// The headings of a page's two option groups: the first heading met opens the first group, the
// next different one the second; a button under a third heading has no group.
class OptionGroupHeadings final {
public:
    // The group (0 or 1) a button with this heading joins; -1 when both groups have other
    // headings.
    int Join(const QString& heading);
    bool Open(int group) const { return heading_[static_cast<size_t>(group)].has_value(); }

private:
    std::array<std::optional<QString>, kOptionGroups> heading_;
};

}  // namespace wizard
