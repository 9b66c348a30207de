#pragma once

#include "catalogue/DBEngine.h"
#include "catalogue/EngineError.h"
#include "ui/Controls.h"
#include "ui/Form.h"
#include "ui/Services.h"
#include "wizard/PageRules.h"
#include "wizard/WizardSession.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace wizard {

// One page of the wizard: where it starts and ends among the records, and its answers.
struct StepRec {
    int32_t ListRec = 0;
    std::array<int32_t, 2> OptRec{};  // the chosen button of each option group
    std::array<int32_t, 8> ChkRec{};  // on a type-in page: (6) the record, (7) the number typed
    QString Typ;
    QString Grp;
    int32_t FirstRec = 0;  // 0: the page has not been built yet
    int32_t LastRec = 0;
    bool Finished = false;  // the page is the closing step
};

// One position of the order code suffix.
struct SuffixPosRec {
    QString Digits;
    bool Filled = false;
    bool Double = false;  // a second chosen option wrote here: the "Double" directive decides
};

// One of a page's two option groups: its frame (captioned with the heading), its buttons and
// their prices.
struct OptionGroup {
    ui::Frame Frame;
    std::array<ui::OptionButton, kButtonsPerGroup> Buttons;
    std::array<ui::Label, kButtonsPerGroup> Prices;
    std::array<int32_t, kButtonsPerGroup> Recs{};  // the record each button shows (0: none)
};

// The order wizard: loads one product's switch and option records, builds one page per option
// group, keeps the answers page by page, checks the exclusion rules and composes the order code
// and its result lines. The page controls are plain state; the window (wizard/qt) shows them and
// calls the handlers below.
class PartWiz final : public ui::Form {
    Q_DECLARE_TR_FUNCTIONS(PartWiz)

public:
    static constexpr int kMaxSteps = WizardSession::kMaxPages;
    static constexpr int kMaxSuffixPos = WizardSession::kMaxSuffixPos;
    static constexpr int kNotes = 21;

    PartWiz();  // the form's load
    ~PartWiz() override;
    PartWiz(const PartWiz&) = delete;
    PartWiz& operator=(const PartWiz&) = delete;

    QString FormName() const override { return QStringLiteral("PartWiz"); }
    // Closing from the title bar is Cancel.
    void CloseFromTitleBar() override { CmdCancel_Click(); }
    // Once on show: the records load and page 0 is built (Form_Activate).
    void Activate() override { Form_Activate(); }

    // The load query of a product's wizard records; the part number is its one parameter.
    static QString LoadQuery();
    // Entry: runs the wizard modally for a part; true unless cancelled, with the result lines
    // (as Copy put them on the clipboard) in Details.
    static bool TreeRun(const QString& PartToOrder, QString& Details);

    // --- The stage the wizard stands at (its buttons' captions say it to the user) ---
    // The closing step composed a result: the forward button offers Copy, or Close once copied.
    bool Composed() const;
    // The closing step was refused (or a page could not be built): the forward button is back on
    // Finish, on the last page, for a change of answer.
    bool Refused() const;
    // Deciphering stopped on the functional grouping page for the user's choice (Continue).
    bool Paused() const;
    // The user cancelled the wizard.
    bool Cancelled() const;
    // The status line says a fault of the wizard records (as the data error boxes do).
    bool StatusIsDataError() const;

    // --- Form events ---
    void Form_Activate();
    void Form_Unload();

    // --- Handlers the view calls ---
    void CmdBackNext_Click(int Index);
    void CmdCancel_Click();
    void CmdEnterCode_Click();
    void CmdEnterCode_GotFocus() { ShowDecipherHelp(); }
    void CmdEnterCode_MouseMove() { ShowDecipherHelp(); }
    // Shows what each position of the deciphered code means (offered after a decipher whose
    // rebuilt code differs from the one entered).
    void CmdExplain_Click();
    void Chk_Help(int index);  // got focus or mouse move
    void GO0_Help(int index) { OptionHelp(0, index); }
    void GO1_Help(int index) { OptionHelp(1, index); }
    void LstOpt_Help();  // click or mouse move: the selected entry's help
    void TypeIn_GotFocus();
    void TypeIn_Change();
    // The user's answers (the view calls these before the handlers above read them).
    void LstOpt_Select(int index);
    void GO0_Select(int index) { OptionSelect(0, index); }
    void GO1_Select(int index) { OptionSelect(1, index); }
    void Chk_Set(int index, bool ticked);
    void TypeIn_Set(const QString& text);

    // --- Public routines ---
    void ResetWizard();
    void ReadHardWayInitalise();
    bool DetermineSuffixWidth(int16_t& SuffixWidth);
    bool ParseGroupRowCol(int16_t& Row, int16_t& Col, int16_t& Switch);
    QString SwitchCode();
    bool CreateNewSuffixFromWizardResults(int16_t& NoOfDigits);
    void DetermineAlternateCodes(const QString& Suffix);
    static QString FormatHeading(const QString& Heading);
    static QString PadText(const QString& Text, const QString& Fill, int16_t Width);
    // The value SwitchCode wrote into a position, read back as the fill rules read it: a number,
    // or one letter A to Z for 10 to 35. Characters that are no value give none.
    static std::optional<int> PositionValue(const QString& digits);

    // --- Page controls (the names the window's controls carry) ---
    ui::Label LabListCap;
    ui::ListBox LstOpt;
    // The record each choice control shows, kept as the page is filled (0: none); the page is
    // read back from these, never from the captions.
    struct ListEntry {
        int32_t Rec = 0;
        QString Price;  // the added price shown, blank when none
    };
    std::vector<ListEntry> LstOptRows;              // beside LstOpt.Items
    std::array<OptionGroup, kOptionGroups> Groups;  // the window's FrmGn0/GO0 and FrmGn1/GO1
    std::array<ui::CheckBox, kCheckBoxes> Chk;
    std::array<ui::Label, kCheckBoxes> ChkP;
    std::array<int32_t, kCheckBoxes> ChkRecs{};  // slot kTypeInSlot: the type-in record
    ui::Control CHKPF;
    ui::Frame FrmTypeIn;
    ui::TextBox TypeIn;
    ui::Label LabInst, LabMenu, Helper, Part, Description, BasePrice;
    ui::ListBox LstResults;
    std::array<ui::CommandButton, 2> CmdBackNext;
    ui::CommandButton CmdCancel, CmdEnterCode;
    ui::CommandButton CmdExplain;  // "Explain...", shown after a differing decipher
    bool FocusOnForward = false;   // the forward button was given the focus
    // After a refused combination the page where the later of the two clashing choices was
    // made is shown (the window sets this), not the last page; deciphering and callers that
    // are not the window keep the last page.
    bool ClashToItsPage = false;
    // The window's deciphering says more than the comparison's message (whose text callers
    // that are not the window read as it is): the box adds the first wrong position of the
    // code entered, and a code that deciphers cleanly is said on the status line.
    bool ExplainDecipher = false;

    // --- Run state ---
    std::unique_ptr<catalogue::Recordset> WizRs;
    bool FirstActivate = true;
    int16_t StepNo = 0;
    StepRec CurStep;
    std::array<StepRec, kMaxSteps> Steps{};
    SuffixPosRec CurPos;
    std::array<SuffixPosRec, kMaxSuffixPos + 1> SuffixPos{};
    int16_t MenuSel = 0;
    int16_t TypeInMin = 0, TypeInMax = 0;
    QString TypeInNote;  // a typed number that Next brought within its bounds, said once
    QString SeperatorGlob;
    QString OrderSuffix;
    QString DetailsGlob;
    double TotalPrice = 0;
    bool ReadHardWay = false;
    QString HardWayCode;
    QString EnteredSuffix;
    bool DecipherPaused = false;
    // The last decipher's comparison, when the codes differed.
    std::optional<CodeComparison> Comparison;
    // The page of the later of the two choices the last composition refused together (-1: it
    // refused nothing).
    int16_t ClashPage = -1;
    std::array<QString, kNotes> Notes;
    int32_t HelpRec = 0;
    bool HelpToggle = false;

    // What the last composition produced (for the headless driver).
    int16_t ComposedDigits = 0;
    double ComposedPrice = 0;
    // The suffix positions it marked "?" (two chosen options wrote there and no "Double" record
    // settles it) and "x" (nothing wrote there and no fill rule filled it).
    std::vector<int> UnsettledPositions;
    std::vector<int> UnfilledPositions;
    // The calibration details typed in this run, by the option's record: asked again (after
    // Back and Finish) the dialog shows them, not the catalogue's defaults.
    std::map<int32_t, QStringList> TypedDetails;
    // The result lines of an earlier composition of this code (a quote line rebuilt through
    // deciphering): an option's calibration details found there are offered when nothing was
    // typed for it in this run, in place of the catalogue's defaults.
    QStringList SavedResult;
    // The load query's failure, when the user gave up on it.
    std::optional<catalogue::EngineError> LoadError;
    // Engine and data errors the run went past: a statement whose error the user skipped (the
    // page or step it belonged to is left incomplete) and faults of the wizard records that
    // were reported. A result composed after one of them is not to be trusted.
    QStringList RunFaults;

    // The record the cursor of WizRs stands on (0 without one); the headless driver reads it to
    // answer the calibration dialog for the right option.
    int32_t CurrentSwRec() const;
    // The record of the selected list entry (0 without one).
    int32_t SelectedListRec() const;

    // Runs before deciphering presses the forward button itself on a page (the headless driver
    // notes which records the page showed).
    std::function<void()> BeforeDecipherPress;

private:
    // Error traps: a routine with a trap decides, for each engine error of a statement, whether
    // the statement is tried again or the routine gives up.
    using Handler = std::function<bool(const catalogue::EngineError&)>;
    struct Abandon {
        size_t depth;
    };
    class Trap;
    std::vector<Handler> traps_;
    // Set by a trap that gives up on an error the wizard answers itself (no step details, no
    // ordering details): that is the run's outcome, not a fault it went past.
    bool abandonSaid_ = false;
    QString dataErrorStatus_;       // the status line set as a data error, while shown
    OptionGroupHeadings headings_;  // the headings of the page being built
    template <typename F>
    auto Guard(F&& op) -> decltype(op());

    // Record access through the trap of the running routine.
    catalogue::Recordset& Rs();
    catalogue::Variant Fld(const catalogue::FieldName& name);
    QString Text(const catalogue::FieldName& name);
    double Num(const catalogue::FieldName& name);
    int16_t Int(const catalogue::FieldName& name);
    int32_t Lng(const catalogue::FieldName& name);
    QString GrpText();
    QString Money(const catalogue::Variant& amount);
    bool Find(const QString& criteria, bool first = true);
    void MoveFirst();
    void MoveNext();
    void MovePrevious();
    bool AtEnd();

    StepRec& StepAt(int index);
    void SetLabInst(const QString& text, ui::Purpose purpose = ui::Purpose::General);
    void SetPart(const QString& text);
    void DataError(const QString& text);
    void NoteFault(const QString& text);
    void NoteFault(const catalogue::EngineError& e);
    bool PositionsFit(int p, int digits);

    void ClearSteps();
    void ClearSuffix();
    void InitialisePage();
    void Step();
    void StepBody();
    // One shown record on the page being built, by its control kind.
    void AddListEntry(int& listSel);
    void AddOptionButton();
    void AddCheckBox();
    void AddTypeInBox();
    // What a list entry, option button or check box shows of its record.
    struct ChoiceRecord {
        QString desc;
        catalogue::Variant price;
        bool priced = false;  // an added price that is neither Null nor 0
        int32_t rec = 0;
    };
    ChoiceRecord ReadChoice();
    void OptionHelp(int group, int index);
    void OptionSelect(int group, int index);
    bool RecInHardWayCode();
    void ShowRecHelp(int32_t SwRec);
    void ShowDecipherHelp();
    void CollectPage();

    bool ComposeWizardResult();
    bool AddSelectionDetails(bool WithDetails);
    // The calibration texts SavedResult holds for the option with this heading and description
    // and these labels; `texts` is left as it is when the lines do not hold them all.
    void SavedDetails(const QString& head, const QString& desc, const QStringList& labels,
                      bool quantity, QStringList& texts) const;
    bool AddTypeIn(int32_t number);
    // Writes a chosen option's characters at position p over `digits` positions; a position
    // written twice gets its Double flag.
    void WriteSuffixPosition(int p, int digits, const QString& code);
    double AddPriceOfRow();  // the current row's AddPrice, 0 when null
    bool FillFromRow(int p);
    bool ApplyFillRules(int p, bool& filled);
    bool ApplyRefuseIfRowCol(bool& Refused);
    bool ApplyRefuseRowCol(bool& Refused);
    bool ApplyRefuse(bool greater, bool& Refused);
    bool ChosenRecords(int page, std::vector<int32_t>& records);

    void DecipherReplay();
    // The first wrong position of the code entered as the comparison box's last paragraph
    // (with the line breaks before it); empty when the explainer finds none.
    QString FirstWrongPosition();
};

}  // namespace wizard
