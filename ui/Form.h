#pragma once

#include <QString>

#include <functional>

namespace ui {

// A window's state and behaviour without widgets. The view (Qt window, or a script in tests and
// on the command line) shows it; the logic calls Changed() after it changes what is shown and
// Hide() to end a modal show.
class Form {
public:
    virtual ~Form() = default;
    virtual QString FormName() const = 0;
    // What closing from the title bar does: Cancel for the dialogs and the wizard.
    virtual void CloseFromTitleBar() { Hide(); }

    bool Visible() const { return visible_; }
    void Show() { visible_ = true; Changed(); }
    void Hide() { visible_ = false; Changed(); }

    // The view's refresh hook; set by whoever shows the form.
    std::function<void()> OnChanged;
    void Changed() const { if (OnChanged) OnChanged(); }

private:
    bool visible_ = false;
};

}  // namespace ui
