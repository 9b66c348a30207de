#include "dialogs/dlgSelOpt.h"

#include "ui/Services.h"

namespace dialogs {

namespace {

constexpr int kFrameAllowance = 405;  // title bar and borders, twips
constexpr int kClientHeight = 2475;

}  // namespace

dlgSelOpt::dlgSelOpt() {
    OneOfTheFollowing.push_back(ui::OptionButton{});
    OptionGeom.push_back({180, 2040, 7155, 255.0});
    FrameAllowance = kFrameAllowance;
    OuterHeight = kClientHeight + kFrameAllowance;
}

int16_t dlgSelOpt::Run(const QString& message, int16_t defaultIndex, const QStringList& field,
                       const QString& frmCap) {
    const int savedPointer = ui::Toolkit().MousePointer();
    ui::Toolkit().SetMousePointer(ui::vbDefault);
    dlgSelOpt dlg;
    dlg.FirstActivation = true;
    dlg.Caption = frmCap;
    dlg.TxtMsg.Text = message;
    dlg.DefaultIndex = defaultIndex;
    dlg.LastIndex = static_cast<int16_t>(field.size() - 1);
    if (field.isEmpty()) {
        // No choices: the design option stays hidden; OK returns the default.
        dlg.OneOfTheFollowing[0].Visible = false;
    }
    for (qsizetype i = 0; i < field.size(); ++i) {
        const auto index = static_cast<std::size_t>(i);
        if (index > 0) {
            // Each option sits 1.3 option heights below the one before it.
            Geometry geom = dlg.OptionGeom[index - 1];
            geom.Top = geom.Top + 1.3 * geom.Height;
            dlg.OptionGeom.push_back(geom);
            dlg.OneOfTheFollowing.push_back(ui::OptionButton{});
        }
        dlg.OneOfTheFollowing[index].Caption = field[i];
        dlg.OneOfTheFollowing[index].Visible = true;
    }
    const Geometry& last = dlg.OptionGeom.back();
    dlg.OuterHeight = last.Top + 2 * last.Height + dlg.FrameAllowance;
    int16_t result = defaultIndex;
    // The first activation preselects the default; a script answering the dialog finds it so.
    dlg.Form_Activate();
    try {
        ui::Toolkit().ShowModal(dlg);
    } catch (...) {
        ui::Toolkit().SetMousePointer(savedPointer);
        throw;
    }
    if (!dlg.TxtMsg.Text.isEmpty()) {
        for (std::size_t i = 0; i < dlg.OneOfTheFollowing.size(); ++i) {
            if (dlg.OneOfTheFollowing[i].Value && i < static_cast<std::size_t>(field.size())) {
                result = static_cast<int16_t>(i);
                break;
            }
        }
    } else {
        result = -1;
    }
    ui::Toolkit().SetMousePointer(savedPointer);
    return result;
}

void dlgSelOpt::OK_Click() {
    Hide();
}

void dlgSelOpt::CmdCancel_Click() {
    // Run tells Cancel from OK by the empty message.
    TxtMsg.Text.clear();
    Hide();
}

void dlgSelOpt::Form_Activate() {
    if (!FirstActivation)
        return;
    FirstActivation = false;
    if (DefaultIndex >= 0 && DefaultIndex <= LastIndex)
        Choose(DefaultIndex);
}

void dlgSelOpt::Choose(int index) {
    if (index < 0 || index >= static_cast<int>(OneOfTheFollowing.size()))
        return;
    // Option buttons of one group: choosing one clears the others.
    for (std::size_t i = 0; i < OneOfTheFollowing.size(); ++i) {
        OneOfTheFollowing[i].Value = static_cast<int>(i) == index;
    }
    Changed();
}

}  // namespace dialogs
