#pragma once

#include "ui/Services.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace ui {

// Services without a screen: every call is recorded, message boxes are answered from a queue
// (else by a default), modal forms by queued handlers (else the default handler). Used by the
// tests and by the command-line tools.
class ScriptedServices final : public Services {
public:
    struct MessageBoxCall {
        QString prompt;
        int buttons;
        QString title;
        int answer;
        Purpose purpose = Purpose::General;
    };

    int MsgBox(const QString& prompt, int buttons = 0, const QString& title = QString(),
               Purpose purpose = Purpose::General) override;
    void Beep() override { ++beeps; }
    void ClipboardSetText(const QString& text) override { clipboard = text; }
    void SetMousePointer(int pointer) override { mousePointer = pointer; }
    int MousePointer() const override { return mousePointer; }
    void DoEvents() override;
    void ShowModal(Form& form) override;

    // Answers for the next message boxes, in order. Without one: OK, Yes for yes/no,
    // Cancel for retry/cancel.
    std::deque<int> msgBoxAnswers;
    // Handlers for the next modal forms, in order; without one, defaultModal runs, and without
    // that the form's CloseFromTitleBar().
    std::deque<std::function<void(Form&)>> modalHandlers;
    std::function<void(Form&)> defaultModal;
    // Runs at every DoEvents (a test can type into a window while a list fills).
    std::function<void()> onDoEvents;
    // Called for every message box after it is recorded (the command line prints it).
    std::function<void(const MessageBoxCall&)> onMessageBox;

    std::vector<MessageBoxCall> messageBoxes;
    std::vector<QString> modalShown;  // form names, in order
    QString clipboard;
    int beeps = 0;
    int doEvents = 0;
    int mousePointer = 0;
};

// Scripted services for the length of a scope (the headless wizard, the catalogue check): the
// previous services come back when the scope ends. With Boxes::Shared the scripted services
// already in use are kept (the command line prints their message boxes), their modal handlers
// set aside until the scope ends; with Boxes::Private, and when none are in use, the scope has
// services of its own whose message boxes are recorded and never shown.
class ScriptedScope final {
public:
    enum class Boxes { Shared, Private };
    explicit ScriptedScope(Boxes boxes);
    ~ScriptedScope();
    ScriptedScope(const ScriptedScope&) = delete;
    ScriptedScope& operator=(const ScriptedScope&) = delete;

    ScriptedServices& services() { return *services_; }

private:
    Services* previousThread_ = nullptr;  // the thread's own services before the scope's
    ScriptedServices* services_ = nullptr;
    std::unique_ptr<ScriptedServices> own_;
    std::function<void(Form&)> savedDefault_;
    std::deque<std::function<void(Form&)>> savedHandlers_;
};

}  // namespace ui
