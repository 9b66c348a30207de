/*
 * Wraps a PartWiz form, owned through a unique pointer, for callers that are not its window, and
 * answers questions about it by reading the form's control state: captions, visibility, enabled
 * flags and the record numbers kept beside each control. Actions go through the form's own
 * handlers (CmdBackNext_Click, GO0_Select, Chk_Set, TypeIn_Set), so a session takes the same paths
 * a window's clicks take. Page and TypeInBounds look records up with FindFirst calls, which moves
 * the records' cursor, so CurrentRecord read afterwards reflects those lookups. UseRecords and
 * Records let a reader work on a product's recordset without building any page.
 */
#include "wizard/WizardSession.h"

#include "analysis/CodeExplanation.h"
#include "catalogue/EngineError.h"
#include "startup/VbText.h"
#include "startup/modsqg.h"
#include "wizard/CodeExplainer.h"
#include "wizard/PartWiz.h"
#include "wizard/WizardFields.h"

namespace wizard {

// The form is created once per session and lives exactly as long as it; the header deletes
// copying, so the pointer is never shared between sessions.
WizardSession::WizardSession() : wiz_(std::make_unique<PartWiz>()) {}

WizardSession::~WizardSession() = default;

QString WizardSession::LoadQuery() {
    return PartWiz::LoadQuery();
}

void WizardSession::Load(const QString& part, bool show) {
    // The part reaches the load through the Part caption, so it is set after the reset and before
    // either activation path runs.
    wiz_->ResetWizard();
    wiz_->Part.Caption = part;
    if (show) {
        wiz_->Show();
        wiz_->Activate();
    } else {
        wiz_->Form_Activate();
    }
}

const std::optional<catalogue::EngineError>& WizardSession::LoadError() const {
    return wiz_->LoadError;
}

bool WizardSession::HasRecords() const {
    // A null WizRs (never loaded, or a failed load) and an empty recordset both count as having no
    // records.
    return wiz_->WizRs && wiz_->WizRs->RowCount() > 0;
}

void WizardSession::Unload() {
    wiz_->Form_Unload();
}

ui::Form& WizardSession::Window() {
    return *wiz_;
}

// The checks run in a fixed priority: a cancel outranks a composed result, so a run that composed
// and was then cancelled reports Cancelled. Only a visible form with none of the flags set is on a
// Page; a hidden one is Closed.
Stage WizardSession::State() const {
    if (wiz_->Cancelled())
        return Stage::Cancelled;
    if (wiz_->Composed())
        return Stage::Composed;
    if (wiz_->Paused())
        return Stage::Paused;
    if (wiz_->Refused())
        return Stage::Refused;
    if (!wiz_->Visible())
        return Stage::Closed;
    return Stage::Page;
}

bool WizardSession::Visible() const {
    return wiz_->Visible();
}

int WizardSession::StepNo() const {
    return wiz_->StepNo;
}

bool WizardSession::CanGoForward() const {
    // Index 1 of CmdBackNext is the forward button and index 0 is Back, as Page reads them too.
    return wiz_->CmdBackNext[1].Enabled;
}

QString WizardSession::Part() const {
    return wiz_->Part.Caption;
}

QString WizardSession::Status() const {
    return wiz_->LabInst.Caption;
}

bool WizardSession::StatusIsDataError() const {
    return wiz_->StatusIsDataError();
}

QStringList WizardSession::Notes() const {
    QStringList notes;
    // Empty slots are dropped, so an index into this list need not match the form's Notes slot.
    for (const QString& note : wiz_->Notes) {
        if (!note.isEmpty())
            notes << note;
    }
    return notes;
}

QStringList WizardSession::Faults() const {
    return wiz_->RunFaults;
}

long WizardSession::CurrentRecord() const {
    return wiz_->CurrentSwRec();
}

// The order is list rows (only while the list is visible), then option buttons, then visible check
// boxes, then the type-in record. The buttons interleave across groups: group 0 button 0, group 1
// button 0, group 0 button 1, and so on.
std::vector<Choice> WizardSession::Choices() const {
    const PartWiz& wiz = *wiz_;
    std::vector<Choice> choices;
    if (wiz.LstOpt.Visible) {
        for (const PartWiz::ListEntry& row : wiz.LstOptRows)
            choices.push_back({ControlKind::List, 0, row.Rec});
    }
    // Button by button across both groups, as the page is read.
    for (size_t i = 0; i < kButtonsPerGroup; ++i) {
        for (size_t g = 0; g < wiz.Groups.size(); ++g) {
            if (wiz.Groups[g].Buttons[i].Visible) {
                choices.push_back(
                    {ControlKind::OptionButton, static_cast<int>(g), wiz.Groups[g].Recs[i]});
            }
        }
    }
    for (size_t i = 0; i < wiz.Chk.size(); ++i) {
        if (wiz.Chk[i].Visible)
            choices.push_back({ControlKind::CheckBox, 0, wiz.ChkRecs[i]});
    }
    if (const auto record = TypeInRecord())
        choices.push_back({ControlKind::TypeIn, 0, *record});
    return choices;
}

bool WizardSession::Shows(long record) const {
    // Rebuilds the whole choice list on each call.
    for (const Choice& choice : Choices()) {
        if (choice.record == record)
            return true;
    }
    return false;
}

// Every matching visible control is acted on, not only the first: a record shown both in the list
// and in a button group gets both selections. The result is true when any matched. Hidden controls
// are skipped even when their record matches. Check boxes are only ticked here; UntickChecks
// clears them.
bool WizardSession::Choose(long record) {
    PartWiz& wiz = *wiz_;
    bool shown = false;
    if (wiz.LstOpt.Visible) {
        for (size_t i = 0; i < wiz.LstOptRows.size(); ++i) {
            if (wiz.LstOptRows[i].Rec == record) {
                wiz.LstOpt_Select(static_cast<int>(i));
                shown = true;
            }
        }
    }
    // Groups 0 and 1 are tried by index, each through its own select handler.
    for (int i = 0; i < kButtonsPerGroup; ++i) {
        const auto k = static_cast<size_t>(i);
        if (wiz.Groups[0].Buttons[k].Visible && wiz.Groups[0].Recs[k] == record) {
            wiz.GO0_Select(i);
            shown = true;
        }
        if (wiz.Groups[1].Buttons[k].Visible && wiz.Groups[1].Recs[k] == record) {
            wiz.GO1_Select(i);
            shown = true;
        }
    }
    for (int i = 0; i < kCheckBoxes; ++i) {
        const auto k = static_cast<size_t>(i);
        if (wiz.Chk[k].Visible && wiz.ChkRecs[k] == record) {
            wiz.Chk_Set(i, true);
            shown = true;
        }
    }
    return shown;
}

void WizardSession::UntickChecks() {
    for (int i = 0; i < kCheckBoxes; ++i) {
        // Only visible boxes are cleared, through Chk_Set, so the form reacts as it would to a
        // click.
        if (wiz_->Chk[static_cast<size_t>(i)].Visible)
            wiz_->Chk_Set(i, false);
    }
}

std::optional<long> WizardSession::TypeInRecord() const {
    if (!wiz_->FrmTypeIn.Visible)
        return std::nullopt;
    // The type-in box's record is kept in the check-box record array at kTypeInSlot; a hidden
    // type-in frame means none, whatever that slot holds.
    return wiz_->ChkRecs[kTypeInSlot];
}

void WizardSession::Type(long number) {
    // The number reaches the form as text, as if it had been typed into the box.
    wiz_->TypeIn_Set(QString::number(number));
}

namespace {

// The description and help text of a record of the loaded product.
PageOption Option(PartWiz& wiz, long record, const QString& price, bool selected) {
    PageOption option;
    option.record = record;
    // The price is trimmed, so the padding of the list row or label is not kept.
    option.price = price.trimmed();
    option.selected = selected;
    // A record that is not found leaves text and help empty; an engine error keeps whatever fields
    // were already read, so one unreadable record never loses the whole page.
    try {
        wiz.WizRs->FindFirstNumber(field::SWRec, static_cast<double>(record));
        if (!wiz.WizRs->NoMatch()) {
            option.text = modsqg::FieldToText(wiz.WizRs->Fields(field::SWDesc));
            option.help = modsqg::FieldToText(wiz.WizRs->Fields(field::Helper));
        }
    } catch (const catalogue::EngineError&) {
        // Shown with the texts read so far.
    }
    return option;
}

// A hidden frame gives no group at all. Only visible buttons become options, each marked selected
// from its Value.
std::optional<PageGroup> ButtonGroup(PartWiz& wiz, const OptionGroup& shown) {
    if (!shown.Frame.Visible)
        return std::nullopt;
    PageGroup group;
    group.caption = shown.Frame.Caption;
    for (size_t i = 0; i < shown.Buttons.size(); ++i) {
        const ui::OptionButton& button = shown.Buttons[i];
        if (button.Visible) {
            group.options.push_back(
                Option(wiz, shown.Recs[i], shown.Prices[i].Caption, button.Value));
        }
    }
    return group;
}

}  // namespace

// Each Option call looks up a record with FindFirstNumber and so moves WizRs's cursor; that is why
// the header asks for the page only after the last press.
WizardPage WizardSession::Page() {
    PartWiz& wiz = *wiz_;
    WizardPage page;
    page.step = wiz.StepNo;
    page.description = wiz.Description.Caption;
    page.basePrice = wiz.BasePrice.Caption;
    page.status = wiz.LabInst.Caption;
    // The menu text is given only while its label is visible, and is empty otherwise even when the
    // caption holds text.
    page.menu = wiz.LabMenu.Visible ? wiz.LabMenu.Caption : QString();
    page.help = wiz.Helper.Caption;
    page.back = wiz.CmdBackNext[0].Enabled;
    page.forward = wiz.CmdBackNext[1].Caption;
    page.forwardEnabled = wiz.CmdBackNext[1].Enabled;
    if (wiz.LstOpt.Visible) {
        PageGroup list;
        list.caption = wiz.LabListCap.Caption;
        for (size_t i = 0; i < wiz.LstOptRows.size(); ++i) {
            const PartWiz::ListEntry& row = wiz.LstOptRows[i];
            // A row is selected when its index equals ListIndex; an index outside the rows selects
            // none.
            list.options.push_back(
                Option(wiz, row.Rec, row.Price, static_cast<int>(i) == wiz.LstOpt.ListIndex));
        }
        page.list = std::move(list);
    }
    for (const OptionGroup& shown : wiz.Groups) {
        if (auto group = ButtonGroup(wiz, shown))
            page.groups.push_back(std::move(*group));
    }
    // The check boxes form one caption-less group, attached only when at least one box is visible,
    // so a page without boxes has no checks.
    PageGroup checks;
    for (size_t i = 0; i < wiz.Chk.size(); ++i) {
        if (wiz.Chk[i].Visible) {
            checks.options.push_back(
                Option(wiz, wiz.ChkRecs[i], wiz.ChkP[i].Caption, wiz.Chk[i].Value == 1));
        }
    }
    if (!checks.options.empty())
        page.checks = std::move(checks);
    if (const auto record = TypeInRecord()) {
        PageTypeIn typeIn;
        typeIn.record = *record;
        typeIn.caption = wiz.FrmTypeIn.Caption;
        // The type-in reuses Option's lookup with no price and keeps only its description.
        typeIn.text = Option(wiz, *record, QString(), false).text;
        typeIn.minimum = wiz.TypeInMin;
        typeIn.maximum = wiz.TypeInMax;
        typeIn.value = wiz.TypeIn.Text;
        page.typeIn = std::move(typeIn);
    }
    return page;
}

void WizardSession::Forward() {
    // The same press as the window's forward button.
    wiz_->CmdBackNext_Click(1);
}

void WizardSession::EnterCode() {
    wiz_->CmdEnterCode_Click();
}

void WizardSession::SetBeforeDecipherPress(std::function<void()> hook) {
    wiz_->BeforeDecipherPress = std::move(hook);
}

std::optional<Composition> WizardSession::Result() const {
    const PartWiz& wiz = *wiz_;
    if (!wiz.Composed())
        return std::nullopt;
    Composition result;
    result.part = wiz.Part.Caption;
    result.separator = wiz.SeperatorGlob;
    result.suffix = wiz.OrderSuffix;
    // A product with zero composed digits has no suffix; its code is then the part alone.
    result.hasSuffix = wiz.ComposedDigits != 0;
    result.price = wiz.ComposedPrice;
    result.lines = wiz.LstResults.Items;
    result.notes = Notes();
    result.unsettled = wiz.UnsettledPositions;
    result.unfilled = wiz.UnfilledPositions;
    return result;
}

QStringList WizardSession::Copy() {
    // Presses the forward button, then splits DetailsGlob on CRLF. For example "A\r\nB\r\n" splits
    // into "A", "B" and "". The trailing empty entry is dropped, which leaves two lines.
    wiz_->CmdBackNext_Click(1);
    QStringList lines = wiz_->DetailsGlob.split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

void WizardSession::OnScreen() {
    // These are the same two flags the window's constructor sets on the form.
    wiz_->ClashToItsPage = true;
    wiz_->ExplainDecipher = true;
}

void WizardSession::OfferSavedDetails(const QStringList& lines) {
    wiz_->SavedResult = lines;
}

std::vector<KeptNumber> WizardSession::KeptNumbers() const {
    std::vector<KeptNumber> kept;
    // Walks steps 0 through StepNo, capped at kMaxSteps. A step kept a number when its
    // ChkRec[kTypeInSlot] is non-zero, and the next slot holds the number used. For example, with
    // StepNo 2 and step 1 holding 57 and then 10, the result is {57, 10}.
    for (int i = 0; i <= wiz_->StepNo && i < PartWiz::kMaxSteps; ++i) {
        const StepRec& step = wiz_->Steps[static_cast<size_t>(i)];
        if (step.ChkRec[kTypeInSlot] != 0)
            kept.push_back({step.ChkRec[kTypeInSlot], step.ChkRec[kTypeInSlot + 1]});
    }
    return kept;
}

std::optional<std::pair<long, long>> WizardSession::TypeInBounds(long record) {
    try {
        // Finds the record through a text criterion. The minimum comes from SWValue; the maximum
        // comes from SWDesc's text passed through vb::Val. Both no match and an engine error give
        // none.
        wiz_->WizRs->FindFirst(QStringLiteral("SWRec = ") + QString::number(record));
        if (wiz_->WizRs->NoMatch())
            return std::nullopt;
        const long minimum = vb::CInt(wiz_->WizRs->Fields(field::SWValue).ToDouble());
        const long maximum =
            vb::CInt(vb::Val(modsqg::FieldToText(wiz_->WizRs->Fields(field::SWDesc))));
        return std::pair(minimum, maximum);
    } catch (const catalogue::EngineError&) {
        return std::nullopt;
    }
}

bool WizardSession::SuffixLength(int& length) {
    int16_t width = 0;
    if (!wiz_->DetermineSuffixWidth(width))
        return false;
    // The length is read from the record the cursor stands on once DetermineSuffixWidth succeeds:
    // Switch + SwitchDigits − 1, so 3 and 5 give 7.
    length = vb::CInt(wiz_->WizRs->Fields(field::Switch).ToDouble() +
                      wiz_->WizRs->Fields(field::SwitchDigits).ToDouble() - 1);
    return true;
}

QString WizardSession::EnteredSuffix() const {
    return wiz_->EnteredSuffix;
}

QString WizardSession::HardWayCode() const {
    return wiz_->HardWayCode;
}

const std::optional<CodeComparison>& WizardSession::Comparison() const {
    return wiz_->Comparison;
}

analysis::ProductRecords WizardSession::ProductRecords(const std::set<long>& shown) {
    return ReadProductRecords(*wiz_, shown);
}

void WizardSession::UseRecords(const QString& part, std::unique_ptr<catalogue::Recordset> records) {
    // Sets the part and the records directly, with no reset and no page; the recordset's ownership
    // moves into the form.
    wiz_->Part.Caption = part;
    wiz_->WizRs = std::move(records);
}

catalogue::Recordset& WizardSession::Records() {
    // Throws the engine's own error type, so reader callers handle it like any other record
    // failure.
    if (!wiz_->WizRs)
        throw catalogue::EngineError(catalogue::err::ObjectNotSet,
                                     QStringLiteral("The wizard's records are not open."));
    return *wiz_->WizRs;
}

QString WizardSession::SwitchCode() {
    return wiz_->SwitchCode();
}

std::optional<std::pair<int16_t, int16_t>> WizardSession::GroupRowCol(int16_t sw) {
    int16_t row = 0;
    int16_t col = 0;
    // When the parse fails, the values left in row and col are discarded.
    if (!wiz_->ParseGroupRowCol(row, col, sw))
        return std::nullopt;
    return std::pair(row, col);
}

}  // namespace wizard
