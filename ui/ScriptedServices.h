#pragma once

#include "ui/Services.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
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
    };

    int MsgBox(const QString& prompt, int buttons = 0, const QString& title = QString()) override;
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

}  // namespace ui
