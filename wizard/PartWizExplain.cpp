#include "analysis/ExplanationForm.h"
#include "catalogue/EngineError.h"
#include "ui/Services.h"
#include "wizard/CodeExplainer.h"
#include "wizard/PartWiz.h"
#include "wizard/WizardDriver.h"

#include <optional>

namespace wizard {

void PartWiz::CmdExplain_Click() {
    ui::Services& toolkit = ui::Toolkit();
    if (EnteredSuffix.isEmpty())
        return;
    // The code is deciphered again on its own (the window's pages and answers stay as they are)
    // and read position by position from the product's records.
    toolkit.SetMousePointer(ui::vbHourglass);
    std::optional<analysis::Explanation> explanation;
    QString problem;
    try {
        explanation = ExplainCode(Part.Caption, EnteredSuffix);
    } catch (const UnknownChoice& e) {
        problem = QStringLiteral("No page showed record ") + QString::number(e.swRec) + u'.';
    } catch (const errors::Error& e) {
        problem = e.Message();  // a suffix refused, no such part, faults, the engine's error
    }
    toolkit.SetMousePointer(ui::vbDefault);
    if (!explanation) {
        toolkit.MsgBox(problem, ui::vbExclamation, QStringLiteral("ZELT Order Wizard"));
        return;
    }
    analysis::ExplanationForm form(*explanation);
    toolkit.ShowModal(form);
}

}  // namespace wizard
