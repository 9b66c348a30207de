/*
 * Moves the wizard between pages. CollectPage copies the answers on the shown controls into
 * CurStep, and CmdBackNext_Click saves them in the step history, changes StepNo and rebuilds the
 * page through InitialisePage and Step. Depending on its caption, the forward button instead
 * copies the finished result to the clipboard or closes the window. Engine errors raised in Guard
 * calls reach this routine's Trap, which offers a retry or leaves the wizard on Finish.
 */
#include "wizard/PartWizInternal.h"

namespace wizard {

using namespace detail;

// ---------------------------------------------------------------------------------------------
// Navigation

void PartWiz::CollectPage() {
    CurStep.Typ = Text(field::Typ);
    CurStep.Grp = GrpText();
    CurStep.ListRec = SelectedListRec();
    for (size_t g = 0; g < Groups.size(); ++g) {
        // An unused group answers 0 (its first button is set and carries no record), so an
        // answer from a group that is gone since (another grouping chosen) is not kept.
        const OptionGroup& group = Groups[g];
        for (size_t i = 0; i < group.Buttons.size(); ++i) {
            if (group.Buttons[i].Value) {
                CurStep.OptRec[g] = group.Recs[i];
                break;
            }
        }
    }
    // Boxes with the free caption are skipped. When the type-in frame is in use, the loop ends at
    // its slot, so later boxes are not read.
    for (size_t i = 0; i < 8; ++i) {
        if (Chk[i].Caption == kFreeChk)
            continue;
        if (i == kTypeInSlot && FrmTypeIn.Caption != kFreeTypeIn) {
            CurStep.ChkRec[kTypeInSlot] = ChkRecs[kTypeInSlot];
            // A typed number beyond any range overflows (error 6) through the handler's trap.
            const QString typed = TypeIn.Text;
            // Example: with bounds 1 to 99, typing 150 becomes 99, and TypeInNote reads " (the
            // number typed, 150, was changed to 99)".
            if (Guard([&] { return vb::Val(TypeIn.Text); }) > TypeInMax)
                TypeIn.Text = vb::NumberText(TypeInMax);
            if (Guard([&] { return vb::Val(TypeIn.Text); }) < TypeInMin)
                TypeIn.Text = vb::NumberText(TypeInMin);
            if (TypeIn.Text != typed) {
                TypeInNote = QStringLiteral(" (the number typed, %1, was changed to %2)")
                                 .arg(vb::Trim(typed), TypeIn.Text);
            }
            // The typed value itself, not a record, is kept in ChkRec[7], where AddTypeInBox reads
            // it back.
            CurStep.ChkRec[7] = Guard([&] { return vb::CLng(vb::Val(TypeIn.Text)); });
            break;
        }
        CurStep.ChkRec[i] = Chk[i].Value == 1 ? ChkRecs[i] : 0;
    }
}

void PartWiz::CmdBackNext_Click(int Index) {
    ui::Services& toolkit = ui::Toolkit();
    if (Index == 1) {
        // With Copy, the forward button puts every result line, each ending in CRLF, on the
        // clipboard and becomes Close; a second press hides the window.
        if (CmdBackNext[1].Caption == kCopy) {
            DetailsGlob.clear();
            for (int i = 0; i < LstResults.ListCount(); ++i) {
                LstResults.ListIndex = i;
                DetailsGlob += LstResults.Items[i] + kCrLf;
            }
            toolkit.ClipboardSetText(DetailsGlob);
            Helper.Caption = QStringLiteral("The wizard result is on the Clipboard ready for use.");
            CmdBackNext[1].Caption = kClose;
            Changed();
            return;
        }
        if (CmdBackNext[1].Caption == kClose) {
            Hide();
            return;
        }
    }
    if (Index != 0 && Index != 1)
        return;

    // Returning true makes Guard retry the failing statement. Returning false throws Abandon,
    // which ends the routine below with Finish on the forward button and both buttons disabled.
    Trap trap(*this, [this, &toolkit](const EngineError& e) {
        if (e.Number() == catalogue::err::NoCurrentRecord) {
            SetLabInst(kNoOrderingDetails);
            Description.Caption.clear();
        }
        if (toolkit.MsgBox(e.Description(), ui::vbRetryCancel + ui::vbCritical) == ui::vbRetry)
            return true;
        Description.Caption.clear();
        toolkit.SetMousePointer(ui::vbDefault);
        CmdBackNext[1].Caption = kFinish;
        CmdBackNext[0].Enabled = false;
        CmdBackNext[1].Enabled = false;
        return false;
    });
    try {
        CollectPage();
        Guard([&] { StepAt(StepNo) = CurStep; });
        // On page 0, the list answer's Menu field becomes MenuSel, the grouping that decides which
        // records later pages show; a record that cannot be found gives 0.
        if (StepNo == 0) {
            MenuSel = Find(QStringLiteral("SWRec = ") + QString::number(CurStep.ListRec))
                          ? Int(field::Menu)
                          : int16_t{0};
        }
        if (Index == 1) {
            if (!CurStep.Finished) {
                ++StepNo;
                CmdBackNext[0].Enabled = true;
                FocusOnForward = true;
            }
        } else {
            // Going back stops at page 0, where Back is disabled.
            --StepNo;
            CmdBackNext[1].Caption = kNext;
            if (StepNo < 1) {
                StepNo = 0;
                CmdBackNext[0].Enabled = false;
            }
            if (CurStep.Finished)
                LstResults.Visible = false;
        }
        InitialisePage();
        Step();
        // Continue means deciphering paused on the pre-selection page; with the grouping now
        // chosen, the replay resumes.
        if (CmdBackNext[1].Caption == kContinue) {
            CmdBackNext[1].Caption = kNext;
            CmdEnterCode_Click();
        }
        // The page the clamping Next led to says so.
        if (!TypeInNote.isEmpty()) {
            SetLabInst(LabInst.Caption + TypeInNote,
                       StatusIsDataError() ? ui::Purpose::DataError : ui::Purpose::General);
            TypeInNote.clear();
        }
    } catch (const Abandon& a) {
        // An Abandon raised for another routine's trap is passed on to that routine.
        if (!trap.Owns(a))
            throw;
    }
    Changed();
}

void PartWiz::CmdCancel_Click() {
    CmdCancel.Caption = kCanceled;
    Hide();
}

}  // namespace wizard
