#pragma once

#include "ui/Services.h"

#include <QString>

#include <functional>

class QDialog;

namespace ui {

// A text of the program (CR LF line ends) with the platform's line ends, for what leaves the
// program: the clipboard, saved text files.
QString PlatformLineEnds(QString text);

// The toolkit services on a real screen: Qt message boxes with the old button codes, the
// system bell, the clipboard, the hourglass as an override cursor, event pumping, and modal
// forms shown through the view registered for their name.
class QtServices final : public Services {
public:
    QtServices() = default;
    ~QtServices() override;
    QtServices(const QtServices&) = delete;
    QtServices& operator=(const QtServices&) = delete;

    int MsgBox(const QString& prompt, int buttons = 0, const QString& title = QString(),
               Purpose purpose = Purpose::General) override;
    void Beep() override;
    void ClipboardSetText(const QString& text) override;
    void SetMousePointer(int pointer) override;
    int MousePointer() const override { return mousePointer_; }
    void DoEvents() override;
    // Creates the form's registered view, shows it modally until the form is hidden, and
    // destroys it; the form is activated once the view is on screen. Closing the view from its
    // title bar (or Esc) calls form.CloseFromTitleBar().
    void ShowModal(Form& form) override;

    // A view for the forms named `formName`: a dialog drawn from the form's state that refreshes
    // when the form reports a change (Form::OnChange). The services own the dialog they get.
    using ViewFactory = std::function<QDialog*(Form&)>;
    static void RegisterView(const QString& formName, ViewFactory factory);
    static bool HasView(const QString& formName);

private:
    int mousePointer_ = 0;
    int overrideCursors_ = 0;  // override cursors this object has pushed
};

}  // namespace ui
