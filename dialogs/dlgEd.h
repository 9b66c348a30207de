#pragma once

#include "ui/Controls.h"
#include "ui/Form.h"
#include "ui/Services.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace dialogs {

// The modal dialog for typed answers: a prompt above labelled entry fields, OK and Cancel.
// Layout is kept in twips as the dialog was designed; the Qt view draws it at 15 twips a pixel.
class dlgEd final : public ui::Form {
public:
    dlgEd();
    QString FormName() const override { return QStringLiteral("dlgEd"); }
    void CloseFromTitleBar() override { CmdCancel_Click(); }

    // One entry field. On OK `defaul` receives the typed text and the result is true. The
    // purpose is what a script answering the dialog knows it by.
    static bool FldOne(const QString& msg, QString& defaul, const QString& field, int16_t fldLen,
                       const QString& fldCap, const QString& pasChar,
                       ui::Purpose purpose = ui::Purpose::General);
    // Several entry fields; the number is fldLen.size(). On OK fieldText receives the texts.
    static bool FldsEdit(const QString& msg, QStringList& fieldText,
                         const QStringList& fieldCaption, const std::vector<int16_t>& fldLen,
                         const QString& fldCap, const QString& pasChar);

    // State shown by the view (twips).
    QString Caption = QStringLiteral("Field Input");
    ui::TextBox Message;
    std::vector<ui::Label> GenLab;  // Caption, Top/Height in the geometry vectors below
    std::vector<ui::TextBox> GenImp;
    struct Geometry {
        int Left, Top, Width, Height;
    };
    Geometry MessageGeom{120, 120, 6615, 1410};
    std::vector<Geometry> GenLabGeom;
    std::vector<Geometry> GenImpGeom;
    Geometry OKGeom{6825, 105, 1200, 795};
    Geometry CmdCancelGeom{6825, 945, 1200, 795};
    ui::TextBox TxtMultiline;  // a memo box both operations hide and disable
    Geometry TxtMultilineGeom{105, 1785, 7935, 2805};
    int ClientWidth = 8175;
    int OuterHeight = 0;     // dialog's outer height in twips
    int FrameAllowance = 0;  // outer minus client height, twips
    QString PasswordChar;
    ui::Purpose Asks = ui::Purpose::General;  // what the dialog asks for

    // Handlers the view (or a script) calls.
    void OK_Click();
    void CmdCancel_Click();
    void Form_Activate();
    void GenImp_GotFocus(int index);
    int FocusIndex = -1;  // entry field given the focus
};

}  // namespace dialogs
