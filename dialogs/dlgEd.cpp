#include "dialogs/dlgEd.h"

#include "ui/Services.h"

#include <algorithm>

namespace dialogs {

namespace {

// Title bar and borders of the dialog window in twips: the difference between the outer and
// the client height that the layout adds back after placing the rows.
constexpr int kFrameAllowance = 405;
constexpr int kClientHeight = 4695;
constexpr int kTwipsPerCharacter = 120;

// Restores the mouse pointer the caller had when the dialog is done, however it ends.
class PointerGuard final {
public:
    PointerGuard() : saved_(ui::Toolkit().MousePointer()) {
        ui::Toolkit().SetMousePointer(ui::vbDefault);
    }
    ~PointerGuard() { ui::Toolkit().SetMousePointer(saved_); }
    PointerGuard(const PointerGuard&) = delete;
    PointerGuard& operator=(const PointerGuard&) = delete;

private:
    int saved_;
};

}  // namespace

dlgEd::dlgEd() {
    Message.MaxLength = 0;
    ui::Label label;
    GenLab.push_back(label);
    GenLabGeom.push_back({105, 1565, 6585, 570});
    ui::TextBox box;
    box.MaxLength = 50;
    GenImp.push_back(box);
    GenImpGeom.push_back({120, 1785, 6555, 285});
    FrameAllowance = kFrameAllowance;
    OuterHeight = kClientHeight + kFrameAllowance;
}

namespace {

// One field's maximum length and width: a character is 120 twips plus one for the caret, but
// the box never reaches past the Cancel button's right edge.
void SizeField(dlgEd& dlg, std::size_t i, int16_t fldLen) {
    const int length = std::max<int>(fldLen, 0);
    dlg.GenImp[i].MaxLength = length;
    const int rightLimit = dlg.CmdCancelGeom.Left + dlg.CmdCancelGeom.Width;
    int width = (length + 1) * kTwipsPerCharacter;
    if (rightLimit - dlg.GenImpGeom[i].Left < width)
        width = rightLimit - dlg.GenImpGeom[i].Left;
    dlg.GenImpGeom[i].Width = width;
}

// Steps of every call before the fields are laid out.
void Prepare(dlgEd& dlg, const QString& msg, const QString& fldCap) {
    dlg.Caption = fldCap;
    dlg.TxtMultiline.Visible = false;
    dlg.TxtMultiline.Enabled = false;
    dlg.Message.Text = msg;
}

int RowGap(const dlgEd& dlg) {
    return dlg.GenLabGeom[0].Top - dlg.MessageGeom.Top - dlg.MessageGeom.Height;
}

void ShowAndWait(dlgEd& dlg) {
    // The first activation of a freshly loaded dialog gives the first field the focus; a
    // script answering the dialog finds it in that state.
    dlg.Form_Activate();
    ui::Toolkit().ShowModal(dlg);
}

}  // namespace

bool dlgEd::FldOne(const QString& msg, QString& defaul, const QString& field, int16_t fldLen,
                   const QString& fldCap, const QString& pasChar, ui::Purpose purpose) {
    PointerGuard pointer;
    dlgEd dlg;
    Prepare(dlg, msg, fldCap);
    dlg.Asks = purpose;
    const int rowGap = RowGap(dlg);
    SizeField(dlg, 0, fldLen);
    dlg.GenLab[0].Caption = field;
    dlg.GenImp[0].Text = defaul;
    dlg.PasswordChar = pasChar;
    dlg.OuterHeight =
        dlg.GenLabGeom[0].Top + dlg.GenLabGeom[0].Height + rowGap + dlg.FrameAllowance;
    ShowAndWait(dlg);
    if (dlg.Message.Text.isEmpty())
        return false;
    defaul = dlg.GenImp[0].Text;
    return true;
}

bool dlgEd::FldsEdit(const QString& msg, QStringList& fieldText, const QStringList& fieldCaption,
                     const std::vector<int16_t>& fldLen, const QString& fldCap,
                     const QString& pasChar) {
    PointerGuard pointer;
    dlgEd dlg;
    Prepare(dlg, msg, fldCap);
    const int rowGap = RowGap(dlg);
    const int boxOffset = dlg.GenImpGeom[0].Top - dlg.GenLabGeom[0].Top;
    const std::size_t count = fldLen.size();
    if (count == 0) {
        // Nothing to ask: the prompt alone, ending one row gap below it.
        dlg.GenLab.clear();
        dlg.GenLabGeom.clear();
        dlg.GenImp.clear();
        dlg.GenImpGeom.clear();
        dlg.OuterHeight =
            dlg.MessageGeom.Top + dlg.MessageGeom.Height + rowGap + dlg.FrameAllowance;
        ShowAndWait(dlg);
        return !dlg.Message.Text.isEmpty();
    }
    for (std::size_t i = 1; i < count; ++i) {
        // A new row copies the design row and stacks below the one before it.
        Geometry label = dlg.GenLabGeom[i - 1];
        label.Top = label.Top + label.Height + rowGap;
        Geometry box = dlg.GenImpGeom[0];
        box.Top = label.Top + boxOffset;
        dlg.GenLab.push_back(dlg.GenLab[0]);
        dlg.GenLabGeom.push_back(label);
        dlg.GenImp.push_back(dlg.GenImp[0]);
        dlg.GenImpGeom.push_back(box);
        dlg.GenLab[i].Visible = true;
        dlg.GenImp[i].Visible = true;
    }
    // Texts and captions the caller did not supply are empty rather than an error.
    const auto at = [](const QStringList& list, std::size_t i) {
        return i < static_cast<std::size_t>(list.size()) ? list[static_cast<qsizetype>(i)]
                                                         : QString();
    };
    for (std::size_t i = 0; i < count; ++i) {
        SizeField(dlg, i, fldLen[i]);
        dlg.GenLab[i].Caption = at(fieldCaption, i);
        dlg.GenImp[i].Text = at(fieldText, i);
    }
    dlg.PasswordChar = pasChar;
    const Geometry& last = dlg.GenLabGeom.back();
    dlg.OuterHeight = last.Top + last.Height + rowGap + dlg.FrameAllowance;
    ShowAndWait(dlg);
    if (dlg.Message.Text.isEmpty())
        return false;
    while (static_cast<std::size_t>(fieldText.size()) < count)
        fieldText.append(QString());
    for (std::size_t i = 0; i < count; ++i)
        fieldText[static_cast<qsizetype>(i)] = dlg.GenImp[i].Text;
    return true;
}

void dlgEd::OK_Click() {
    Hide();
}

void dlgEd::CmdCancel_Click() {
    // The caller tells Cancel from OK by the empty prompt.
    Message.Text.clear();
    Hide();
}

void dlgEd::Form_Activate() {
    if (!GenImp.empty())
        GenImp_GotFocus(0);
}

void dlgEd::GenImp_GotFocus(int index) {
    if (index < 0 || index >= static_cast<int>(GenImp.size()))
        return;
    FocusIndex = index;
    ui::TextBox& box = GenImp[static_cast<std::size_t>(index)];
    if (!box.Text.isEmpty()) {
        // Typing replaces the initial text.
        box.SelStart = 0;
        box.SelLength = static_cast<int>(box.Text.size());
    }
    Changed();
}

}  // namespace dialogs
