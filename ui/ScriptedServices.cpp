#include "ui/ScriptedServices.h"

#include "ui/Controls.h"
#include "ui/Form.h"

#include <stdexcept>

namespace ui {

namespace {

// The answer a user who accepts every suggestion gives: OK, Yes, and Cancel where the only
// other choice is to try the failed step again.
int DefaultAnswer(int buttons) {
    switch (buttons & 7) {
        case vbYesNo:
        case vbYesNoCancel:
            return vbYes;
        case vbRetryCancel:
            return vbCancel;
        default:
            return vbOK;
    }
}

}  // namespace

int ScriptedServices::MsgBox(const QString& prompt, int buttons, const QString& title,
                             Purpose purpose) {
    int answer = DefaultAnswer(buttons);
    if (!msgBoxAnswers.empty()) {
        answer = msgBoxAnswers.front();
        msgBoxAnswers.pop_front();
    }
    messageBoxes.push_back({prompt, buttons, title, answer, purpose});
    if (onMessageBox)
        onMessageBox(messageBoxes.back());
    return answer;
}

void ScriptedServices::DoEvents() {
    ++doEvents;
    // A handler that itself pumps events must not recurse into itself.
    static thread_local bool running = false;
    if (!onDoEvents || running)
        return;
    running = true;
    try {
        onDoEvents();
    } catch (...) {
        running = false;
        throw;
    }
    running = false;
}

void ScriptedServices::ShowModal(Form& form) {
    modalShown.push_back(form.FormName());
    form.Show();
    form.Activate();
    if (!modalHandlers.empty()) {
        auto handler = std::move(modalHandlers.front());
        modalHandlers.pop_front();
        handler(form);
    } else if (defaultModal) {
        defaultModal(form);
    } else {
        form.CloseFromTitleBar();
    }
    // The caller waits until the form is hidden; a script that left it open closes it as the
    // user would, and a form that refuses even that is hidden so the call returns.
    if (form.Visible())
        form.CloseFromTitleBar();
    if (form.Visible())
        form.Hide();
}

ScriptedScope::ScriptedScope(Boxes boxes) {
    Services* previous = nullptr;
    try {
        previous = &Toolkit();
    } catch (const std::logic_error&) {
        previous = nullptr;
    }
    if (boxes == Boxes::Shared)
        services_ = dynamic_cast<ScriptedServices*>(previous);
    if (!services_) {
        // The calling thread's services alone: the logic runs on this thread, and other threads
        // (a server's workers) keep theirs.
        own_ = std::make_unique<ScriptedServices>();
        services_ = own_.get();
        previousThread_ = ThreadToolkit();
        SetThreadToolkit(services_);
    }
    savedDefault_ = std::move(services_->defaultModal);
    savedHandlers_ = std::move(services_->modalHandlers);
    services_->defaultModal = nullptr;
    services_->modalHandlers.clear();
}

ScriptedScope::~ScriptedScope() {
    services_->defaultModal = std::move(savedDefault_);
    services_->modalHandlers = std::move(savedHandlers_);
    if (own_)
        SetThreadToolkit(previousThread_);
}

}  // namespace ui
