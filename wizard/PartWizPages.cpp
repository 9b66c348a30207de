/*
 * Builds and answers a wizard page. InitialisePage returns every control to its free caption,
 * which the Add routines search for and CollectPage skips. Step then walks the current page's
 * records, adding a list row, option button, check box or type-in box for each record shown in the
 * chosen grouping, and saves the page's first and last record in the step history. A closing
 * record ends the pages and composes the result. The event handlers show a record's help, keep
 * each option group to one selection and check typed numbers against the page's bounds.
 */
#include "wizard/PartWizInternal.h"

#include "dialogs/dlgSelOpt.h"

#include <QStringBuilder>

namespace wizard {

using namespace detail;

// ---------------------------------------------------------------------------------------------
// Page controls

QString PartWiz::PadText(const QString& Text, const QString& Fill, int16_t Width) {
    // A negative width gives an empty string. Otherwise Text is cut, or padded with the first
    // character of Fill (a space when Fill is empty), to exactly Width: PadText("Relay", ".", 8)
    // gives "Relay...".
    const int width = Width < 0 ? 0 : Width;
    const QChar fill = Fill.isEmpty() ? QChar(u' ') : Fill.at(0);
    return (Text.left(width) + QString(width, fill)).left(width);
}

QString PartWiz::FormatHeading(const QString& Heading) {
    return Heading + QChar(kHeadingGap);
}

// The free captions are what AddOptionButton, AddCheckBox and CollectPage test to find unused
// controls. Setting button 0 of each group makes an unused group answer record 0.
void PartWiz::InitialisePage() {
    FrmTypeIn.Visible = false;
    FrmTypeIn.Caption = kFreeTypeIn;
    TypeIn.TabStop = false;
    LabListCap.Visible = false;
    LstOpt.Visible = false;
    headings_ = OptionGroupHeadings{};
    for (size_t g = 0; g < Groups.size(); ++g) {
        OptionGroup& group = Groups[g];
        group.Frame.Caption = kFreeGroup[g];
        group.Frame.Visible = false;
        for (size_t i = 0; i < group.Buttons.size(); ++i) {
            group.Buttons[i].Visible = false;
            group.Buttons[i].Caption = kFreeButton[g];
            group.Recs[i] = 0;
            group.Buttons[i].Value = i == 0;
            group.Prices[i].Caption.clear();
        }
    }
    for (size_t i = 0; i < Chk.size(); ++i) {
        Chk[i].Visible = false;
        Chk[i].Caption = kFreeChk;
        ChkRecs[i] = 0;
        ChkP[i].Caption.clear();
        Chk[i].Value = 0;
    }
    CHKPF.Visible = false;
}

void PartWiz::ShowRecHelp(int32_t SwRec) {
    // The back colour alternates whenever help moves to another record, so a new text is noticed
    // even if it reads like the last one.
    if (SwRec != HelpRec) {
        HelpRec = SwRec;
        HelpToggle = !HelpToggle;
        Helper.BackColor = HelpToggle ? 0x80FFFF : 0xFFFFFF;
    }
    Helper.Caption.clear();
    // No help is looked up before the page has a first record; a failed lookup or an engine error
    // leaves the helper empty.
    if (CurStep.FirstRec != 0 && WizRs) {
        try {
            WizRs->FindFirst(QStringLiteral("SWRec = ") + vb::Str(SwRec));
            if (!WizRs->NoMatch())
                Helper.Caption = modsqg::FieldToText(WizRs->Fields(field::Helper));
        } catch (const EngineError&) {
            // No help text to show.
        }
    }
    Changed();
}

void PartWiz::ShowDecipherHelp() {
    Helper.Caption =
        QStringLiteral("The order wizard will attempt to decipher a entered order code suffix.");
    Changed();
}

// Only a visible box gives help, so a free box shows nothing.
void PartWiz::Chk_Help(int index) {
    if (index >= 0 && index < kCheckBoxes && Chk[static_cast<size_t>(index)].Visible)
        ShowRecHelp(ChkRecs[static_cast<size_t>(index)]);
}

void PartWiz::OptionHelp(int group, int index) {
    if (index < 0 || index >= kButtonsPerGroup)
        return;
    const OptionGroup& shown = Groups[static_cast<size_t>(group)];
    if (shown.Buttons[static_cast<size_t>(index)].Visible)
        ShowRecHelp(shown.Recs[static_cast<size_t>(index)]);
}

// LstOptRows holds one entry per list line, in the same order, so the list index maps to its
// record. No selection (-1) or an index past the rows gives 0.
int32_t PartWiz::SelectedListRec() const {
    const int index = LstOpt.ListIndex;
    return index >= 0 && static_cast<size_t>(index) < LstOptRows.size()
               ? LstOptRows[static_cast<size_t>(index)].Rec
               : 0;
}

void PartWiz::LstOpt_Help() {
    if (!LstOpt.Visible)
        return;
    ShowRecHelp(SelectedListRec());
}

// Selecting the whole text lets the first key typed replace the shown number.
void PartWiz::TypeIn_GotFocus() {
    if (!FrmTypeIn.Visible)
        return;
    ShowRecHelp(ChkRecs[kTypeInSlot]);
    if (!TypeIn.Text.isEmpty()) {
        TypeIn.SelStart = 0;
        TypeIn.SelLength = static_cast<int>(TypeIn.Text.size());
    }
    Changed();
}

// Only reports on the text; the number is clamped to the bounds when the page is collected on Back
// or Next. Equal bounds fail the Min < Max test and are reported as a data error.
void PartWiz::TypeIn_Change() {
    const QString& text = TypeIn.Text;
    if (!vb::IsNumeric(text)) {
        SetLabInst(QStringLiteral("Should be numeric"));
    } else if (!(TypeInMin < TypeInMax)) {
        SetLabInst(QStringLiteral("Wizard detail error; Max must be > min."),
                   ui::Purpose::DataError);
        ui::Toolkit().Beep();
    } else {
        const double v = vb::Val(text);
        // The bound follows the message, so that the user knows what to type.
        if (v < TypeInMin)
            SetLabInst(QStringLiteral("Must be greater than a min value (") +
                       vb::NumberText(TypeInMin) + u')');
        else if (v > TypeInMax)
            SetLabInst(QStringLiteral("Must be less than a maximum value (") +
                       vb::NumberText(TypeInMax) + u')');
        else
            SetLabInst(QString());
    }
}

void PartWiz::LstOpt_Select(int index) {
    // -1 clears the selection. An index out of range keeps the current selection, and its help is
    // still shown.
    if (index >= -1 && index < LstOpt.ListCount())
        LstOpt.ListIndex = index;
    LstOpt_Help();
}

// Sets only the chosen button of the group and clears the others; an index out of range changes
// nothing.
void PartWiz::OptionSelect(int group, int index) {
    if (index < 0 || index >= kButtonsPerGroup)
        return;
    auto& buttons = Groups[static_cast<size_t>(group)].Buttons;
    for (size_t i = 0; i < buttons.size(); ++i)
        buttons[i].Value = static_cast<int>(i) == index;
    Changed();
}

// A tick stores 1 and a clear stores 0, the values CollectPage tests.
void PartWiz::Chk_Set(int index, bool ticked) {
    if (index < 0 || index >= kCheckBoxes)
        return;
    Chk[static_cast<size_t>(index)].Value = ticked ? 1 : 0;
    Changed();
}

// Runs the same checks as typing into the box.
void PartWiz::TypeIn_Set(const QString& text) {
    TypeIn.Text = text;
    TypeIn_Change();
}

// ---------------------------------------------------------------------------------------------
// Step engine

void PartWiz::Step() {
    if (StepNo < 0 || StepNo >= kMaxSteps) {
        // The history holds 14 pages: the records after page 13 cannot be shown.
        int32_t rec = StepNo > 0 ? Steps[kMaxSteps - 1].LastRec : 0;
        // For a step past the end, rec becomes the record after the last page's LastRec, the one
        // the next page would begin with, and it is named in the message.
        if (WizRs && StepNo > 0) {
            try {
                WizRs->FindFirst(QStringLiteral("SWRec = ") + vb::Str(rec));
                if (!WizRs->NoMatch()) {
                    WizRs->MoveNext();
                    if (!WizRs->EOF_())
                        rec = vb::CLng(WizRs->Fields(field::SWRec).ToDouble());
                }
            } catch (const EngineError&) {
            }
        }
        DataError(QStringLiteral("Error in Wizard Data: record") + vb::Str(rec) +
                  QStringLiteral(" would begin page 15; the wizard has at most 14 pages."));
        // The page is rebuilt at the nearest valid step, so the recursive Step runs in range.
        StepNo = StepNo < 0 ? 0 : kMaxSteps - 1;
        InitialisePage();
        Step();
        return;
    }
    // Returning true retries the failing statement. With no current record on page 0 there are no
    // steps: abandonSaid_ tells Guard that a message already stands, so it skips NoteFault.
    Trap trap(*this, [this](const EngineError& e) {
        ui::Services& toolkit = ui::Toolkit();
        if (e.Number() == catalogue::err::NoCurrentRecord && StepNo == 0) {
            SetLabInst(QStringLiteral("There are no step details."));
            Description.Caption.clear();
            toolkit.SetMousePointer(ui::vbDefault);
            CmdBackNext[0].Enabled = false;
            CmdBackNext[1].Enabled = false;
            CmdEnterCode.Enabled = false;
            abandonSaid_ = true;
            return false;
        }
        const int16_t answer = dialogs::dlgSelOpt::Run(
            e.Description(), 0, {QStringLiteral("Retry ?"), QStringLiteral("Skip Change  ?")},
            QStringLiteral("StepThroughTheData Err: ") + vb::Str(e.Number()));
        // Answer 0 (Retry) tries again; Skip abandons the rest of the page build.
        if (answer == 0)
            return true;
        toolkit.SetMousePointer(ui::vbDefault);
        return false;
    });
    try {
        StepBody();
    } catch (const Abandon& a) {
        if (!trap.Owns(a))
            throw;
    }
    Changed();
}

void PartWiz::StepBody() {
    SetLabInst(QStringLiteral("Step;") + vb::Str(StepNo + 1));
    LstOpt.Clear();
    LstOptRows.clear();
    modsqg::SetListTabStop(LstOpt, 23);
    int listSel = 0;
    // CurStep starts from the history for this step, so answers given earlier are selected again
    // as the controls are added.
    CurStep = Steps[static_cast<size_t>(StepNo)];

    // A page seen before starts at its saved first record. A new page starts after the previous
    // page's last record, or at the first record on page 0, where the grouping choice is reset.
    if (CurStep.FirstRec != 0) {
        if (!Find(QStringLiteral("SWRec = ") + vb::Str(CurStep.FirstRec)))
            ui::Toolkit().Beep();
    } else {
        if (StepNo != 0) {
            if (!Find(QStringLiteral("SWRec = ") +
                      vb::Str(Steps[static_cast<size_t>(StepNo - 1)].LastRec)))
                ui::Toolkit().Beep();
            MoveNext();
        } else {
            MoveFirst();
            MenuSel = 0;
        }
        CurStep.FirstRec = Lng(field::SWRec);
        CurStep.Typ = Text(field::Typ);
        CurStep.Grp = GrpText();
    }

    // A closing record ends the pages: no controls are added and the result is composed.
    bool closing = KindOf(Text(field::Typ)) == ControlKind::Closing;
    if (!closing) {
        const QString grp = GrpText();
        const QString heading = Text(field::SWHeading);
        // An empty or single-space grouping is left out of the list caption.
        LabListCap.Caption = grp > QStringLiteral(" ") ? heading + u' ' + grp : heading;

        for (;;) {
            const Variant menu = Fld(field::Menu);
            // A record is shown when this step shows every record, or when its Menu value fits the
            // grouping chosen on page 0. A null Menu is shown only through the first test.
            bool shown = EveryRecordShown(StepNo, MenuSel);
            if (!shown && !menu.IsNull())
                shown = ShownInGrouping(Guard([&] { return menu.ToDouble(); }), MenuSel);
            if (shown) {
                switch (KindOf(Text(field::Typ))) {
                    case ControlKind::List:
                        AddListEntry(listSel);
                        break;
                    case ControlKind::OptionButton:
                        AddOptionButton();
                        break;
                    case ControlKind::CheckBox:
                        AddCheckBox();
                        break;
                    case ControlKind::TypeIn:
                        AddTypeInBox();
                        break;
                    case ControlKind::None:
                    case ControlKind::Closing:
                        break;
                }
            }

            // Moving on stops at the first record of another page. MovePrevious leaves the cursor
            // on this page's last record for LastRec.
            MoveNext();
            if (AtEnd()) {
                // The records ran out inside the page: it is never shown.
                closing = true;
                break;
            }
            if (!SamePage(Text(field::Typ), GrpText(), CurStep.Typ, CurStep.Grp)) {
                MovePrevious();
                break;
            }
        }
    }

    // If the result cannot be composed, page 0 closes the window. Otherwise the wizard goes back a
    // page with Finish on the forward button, which also stops a running replay.
    if (closing) {
        CurStep.Finished = true;
        MovePrevious();
        CurStep.LastRec = Lng(field::SWRec);
        Steps[static_cast<size_t>(StepNo)] = CurStep;
        if (!ComposeWizardResult()) {
            if (StepNo < 1) {
                Hide();
            } else {
                --StepNo;
                CmdBackNext[1].Caption = kFinish;
                // The window puts the user where the clashing choice was made, when that is an
                // earlier page (deciphering stops on the last page, as it always did).
                if (ClashToItsPage && !ReadHardWay && ClashPage >= 0 && ClashPage < StepNo) {
                    StepNo = ClashPage;
                    CmdBackNext[1].Caption = kNext;
                    CmdBackNext[0].Enabled = StepNo > 0;
                    FocusOnForward = false;
                }
                InitialisePage();
                Step();
            }
        }
        return;
    }

    // Page end.
    CurStep.LastRec = Lng(field::SWRec);
    // The list appears only when at least one row was added, and it opens on the row AddListEntry
    // matched to the saved or deciphered answer (row 0 otherwise).
    if (LstOpt.ListCount() > 0) {
        LabListCap.Visible = true;
        LstOpt.Visible = true;
        LstOpt.ListIndex = listSel;
    }
    Steps[static_cast<size_t>(StepNo)] = CurStep;
    // The pre-selection text appears only on a type A first page; every other page clears it.
    if (CurStep.Typ == QLatin1String("A") && StepNo == 0) {
        LabMenu.Caption = QStringLiteral(
                              "This item requires pre-selection of a major functional grouping "
                              "before the wizard can run.") +
                          kCrLf +
                          QStringLiteral(
                              "Please select one of the functional types.  Options incompatible "
                              "with the type selected will not be displayed in subsequent steps.") +
                          kCrLf + kCrLf +
                          QStringLiteral(
                              "If using the \"Decipher a Existing Order Code\" option the correct "
                              "selection must be made here for the decipher process to work "
                              "correctly.  If it dose not work try it again using a different "
                              "selection.");
        LabMenu.Visible = true;
    } else {
        LabMenu.Caption.clear();
        LabMenu.Visible = false;
    }
    // On a page where only Next can be used, focus goes to it.
    if (!CmdBackNext[0].Enabled && CmdBackNext[1].Enabled)
        FocusOnForward = true;
}

PartWiz::ChoiceRecord PartWiz::ReadChoice() {
    ChoiceRecord choice;
    choice.desc = Text(field::SWDesc);
    choice.price = Fld(field::AddPrice);
    // A null or zero AddPrice counts as no price, so no price text is shown.
    choice.priced = !choice.price.IsNull() && Guard([&] { return choice.price.ToDouble(); }) != 0;
    choice.rec = Lng(field::SWRec);
    return choice;
}

void PartWiz::AddListEntry(int& listSel) {
    const ChoiceRecord choice = ReadChoice();
    const QString price = choice.priced ? Money(choice.price) : QStringLiteral(" ");
    // Description, price and record are separated by tabs; a row with no price has a single space
    // in the price column.
    LstOpt.AddItem(choice.desc % kTab % price % kTab % vb::Str(choice.rec));
    LstOptRows.push_back({choice.rec, price});
    // While deciphering, a record whose positions match the entered code becomes the list answer;
    // a later match on the page replaces an earlier one.
    if (ReadHardWay && RecInHardWayCode())
        CurStep.ListRec = choice.rec;
    if (choice.rec == CurStep.ListRec)
        listSel = LstOpt.ListCount() - 1;
}

void PartWiz::AddOptionButton() {
    const QString heading = Text(field::SWHeading);
    const ChoiceRecord choice = ReadChoice();
    // Buttons are grouped by their record's heading; -1 means both groups already hold other
    // headings.
    const int g = headings_.Join(heading);
    if (g < 0)
        return;  // a third heading on the page: the button is never shown
    OptionGroup& group = Groups[static_cast<size_t>(g)];
    if (!group.Frame.Visible) {
        group.Frame.Caption = heading;
        group.Frame.Visible = true;
    }
    const QString& free = kFreeButton[static_cast<size_t>(g)];
    // The first button still carrying the group's free caption takes the record. When all are
    // taken, the record is not shown.
    size_t i = 0;
    while (i < group.Buttons.size() && group.Buttons[i].Caption != free)
        ++i;
    if (i == group.Buttons.size())
        return;
    // Example: "Coil 24V" becomes that text followed by 92 dots, a tab and the record number.
    group.Buttons[i].Caption =
        PadText(choice.desc, QStringLiteral("."), 100) + kTab + vb::Str(choice.rec);
    group.Recs[i] = choice.rec;
    if (choice.priced)
        group.Prices[i].Caption = Money(choice.price);
    int32_t& stored = CurStep.OptRec[static_cast<size_t>(g)];
    if (ReadHardWay && RecInHardWayCode())
        stored = choice.rec;
    // The button matching the stored answer, whether kept from an earlier visit or set while
    // deciphering, becomes the group's only selected button. If none matches, button 0 stays
    // selected from InitialisePage.
    if (choice.rec == stored) {
        for (size_t k = 0; k < group.Buttons.size(); ++k)
            group.Buttons[k].Value = k == i;
    }
    group.Buttons[i].Visible = true;
}

void PartWiz::AddCheckBox() {
    size_t i = 0;
    while (i < Chk.size() && Chk[i].Caption != kFreeChk)
        ++i;
    // With every box taken, the record is dropped but the check-box frame is still shown.
    if (i == Chk.size()) {
        CHKPF.Visible = true;
        return;
    }
    const ChoiceRecord choice = ReadChoice();
    Chk[i].Caption = PadText(choice.desc, QStringLiteral("."), 100) + kTab + vb::Str(choice.rec);
    ChkRecs[i] = choice.rec;
    if (choice.priced)
        ChkP[i].Caption = Money(choice.price);
    if (ReadHardWay && RecInHardWayCode())
        CurStep.ChkRec[i] = choice.rec;
    // Answers are kept by box position, so a box is ticked when the answer saved for its slot is
    // this record.
    if (CurStep.ChkRec[i] == choice.rec)
        Chk[i].Value = 1;
    Chk[i].Visible = true;
    CHKPF.Visible = true;
}

// The type-in record rides on the seventh check box; its bounds are SWValue
// (the minimum) and SWDesc (the maximum).
void PartWiz::AddTypeInBox() {
    FrmTypeIn.Caption = Text(field::SWHeading);
    const QString desc = PadText(Text(field::SWDesc), QStringLiteral("."), 100);
    const int32_t rec = Lng(field::SWRec);
    Chk[kTypeInSlot].Caption = desc + kTab + vb::Str(rec);
    ChkRecs[kTypeInSlot] = rec;
    TypeIn.MaxLength = 6;
    TypeInMin = Int(field::SWValue);
    // A non-numeric maximum is noted and explained to the user, but the box is still built.
    if (!vb::IsNumeric(Fld(field::SWDesc))) {
        NoteFault(QStringLiteral("the type-in maximum (SWDesc) of record %1 is not numeric")
                      .arg(Lng(field::SWRec)));
        ui::Toolkit().MsgBox(
            QStringLiteral("Wizard types '??T' are for type in boxes that add the typed digits to "
                           "the part extention. They must be entered as follows;") +
                kCrLf + QStringLiteral("      Value = the minimum number that is allowed") + kCrLf +
                QStringLiteral("Description = the maximum number that is allowed") + kCrLf +
                QStringLiteral("The entry must be numeric."),
            ui::vbExclamation, QString::fromLatin1(kWizardTitle), ui::Purpose::DataError);
    }
    TypeInMax = Guard([&] { return vb::CInt(vb::Val(Text(field::SWDesc))); });
    // A saved answer of 0 counts as none, so the box shows the minimum.
    TypeIn.Text = CurStep.ChkRec[7] != 0 ? vb::Str(CurStep.ChkRec[7]) : vb::Str(TypeInMin);
    FrmTypeIn.Visible = true;
    TypeIn.TabStop = true;
    // While deciphering, the number is read from the code at the record's positions. Example: part
    // "AB", separator "-" and Switch 2 give start 5; with SwitchDigits 2 the code needs 6
    // characters, and characters 5 and 6 become the text.
    if (ReadHardWay) {
        const int start =
            static_cast<int>(Part.Caption.size() + SeperatorGlob.size()) + Int(field::Switch);
        const int digits = Int(field::SwitchDigits);
        if (HardWayCode.size() >= start + digits - 1) {
            TypeIn.Text = vb::Mid(HardWayCode, start, digits);
            // A one-character position holds 10 to 35 as "A" to "Z", as AddTypeIn writes them.
            const QChar letter = TypeIn.Text.size() == 1 ? TypeIn.Text.at(0) : QChar();
            if (digits == 1 && letter >= u'A' && letter <= u'Z')
                TypeIn.Text = QString::number(*PositionValue(TypeIn.Text));
        }
    }
}

}  // namespace wizard
