/*
 * Decides from a switch record's Typ, Grp and Menu what control it becomes and whether it shows,
 * and assigns option-button headings to a page's two groups.
 */
#include "wizard/PageRules.h"

namespace wizard {

// The order of tests matters: Z comes before length, so "ZT" is Closing, and any Typ of two
// characters or fewer, the empty one included, is a List entry.
ControlKind KindOf(const QString& typ) {
    if (typ.startsWith(u'Z'))
        return ControlKind::Closing;
    if (typ.size() <= 2)
        return ControlKind::List;
    if (typ.endsWith(u'-'))
        return ControlKind::OptionButton;
    if (typ.endsWith(u'+'))
        return ControlKind::CheckBox;
    if (typ.endsWith(u'T'))
        return ControlKind::TypeIn;
    return ControlKind::None;
}

bool IsChoice(ControlKind kind) {
    return kind == ControlKind::List || kind == ControlKind::OptionButton ||
           kind == ControlKind::CheckBox || kind == ControlKind::TypeIn;
}

bool SamePage(const QString& typ, const QString& grp, const QString& pageTyp,
              const QString& pageGrp) {
    return QStringView(typ).left(1) == QStringView(pageTyp).left(1) && grp == pageGrp;
}

bool EveryRecordShown(int page, int menuSel) {
    return page == 0 || menuSel == 0;
}

bool ShownInGrouping(double menu, int menuSel) {
    return menu == 0 || menu == menuSel;
}

int OptionGroupHeadings::Join(const QString& heading) {
    // Slots fill in order and a newly filled slot matches at once: headings A, B, A, C give 0, 1,
    // 0, -1.
    for (size_t g = 0; g < heading_.size(); ++g) {
        if (!heading_[g])
            heading_[g] = heading;
        if (*heading_[g] == heading)
            return static_cast<int>(g);
    }
    return -1;
}

}  // namespace wizard
