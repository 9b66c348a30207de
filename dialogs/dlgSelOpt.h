#pragma once

#include "ui/Controls.h"
#include "ui/Form.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace dialogs {

// The modal one-of-many chooser used by error handlers ("Retry ?" or give up).
class dlgSelOpt final : public ui::Form {
public:
    dlgSelOpt();
    QString FormName() const override { return QStringLiteral("dlgSelOpt"); }
    void CloseFromTitleBar() override { CmdCancel_Click(); }

    // Returns the chosen index after OK, `defaultIndex` after OK with nothing chosen, -1 after
    // Cancel (or an empty message).
    static int16_t Run(const QString& message, int16_t defaultIndex, const QStringList& field,
                       const QString& frmCap);

    QString Caption = QStringLiteral("FrmSelectOption");
    ui::TextBox TxtMsg;
    std::vector<ui::OptionButton> OneOfTheFollowing;
    struct Geometry {
        int Left;
        double Top;
        int Width;
        double Height;
    };
    std::vector<Geometry> OptionGeom;  // twips (tops of later options are fractional)
    struct Box {
        int Left, Top, Width, Height;
    };
    Box TxtMsgGeom{210, 210, 5790, 1695};
    Box OKGeom{6090, 210, 1200, 795};
    Box CmdCancelGeom{6090, 1050, 1200, 795};
    int ClientWidth = 7470;
    double OuterHeight = 0;
    int FrameAllowance = 0;
    int16_t DefaultIndex = 0;
    int16_t LastIndex = 0;
    bool FirstActivation = false;

    void OK_Click();
    void CmdCancel_Click();
    void Form_Activate();
    void Choose(int index);  // the user selects an option
};

}  // namespace dialogs
