#include "quote/qt/WizardEdit.h"

#include "dialogs/dlgEd.h"
#include "quote/QuoteCatalogue.h"
#include "ui/Form.h"
#include "ui/Services.h"
#include "wizard/WizardSession.h"

#include <QCoreApplication>

namespace quote {

namespace {

// The services in use, except that the deciphering code dialog is answered once with the
// line's suffix; for the length of an edit.
class CodeAnswer final : public ui::Services {
public:
    explicit CodeAnswer(QString suffix) : inner_(ui::Toolkit()), suffix_(std::move(suffix)) {
        ui::SetToolkit(this);
    }
    ~CodeAnswer() override { ui::SetToolkit(&inner_); }
    CodeAnswer(const CodeAnswer&) = delete;
    CodeAnswer& operator=(const CodeAnswer&) = delete;

    int MsgBox(const QString& prompt, int buttons, const QString& title,
               ui::Purpose purpose) override {
        return inner_.MsgBox(prompt, buttons, title, purpose);
    }
    void Beep() override { inner_.Beep(); }
    void ClipboardSetText(const QString& text) override { inner_.ClipboardSetText(text); }
    void SetMousePointer(int pointer) override { inner_.SetMousePointer(pointer); }
    int MousePointer() const override { return inner_.MousePointer(); }
    void DoEvents() override { inner_.DoEvents(); }
    void ShowModal(ui::Form& form) override {
        auto* code = dynamic_cast<dialogs::dlgEd*>(&form);
        if (!answered_ && code && code->Asks == ui::Purpose::OrderCodeEntry &&
            !code->GenImp.empty()) {
            answered_ = true;
            form.Show();
            code->GenImp[0].Text = suffix_;
            code->OK_Click();
            return;
        }
        inner_.ShowModal(form);
    }

private:
    ui::Services& inner_;
    QString suffix_;
    bool answered_ = false;
};

}  // namespace

std::optional<QuoteLine> EditThroughWizard(const QuoteLine& line) {
    wizard::WizardSession wizard;
    {
        CodeAnswer answer(line.suffix);
        // The records load and page 0 is built before the window shows; the view's own
        // activation then finds the wizard activated.
        wizard.Load(line.part, /*show=*/false);
        if (wizard.LoadError() || !wizard.HasRecords()) {
            ui::Toolkit().MsgBox(
                QCoreApplication::translate("quote::WizardEdit",
                                            "%1 has no ordering details in the catalogue; the "
                                            "line cannot be edited in the order wizard.")
                    .arg(line.part),
                48, QString());
            wizard.Unload();
            return std::nullopt;
        }
        wizard.OnScreen();
        // The line's calibration details come back in the dialogs, not the catalogue's.
        wizard.OfferSavedDetails(line.options);
        if (!line.suffix.isEmpty())
            wizard.EnterCode();
        ui::Toolkit().ShowModal(wizard.Window());
    }
    std::optional<QuoteLine> edited;
    if (wizard.State() != wizard::Stage::Cancelled && wizard.Faults().isEmpty()) {
        if (const auto result = wizard.Result())
            edited = LineFromComposition(*result);
    }
    wizard.Unload();
    return edited;
}

}  // namespace quote
