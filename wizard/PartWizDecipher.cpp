/*
 * Reads an order code typed by the user back into the wizard's pages. The suffix is entered, the
 * catalogue analysis may rewrite the code and add notes, and the wizard is replayed from its first
 * page with ReadHardWay set, so that each control-building routine selects the choices whose
 * switch positions match the code (RecInHardWayCode). DecipherReplay presses Next until a page is
 * finished. It pauses on a pre-selection page until Continue is pressed, which re-enters
 * CmdEnterCode_Click with DecipherPaused set. The rebuilt suffix is then compared with the entered
 * one, and any difference is reported with the notes.
 */
#include "wizard/PartWizInternal.h"

#include "analysis/AlternateCodes.h"
#include "analysis/ExplanationForm.h"
#include "dialogs/dlgEd.h"
#include "wizard/CodeExplainer.h"
#include "wizard/WizardDriver.h"

namespace wizard {

using namespace detail;

// ---------------------------------------------------------------------------------------------
// Deciphering an entered order code

bool PartWiz::RecInHardWayCode() {
    // n is one more than the length of part and separator, so suffix position s sits at n + s in
    // the whole code. Example: part "AB" and separator "-" give n = 3; Switch 1 with SwitchDigits
    // 2 compares characters 4 and 5, and needs a code of at least 3 - 1 + 1 + 2 = 5 characters.
    const int n = static_cast<int>(SeperatorGlob.size() + Part.Caption.size());
    const int s = Int(field::Switch);
    const int d = Guard([&] { return vb::CLng(Num(field::SwitchDigits)); });
    const QString code = SwitchCode();
    if (s <= 0)
        return false;
    if (d > kMaxSuffixPos) {
        // No order code has so many positions (and the sums below would overflow).
        DataError(QStringLiteral("Error in Wizard Data: record") + vb::Str(CurrentSwRec()) +
                  QStringLiteral(" has a SwitchDigits of") + vb::Str(d) +
                  QStringLiteral("; an order code has at most 13 positions."));
        return false;
    }
    // A code too short to reach the record's last position cannot match.
    if (HardWayCode.size() < n - 1 + s + d)
        return false;
    return vb::Mid(HardWayCode, n + s, d) == code;
}

// Without a catalogue database the code is only rebuilt from part, separator and suffix, and the
// notes are kept; otherwise the analysis may rewrite both, and both are copied back.
void PartWiz::DetermineAlternateCodes(const QString& Suffix) {
    analysis::AlternateCodesState state;
    state.part = Part.Caption;
    state.seperatorGlob = SeperatorGlob;
    state.hardWayCode = HardWayCode;
    state.notes = Notes;
    state.labInst = &LabInst;
    if (modsqg::CatalogueDatabase) {
        analysis::DetermineAlternateCodes(*modsqg::CatalogueDatabase, state, Suffix);
    } else {
        state.hardWayCode = Part.Caption + SeperatorGlob + Suffix;
    }
    HardWayCode = state.hardWayCode;
    Notes = state.notes;
    Changed();
}

// Asks for the suffix and starts deciphering. When DecipherPaused was set by a stop on the
// pre-selection page, it skips the dialog and only resumes the replay.
void PartWiz::CmdEnterCode_Click() {
    CmdEnterCode.Enabled = false;
    if (!DecipherPaused)
        CmdExplain.Visible = false;
    if (!DecipherPaused) {
        int16_t suffixWidth = 0;
        if (!DetermineSuffixWidth(suffixWidth)) {
            Changed();
            return;
        }
        // The dialog opens on the wizard's current suffix.
        EnteredSuffix = OrderSuffix;
        int16_t length = 0;
        try {
            if (!WizRs)
                throw EngineError(catalogue::err::ObjectNotSet,
                                  QStringLiteral("The wizard's records are not open."));
            // The suffix length is the last position the current record uses: Switch 1 with
            // SwitchDigits 4 gives 4.
            length = vb::CInt(WizRs->Fields(field::Switch).ToDouble() +
                              WizRs->Fields(field::SwitchDigits).ToDouble() - 1);
        } catch (const EngineError& e) {
            // The layout record cannot say how long the suffix is.
            DataError(QStringLiteral("Error in Wizard Data: the \"SuffixWidth\" record: ") +
                      e.Description());
            CmdEnterCode.Enabled = true;
            Changed();
            return;
        }
        // Switch 0 with SwitchDigits 0 gives -1, read as a product with no suffix.
        if (length < 0) {
            SetLabInst(QStringLiteral("This product does not use a suffix code."));
            return;
        }
        const QString prompt = kCrLf + QStringLiteral("Enter the required suffix order code.") +
                               kCrLf + kCrLf + Part.Caption + QStringLiteral(" has ") +
                               vb::Str(length) + QStringLiteral(" digits in the suffix.");
        // A cancelled dialog or an empty entry leaves the wizard as it was, with the button
        // enabled again.
        if (!dialogs::dlgEd::FldOne(prompt, EnteredSuffix, Part.Caption + SeperatorGlob, length,
                                    QStringLiteral("Reverse Order Code Wizard"), QString(),
                                    ui::Purpose::OrderCodeEntry) ||
            EnteredSuffix.isEmpty()) {
            CmdEnterCode.Enabled = true;
            Changed();
            return;
        }
        // The suffix is compared upper case. Steps are cleared and StepNo reset, so Step rebuilds
        // page 0 from the records with ReadHardWay in force.
        ReadHardWayInitalise();
        EnteredSuffix = EnteredSuffix.toUpper();
        DetermineAlternateCodes(EnteredSuffix);
        ClearSteps();
        ReadHardWay = true;
        StepNo = 0;
        Step();
    }
    DecipherReplay();
    Changed();
}

// Presses the forward button for the user until a page is finished, then compares the result with
// the entered code.
void PartWiz::DecipherReplay() {
    DecipherPaused = false;
    Comparison.reset();
    ui::Services& toolkit = ui::Toolkit();
    while (!CurStep.Finished) {
        QString typ;
        try {
            typ = WizRs ? WizRs->Fields(field::Typ).ToText() : QString();
        } catch (const EngineError&) {
        }
        // A type A record on page 0 needs a grouping the code cannot give. The replay stops with
        // Continue on the forward button, and pressing it resumes the replay.
        if (StepNo == 0 && typ == QLatin1String("A")) {
            CmdBackNext[1].Caption = kContinue;
            DecipherPaused = true;
            return;
        }
        // Finish here means the result could not be composed and Step went back a page, so
        // pressing on would only repeat that.
        if (CmdBackNext[1].Caption == kFinish) {
            ReadHardWay = false;
            CmdEnterCode.Enabled = true;
            return;
        }
        CmdEnterCode.Enabled = false;
        const int16_t before = StepNo;
        if (BeforeDecipherPress)
            BeforeDecipherPress();
        CmdBackNext_Click(1);
        toolkit.DoEvents();
        // Any caption other than Next after a press ends the loop and goes on to the comparison.
        if (CmdBackNext[1].Caption != kNext) {
            ReadHardWay = false;
            CmdEnterCode.Enabled = true;
            break;
        }
        if (StepNo <= before && !CurStep.Finished) {
            // The forward button could not advance (a page that cannot be built): stop here
            // rather than press it for ever.
            ReadHardWay = false;
            CmdEnterCode.Enabled = true;
            return;
        }
    }
    ReadHardWay = false;
    CmdEnterCode.Enabled = true;

    // Matching suffixes need no report; with ExplainDecipher, a line saying so is added when a
    // result was composed.
    if (EnteredSuffix == OrderSuffix) {
        if (ExplainDecipher && Composed())
            SetLabInst(LabInst.Caption + QStringLiteral("  ") +
                       tr("The code entered deciphers cleanly: the wizard's result is the same "
                          "code."));
        return;
    }
    CodeComparison comparison;
    comparison.entered = Part.Caption + SeperatorGlob + EnteredSuffix;
    comparison.rebuilt = Part.Caption + SeperatorGlob + OrderSuffix;
    QString text = QStringLiteral("Code Entered:") + comparison.entered + kCrLf +
                   QStringLiteral("Wizard Result:") + comparison.rebuilt + kCrLf +
                   QStringLiteral("The codes are not the same.") + kCrLf + kCrLf;
    // Notes are listed up to the first empty one. When there are none, a general reason is given
    // instead.
    for (const QString& note : Notes) {
        if (note.isEmpty())
            break;
        text += note + kCrLf;
    }
    if (Notes[0].isEmpty())
        text += QStringLiteral(
            ".. because a combination of options are required on the same order switch or the "
            "wizard details are incomplete.");
    comparison.text = text;
    Comparison = std::move(comparison);
    // With ExplainDecipher, the explainer's first wrong position is added below the comparison.
    toolkit.MsgBox(ExplainDecipher ? text + FirstWrongPosition() : text, ui::vbOKOnly, QString(),
                   ui::Purpose::CodeComparison);
    CmdExplain.Visible = true;
}

// Returns two line breaks and the first position the explainer marks as wrong, or empty when it
// marks none.
QString PartWiz::FirstWrongPosition() {
    // The code is explained on its own, as Explain... does; a code the explainer cannot read
    // adds nothing (Explain... says why).
    std::optional<analysis::Explanation> explanation;
    try {
        explanation = ExplainCode(Part.Caption, EnteredSuffix);
    } catch (const errors::Error&) {
        return QString();
    }
    const std::optional<QString> wrong = analysis::ExplanationForm::FirstWrong(*explanation);
    return wrong ? kCrLf + kCrLf + *wrong : QString();
}

}  // namespace wizard
