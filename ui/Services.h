#pragma once

#include <QString>

namespace ui {

class Form;

// What a dialog or message box is for, for a caller that answers or reads it without a screen:
// such a caller recognises it by this value, never by its caption or text.
enum class Purpose {
    General,
    OrderCodeEntry,  // the code dialog of deciphering: the suffix to decipher
    CodeComparison,  // deciphering's box: the code entered and the code rebuilt differ
    DataError,       // a fault of the catalogue's wizard records
    UnsavedChanges,  // save, discard or cancel: yes/no/cancel shown as Save, Discard, Cancel
};

// The services of the window toolkit that the program stands on: message boxes, beep,
// clipboard, mouse pointer, pending events and modal forms. One Qt implementation and one
// scripted implementation (tests and the command line) stand behind this interface.
class Services {
public:
    virtual ~Services() = default;

    // A message box with the old button codes (0 OK, 16 critical, 21 retry/cancel critical,
    // 36 yes/no question, 48 exclamation); returns the button pressed (vbOK, vbYes ...).
    // An empty title means the application's title.
    virtual int MsgBox(const QString& prompt, int buttons = 0, const QString& title = QString(),
                       Purpose purpose = Purpose::General) = 0;
    virtual void Beep() = 0;
    // Clears the clipboard and puts the text on it as plain text.
    virtual void ClipboardSetText(const QString& text) = 0;
    virtual void SetMousePointer(int pointer) = 0;
    virtual int MousePointer() const = 0;
    // Lets pending window events run.
    virtual void DoEvents() = 0;
    // Shows the form modally; returns when the form is hidden.
    virtual void ShowModal(Form& form) = 0;
};

// The services in use: this thread's own when it has them, else the program's, set once by the
// program (or a test) before any window exists. SetToolkit on a thread with services of its
// own sets that thread's.
Services& Toolkit();
void SetToolkit(Services* services);
// Services for the calling thread alone (null: the program's again). A server's worker threads
// each run the logic headless with services of their own, set once when the thread starts.
void SetThreadToolkit(Services* services);
Services* ThreadToolkit();  // the calling thread's own services, or null

constexpr const char* kAppTitle = "ZELT Price List";

}  // namespace ui
