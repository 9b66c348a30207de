#include "wizard/PartWiz.h"

#include "analysis/AlternateCodes.h"
#include "dialogs/dlgEd.h"
#include "dialogs/dlgSelOpt.h"
#include "startup/VbText.h"
#include "startup/modsqg.h"
#include "ui/Services.h"

#include <cmath>
#include <cstdlib>

namespace wizard {

namespace {

using catalogue::EngineError;
using catalogue::Variant;

const QString kCrLf = QStringLiteral("\r\n");
const QString kTab = QStringLiteral("\t");
constexpr const char* kWizardTitle = "ZELT Order Wizard";

const QString kFree0 = QStringLiteral("FrmGn0");
const QString kFree1 = QStringLiteral("FrnGn1");
const QString kFreeGO0 = QStringLiteral("GO0");
const QString kFreeGO1 = QStringLiteral("GO1");
const QString kFreeChk = QStringLiteral("CHK");
const QString kFreeTypeIn = QStringLiteral("Initalise");

const QString kNext = QStringLiteral("Next >");
const QString kFinish = QStringLiteral("Finish");
const QString kCopy = QStringLiteral("Copy");
const QString kClose = QStringLiteral("Close");
const QString kContinue = QStringLiteral("Continue");
const QString kCanceled = QStringLiteral("Canceled");

const QString kNoOrderingDetails = QStringLiteral("There are no ordering details for this product");

// The number a control carries after its n-th tab, as the old Val and CLng read it.
int32_t RecordAfterTab(const QString& text, int16_t n) {
    return vb::CLng(vb::Val(modsqg::GetWordAfter(text, kTab, n)));
}

// A whole number read from text the way CInt did: text that is no number is a type mismatch.
int16_t TextToInt(const QString& text) {
    if (!vb::IsNumeric(text))
        throw EngineError(catalogue::err::TypeMismatch, QStringLiteral("Type mismatch"));
    return vb::CInt(vb::Val(text));
}

QChar CharFromCode(double code) {
    const int32_t value = vb::CLng(code);
    if (value < 0 || value > 0xFFFF)
        throw EngineError(5, QStringLiteral("Invalid procedure call or argument"));
    return QChar(static_cast<char16_t>(value));
}

// Money as the currency type keeps it: four decimals.
double RoundMoney(double amount) {
    return std::round(amount * 10000.0) / 10000.0;
}

}  // namespace

// An error trap of one routine: installed for the routine's life, consulted by every statement
// of the routine and of the routines it calls that have no trap of their own.
class PartWiz::Trap final {
public:
    Trap(PartWiz& wiz, Handler handler) : wiz_(wiz) {
        wiz_.traps_.push_back(std::move(handler));
        depth_ = wiz_.traps_.size();
    }
    ~Trap() { wiz_.traps_.pop_back(); }
    Trap(const Trap&) = delete;
    Trap& operator=(const Trap&) = delete;
    bool Owns(const Abandon& a) const { return a.depth == depth_; }

private:
    PartWiz& wiz_;
    size_t depth_;
};

template <typename F>
auto PartWiz::Guard(F&& op) -> decltype(op()) {
    for (;;) {
        try {
            return op();
        } catch (const EngineError& e) {
            if (traps_.empty())
                throw;
            // Copy: the handler may install traps of its own (a dialog, a nested routine).
            const size_t depth = traps_.size();
            Handler handler = traps_.back();
            if (!handler(e))
                throw Abandon{depth};
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Form life

PartWiz::PartWiz() {
    CmdBackNext[0].Caption = QStringLiteral("< &Back");
    CmdBackNext[1].Caption = kNext;
    CmdCancel.Caption = QStringLiteral("Cancel");
    CmdEnterCode.Caption = QStringLiteral("Decipher a Existing Order Code");
    LabMenu.Visible = false;
    LstResults.Visible = false;
    Helper.BackColor = 0xFFFFFF;
    ResetWizard();
}

PartWiz::~PartWiz() = default;

void PartWiz::ResetWizard() {
    FirstActivate = true;
    OrderSuffix.clear();
    ReadHardWayInitalise();
    ClearSteps();
}

void PartWiz::ReadHardWayInitalise() {
    ReadHardWay = false;
    for (QString& note : Notes)
        note.clear();
}

void PartWiz::ClearSteps() {
    CurStep = StepRec{};
    Steps.fill(CurStep);
    StepNo = 0;
    CmdBackNext[0].Enabled = false;
    CmdBackNext[1].Enabled = true;
    CmdBackNext[1].Caption = kNext;
    LstResults.Visible = false;
    InitialisePage();
}

void PartWiz::ClearSuffix() {
    CurPos = SuffixPosRec{QStringLiteral("0"), false, false};
    TotalPrice = 0;
    SuffixPos.fill(CurPos);
    SeperatorGlob.clear();
}

QString PartWiz::LoadQuery() {
    return QStringLiteral("SELECT DISTINCTROW obParts.Item, obParts.Description, ") +
           QStringLiteral("obParts.P_Sell, ") +
           QStringLiteral(
               "obPartsExtention.SwRec , obPartsExtention.Menu, obPartsExtention.Switch, "
               "obPartsExtention.SwitchDigits, ") +
           QStringLiteral(
               "obPartsExtention.SWValue, obPartsExtention.SWCode, obPartsExtention.Grp, "
               "obPartsOptions.Typ, ") +
           QStringLiteral("obPartsOptions.SWHeading, obPartsOptions.SWDesc, ") +
           QStringLiteral("obPartsOptions.AddPrice, ") +
           QStringLiteral(
               "obPartsOptions.Hed1, obPartsOptions.Cal1, obPartsOptions.Hed2, "
               "obPartsOptions.Cal2, obPartsOptions.Hed3, ") +
           QStringLiteral("obPartsOptions.Cal3, obPartsOptions.Helper ") + kCrLf +
           QStringLiteral(
               "FROM ( obParts INNER JOIN obPartsExtention ON obParts.Item = "
               "obPartsExtention.Item) ") +
           QStringLiteral(
               "INNER JOIN obPartsOptions ON obPartsExtention.SWCode = obPartsOptions.SWCode ") +
           QStringLiteral("WHERE obParts.Item = ? AND obPartsExtention.Ns = null ") +
           QStringLiteral(
               "ORDER BY obPartsExtention.Grp, obPartsOptions.Typ, obPartsExtention.SWValue, "
               "obPartsExtention.Switch;");
}

void PartWiz::Form_Activate() {
    ui::Services& toolkit = ui::Toolkit();
    if (!FirstActivate) {
        toolkit.SetMousePointer(ui::vbDefault);
        return;
    }
    toolkit.SetMousePointer(ui::vbHourglass);
    StepNo = 0;
    FirstActivate = false;
    const QString sql = LoadQuery();

    Trap trap(*this, [this, &sql, &toolkit](const EngineError& e) {
        if (e.Number() == catalogue::err::NoCurrentRecord) {
            SetLabInst(kNoOrderingDetails);
            Description.Caption.clear();
            toolkit.SetMousePointer(ui::vbDefault);
            return false;
        }
        // The query as it ran, with the part number shown where it was bound.
        QString shown = sql;
        shown.replace(QStringLiteral("= ?"), QStringLiteral("= '") + Part.Caption + u'\'');
        const int answer =
            toolkit.MsgBox(QStringLiteral("Query:") + kCrLf + shown + kCrLf + e.Description(),
                           ui::vbRetryCancel + ui::vbCritical, QString());
        if (answer == ui::vbRetry)
            return true;
        Description.Caption.clear();
        toolkit.SetMousePointer(ui::vbDefault);
        LoadError = e;
        return false;
    });
    try {
        SetLabInst(QStringLiteral("Selecting Records..."));
        Guard([&] {
            if (!modsqg::CatalogueDatabase)
                throw EngineError(91, QStringLiteral("The catalogue is not open."));
            WizRs = modsqg::CatalogueDatabase->OpenRecordset(sql, catalogue::dbOpenSnapshot,
                                                             {Part.Caption});
        });
        MoveFirst();
        Description.Caption = Text("Description");
        BasePrice.Caption = QStringLiteral("Base Price: ") +
                            Guard([&] { return vb::FormatCurrency(Fld("P_Sell")); });
        Step();
        toolkit.SetMousePointer(ui::vbDefault);
    } catch (const Abandon& a) {
        if (!trap.Owns(a))
            throw;
    }
    Changed();
}

void PartWiz::Form_Unload() {
    if (WizRs) {
        try {
            WizRs->Close();
        } catch (const EngineError&) {
        }
        WizRs.reset();
    }
    ui::Toolkit().DoEvents();
}

bool PartWiz::TreeRun(const QString& PartToOrder, QString& OrderCode, QString& Details) {
    PartWiz wiz;
    wiz.ResetWizard();
    wiz.SetPart(PartToOrder);
    // The first showing activates the form: the records load and page 0 is built.
    wiz.OnChanged = [&wiz] {
        if (wiz.Visible() && wiz.FirstActivate)
            wiz.Form_Activate();
    };
    ui::Toolkit().ShowModal(wiz);
    wiz.OnChanged = nullptr;
    const bool done = wiz.CmdCancel.Caption != kCanceled;
    if (done)
        Details = wiz.DetailsGlob;
    OrderCode.clear();
    wiz.Form_Unload();
    return done;
}

// ---------------------------------------------------------------------------------------------
// Record access

catalogue::Recordset& PartWiz::Rs() {
    if (!WizRs)
        throw EngineError(91, QStringLiteral("Object variable or With block variable not set"));
    return *WizRs;
}

Variant PartWiz::Fld(const char* name) {
    return Guard([&] { return Rs().Fields(QString::fromLatin1(name)); });
}

QString PartWiz::Text(const char* name) {
    return Guard([&] { return Rs().Fields(QString::fromLatin1(name)).ToText(); });
}

double PartWiz::Num(const char* name) {
    return Guard([&] { return Rs().Fields(QString::fromLatin1(name)).ToDouble(); });
}

int16_t PartWiz::Int(const char* name) {
    return Guard([&] { return vb::CInt(Rs().Fields(QString::fromLatin1(name)).ToDouble()); });
}

int32_t PartWiz::Lng(const char* name) {
    return Guard([&] { return vb::CLng(Rs().Fields(QString::fromLatin1(name)).ToDouble()); });
}

// Money as the currency format writes it; an amount beyond the currency's range is an
// overflow (error 6) for the running routine's trap, not an error that leaves the wizard.
QString PartWiz::Money(const Variant& amount) {
    return Guard([&] { return vb::FormatCurrency(amount); });
}

QString PartWiz::GrpText() {
    return Guard([&] { return modsqg::FieldToText(Rs().Fields(QStringLiteral("Grp"))); });
}

bool PartWiz::Find(const QString& criteria, bool first) {
    return Guard([&] {
        if (first)
            Rs().FindFirst(criteria);
        else
            Rs().FindNext(criteria);
        return !Rs().NoMatch();
    });
}

void PartWiz::MoveFirst() {
    Guard([&] { Rs().MoveFirst(); });
}

void PartWiz::MoveNext() {
    Guard([&] { Rs().MoveNext(); });
}

void PartWiz::MovePrevious() {
    Guard([&] { Rs().MovePrevious(); });
}

bool PartWiz::AtEnd() {
    return Guard([&] { return Rs().EOF_(); });
}

int32_t PartWiz::CurrentSwRec() const {
    if (!WizRs || WizRs->EOF_() || WizRs->BOF())
        return 0;
    try {
        return vb::CLng(WizRs->Fields(QStringLiteral("SWRec")).ToDouble());
    } catch (const EngineError&) {
        return 0;
    }
}

StepRec& PartWiz::StepAt(int index) {
    if (index < 0 || index >= kMaxSteps)
        throw EngineError(catalogue::err::SubscriptOutOfRange,
                          QStringLiteral("Subscript out of range"));
    return Steps[static_cast<size_t>(index)];
}

void PartWiz::SetLabInst(const QString& text) {
    LabInst.Caption = text;
    Changed();  // status texts show at once, before a long operation ends
}

void PartWiz::SetPart(const QString& text) {
    Part.Caption = text;
    Changed();
}

void PartWiz::DataError(const QString& text) {
    ui::Services& toolkit = ui::Toolkit();
    toolkit.Beep();
    toolkit.MsgBox(text, ui::vbExclamation, QString::fromLatin1(kWizardTitle));
}

// The suffix buffer holds positions 0 to 13; a record that would write beyond it is a fault of
// the catalogue, reported instead of written.
bool PartWiz::PositionsFit(int p, int digits) {
    const int last = digits > 1 ? p + digits - 1 : p;
    if (p >= 0 && last <= kMaxSuffixPos)
        return true;
    DataError(QStringLiteral("Error in Wizard Data: record") + vb::Str(CurrentSwRec()) +
              QStringLiteral(" writes suffix positions") + vb::Str(p) + QStringLiteral(" to") +
              vb::Str(last) + QStringLiteral("; an order code has at most 13 positions."));
    return false;
}

// ---------------------------------------------------------------------------------------------
// Suffix layout

bool PartWiz::DetermineSuffixWidth(int16_t& SuffixWidth) {
    SetLabInst(QStringLiteral("Determining Suffix length and SeperatorGlob;"));
    modsqg::SetListTabStop(LstResults, 10);
    Trap trap(*this, [](const EngineError& e) {
        const QString caption =
            QStringLiteral("Determine Group/SuffixWidth Err: ") + vb::Str(e.Number());
        if (e.Number() == catalogue::err::InvalidUseOfNull) {
            ui::Toolkit().MsgBox(QStringLiteral("Group has dot been filled in SuffixWidth"),
                                 ui::vbExclamation, caption);
            return false;
        }
        return dialogs::dlgSelOpt::Run(
                   e.Description(), 32,
                   {QStringLiteral("Retry ?"), QStringLiteral("Skip Change  ?")}, caption) == 0;
    });
    try {
        if (!Find(QStringLiteral("SWCode = 'SuffixWidth'"))) {
            SetLabInst(
                QStringLiteral("Error in Wizard Data: MUST contain a \"SuffixWidth\" record."));
            ui::Toolkit().Beep();
            return false;
        }
        SuffixWidth = Int("Switch");
        SeperatorGlob = Text("Grp");
        if (!SeperatorGlob.startsWith(u'Z')) {
            SetLabInst(
                QStringLiteral("SuffixWidth rec must have \"Z\" as first char in group fld."));
            ui::Toolkit().Beep();
            return false;
        }
        SeperatorGlob = SeperatorGlob.mid(1);
        return true;
    } catch (const Abandon& a) {
        if (!trap.Owns(a))
            throw;
        return false;
    }
}

bool PartWiz::ParseGroupRowCol(int16_t& Row, int16_t& Col, int16_t& Switch) {
    const int16_t quoted = Switch;
    Trap trap(*this, [quoted](const EngineError&) {
        ui::Toolkit().MsgBox(
            QStringLiteral("Error in Directive Parameters. Switch:") + vb::Str(quoted),
            ui::vbExclamation, QStringLiteral("Wizard Darta Error"));
        return false;
    });
    try {
        QString grp = vb::Trim(Text("Grp"));
        if (grp.startsWith(u'Z'))
            grp = grp.mid(1);
        Row = Guard(
            [&] { return TextToInt(modsqg::GetDelimitedPart(grp, QStringLiteral(","), true)); });
        Col = Guard(
            [&] { return TextToInt(modsqg::GetDelimitedPart(grp, QStringLiteral(","), false)); });
        return true;
    } catch (const Abandon& a) {
        if (!trap.Owns(a))
            throw;
        return false;
    }
}

QString PartWiz::SwitchCode() {
    const double v = Num("SWValue");
    const int32_t d = Guard([&] { return vb::CLng(Num("SwitchDigits")); });
    return Guard([&] {
        if (v < 0)
            return vb::Right(QStringLiteral("???") + CharFromCode(std::fabs(v)), d);
        if (d == 1 && v > 9)
            return QString(CharFromCode(v + 55));
        return vb::Right(QStringLiteral("000") + vb::NumberText(v), d);
    });
}

// ---------------------------------------------------------------------------------------------
// Page controls

QString PartWiz::PadText(const QString& Text, const QString& Fill, int16_t Width) {
    const int width = Width < 0 ? 0 : Width;
    const QChar fill = Fill.isEmpty() ? QChar(u' ') : Fill.at(0);
    return (Text.left(width) + QString(width, fill)).left(width);
}

QString PartWiz::FormatHeading(const QString& Heading) {
    return Heading + u' ';
}

void PartWiz::InitialisePage() {
    FrmTypeIn.Visible = false;
    FrmTypeIn.Caption = kFreeTypeIn;
    TypeIn.TabStop = false;
    LabListCap.Visible = false;
    LstOpt.Visible = false;
    FrmGn0.Caption = kFree0;
    FrmGn0.Visible = false;
    FrmGn1.Caption = kFree1;
    FrmGn1.Visible = false;
    for (size_t i = 0; i < 9; ++i) {
        GO0[i].Visible = false;
        GO0[i].Caption = kFreeGO0;
        GO0[i].Value = i == 0;
        GO0P[i].Caption.clear();
        GO1[i].Visible = false;
        GO1[i].Caption = kFreeGO1;
        GO1[i].Value = i == 0;
        GO1P[i].Caption.clear();
        if (i < 8) {
            Chk[i].Visible = false;
            Chk[i].Caption = kFreeChk;
            ChkP[i].Caption.clear();
            Chk[i].Value = 0;
        }
    }
    CHKPF.Visible = false;
}

void PartWiz::ShowRecHelp(int32_t SwRec) {
    if (SwRec != HelpRec) {
        HelpRec = SwRec;
        HelpToggle = !HelpToggle;
        Helper.BackColor = HelpToggle ? 0x80FFFF : 0xFFFFFF;
    }
    Helper.Caption.clear();
    if (CurStep.FirstRec != 0 && WizRs) {
        try {
            WizRs->FindFirst(QStringLiteral("SWRec = ") + vb::Str(SwRec));
            if (!WizRs->NoMatch())
                Helper.Caption = modsqg::FieldToText(WizRs->Fields(QStringLiteral("Helper")));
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

namespace {
template <typename Control>
bool HelpFor(const Control& control, int16_t field, int32_t& rec) {
    if (!control.Visible)
        return false;
    try {
        rec = RecordAfterTab(control.Caption, field);
        return true;
    } catch (const EngineError&) {
        return false;
    }
}
}  // namespace

void PartWiz::Chk_Help(int index) {
    int32_t rec = 0;
    if (index >= 0 && index < 8 && HelpFor(Chk[static_cast<size_t>(index)], 1, rec))
        ShowRecHelp(rec);
}

void PartWiz::GO0_Help(int index) {
    int32_t rec = 0;
    if (index >= 0 && index < 9 && HelpFor(GO0[static_cast<size_t>(index)], 1, rec))
        ShowRecHelp(rec);
}

void PartWiz::GO1_Help(int index) {
    int32_t rec = 0;
    if (index >= 0 && index < 9 && HelpFor(GO1[static_cast<size_t>(index)], 1, rec))
        ShowRecHelp(rec);
}

void PartWiz::LstOpt_Help() {
    if (!LstOpt.Visible)
        return;
    try {
        ShowRecHelp(RecordAfterTab(LstOpt.Text(), 2));
    } catch (const EngineError&) {
    }
}

void PartWiz::TypeIn_GotFocus() {
    if (!FrmTypeIn.Visible)
        return;
    try {
        ShowRecHelp(RecordAfterTab(Chk[6].Caption, 1));
    } catch (const EngineError&) {
    }
    if (!TypeIn.Text.isEmpty()) {
        TypeIn.SelStart = 0;
        TypeIn.SelLength = static_cast<int>(TypeIn.Text.size());
    }
    Changed();
}

void PartWiz::TypeIn_Change() {
    const QString& text = TypeIn.Text;
    if (!vb::IsNumeric(text)) {
        SetLabInst(QStringLiteral("Should be numeric"));
    } else if (!(TypeInMin < TypeInMax)) {
        SetLabInst(QStringLiteral("Wizard detail error; Max must be > min."));
        ui::Toolkit().Beep();
    } else {
        const double v = vb::Val(text);
        if (v < TypeInMin)
            SetLabInst(QStringLiteral("Must be greater than a min value"));
        else if (v > TypeInMax)
            SetLabInst(QStringLiteral("Must be less than a maximum value"));
        else
            SetLabInst(QString());
    }
}

void PartWiz::LstOpt_Select(int index) {
    if (index >= -1 && index < LstOpt.ListCount())
        LstOpt.ListIndex = index;
    LstOpt_Help();
}

void PartWiz::GO0_Select(int index) {
    if (index < 0 || index >= 9)
        return;
    for (size_t i = 0; i < 9; ++i)
        GO0[i].Value = static_cast<int>(i) == index;
    Changed();
}

void PartWiz::GO1_Select(int index) {
    if (index < 0 || index >= 9)
        return;
    for (size_t i = 0; i < 9; ++i)
        GO1[i].Value = static_cast<int>(i) == index;
    Changed();
}

void PartWiz::Chk_Set(int index, bool ticked) {
    if (index < 0 || index >= 8)
        return;
    Chk[static_cast<size_t>(index)].Value = ticked ? 1 : 0;
    Changed();
}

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
        if (WizRs && StepNo > 0) {
            try {
                WizRs->FindFirst(QStringLiteral("SWRec = ") + vb::Str(rec));
                if (!WizRs->NoMatch()) {
                    WizRs->MoveNext();
                    if (!WizRs->EOF_())
                        rec = vb::CLng(WizRs->Fields(QStringLiteral("SWRec")).ToDouble());
                }
            } catch (const EngineError&) {
            }
        }
        DataError(QStringLiteral("Error in Wizard Data: record") + vb::Str(rec) +
                  QStringLiteral(" would begin page 15; the wizard has at most 14 pages."));
        StepNo = StepNo < 0 ? 0 : kMaxSteps - 1;
        InitialisePage();
        Step();
        return;
    }
    Trap trap(*this, [this](const EngineError& e) {
        ui::Services& toolkit = ui::Toolkit();
        if (e.Number() == catalogue::err::NoCurrentRecord && StepNo == 0) {
            SetLabInst(QStringLiteral("There are no step details."));
            Description.Caption.clear();
            toolkit.SetMousePointer(ui::vbDefault);
            CmdBackNext[0].Enabled = false;
            CmdBackNext[1].Enabled = false;
            CmdEnterCode.Enabled = false;
            return false;
        }
        const int16_t answer = dialogs::dlgSelOpt::Run(
            e.Description(), 0, {QStringLiteral("Retry ?"), QStringLiteral("Skip Change  ?")},
            QStringLiteral("StepThroughTheData Err: ") + vb::Str(e.Number()));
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
    modsqg::SetListTabStop(LstOpt, 23);
    int listSel = 0;
    CurStep = Steps[static_cast<size_t>(StepNo)];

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
        CurStep.FirstRec = Lng("SWRec");
        CurStep.Typ = Text("Typ");
        CurStep.Grp = GrpText();
    }

    bool closing = Text("Typ").startsWith(u'Z');
    if (!closing) {
        const QString grp = GrpText();
        const QString heading = Text("SWHeading");
        LabListCap.Caption = grp > QStringLiteral(" ") ? heading + u' ' + grp : heading;

        for (;;) {
            const Variant menu = Fld("Menu");
            bool shown = StepNo == 0 || MenuSel == 0;
            if (!shown && !menu.IsNull()) {
                const double m = Guard([&] { return menu.ToDouble(); });
                shown = m == 0 || m == MenuSel;
            }
            if (shown) {
                const QString typ = Text("Typ");
                if (typ.size() <= 2) {
                    const QString desc = Text("SWDesc");
                    const Variant price = Fld("AddPrice");
                    const bool priced =
                        !price.IsNull() && Guard([&] { return price.ToDouble(); }) != 0;
                    const int32_t rec = Lng("SWRec");
                    LstOpt.AddItem(desc + kTab + (priced ? Money(price) : QStringLiteral(" ")) +
                                   kTab + vb::Str(rec));
                    if (ReadHardWay && RecInHardWayCode())
                        CurStep.ListRec = rec;
                    if (rec == CurStep.ListRec)
                        listSel = LstOpt.ListCount() - 1;
                } else if (typ.endsWith(u'-')) {
                    const QString heading = Text("SWHeading");
                    const QString desc = Text("SWDesc");
                    const Variant price = Fld("AddPrice");
                    const bool priced =
                        !price.IsNull() && Guard([&] { return price.ToDouble(); }) != 0;
                    const int32_t rec = Lng("SWRec");
                    if (FrmGn0.Caption == kFree0) {
                        FrmGn0.Caption = heading;
                        FrmGn0.Visible = true;
                    }
                    std::array<ui::OptionButton, 9>* buttons = nullptr;
                    std::array<ui::Label, 9>* prices = nullptr;
                    int32_t* stored = nullptr;
                    const QString* sentinel = nullptr;
                    if (FrmGn0.Caption == heading) {
                        buttons = &GO0;
                        prices = &GO0P;
                        stored = &CurStep.Opt0Rec;
                        sentinel = &kFreeGO0;
                    } else {
                        if (FrmGn1.Caption == kFree1) {
                            FrmGn1.Caption = heading;
                            FrmGn1.Visible = true;
                        }
                        if (FrmGn1.Caption == heading) {
                            buttons = &GO1;
                            prices = &GO1P;
                            stored = &CurStep.Opt1Rec;
                            sentinel = &kFreeGO1;
                        }
                    }
                    if (buttons) {
                        size_t i = 0;
                        while (i < 9 && (*buttons)[i].Caption != *sentinel)
                            ++i;
                        if (i < 9) {
                            (*buttons)[i].Caption =
                                PadText(desc, QStringLiteral("."), 100) + kTab + vb::Str(rec);
                            if (priced)
                                (*prices)[i].Caption = Money(price);
                            if (ReadHardWay && RecInHardWayCode())
                                *stored = rec;
                            if (rec == *stored) {
                                for (size_t k = 0; k < 9; ++k)
                                    (*buttons)[k].Value = k == i;
                            }
                            (*buttons)[i].Visible = true;
                        }
                    }
                } else if (typ.endsWith(u'+')) {
                    size_t i = 0;
                    while (i < 8 && Chk[i].Caption != kFreeChk)
                        ++i;
                    if (i >= 8) {
                        CHKPF.Visible = true;
                    } else {
                        const QString desc = Text("SWDesc");
                        const Variant price = Fld("AddPrice");
                        const bool priced =
                            !price.IsNull() && Guard([&] { return price.ToDouble(); }) != 0;
                        const int32_t rec = Lng("SWRec");
                        Chk[i].Caption =
                            PadText(desc, QStringLiteral("."), 100) + kTab + vb::Str(rec);
                        if (priced)
                            ChkP[i].Caption = Money(price);
                        if (ReadHardWay && RecInHardWayCode())
                            CurStep.ChkRec[i] = rec;
                        if (CurStep.ChkRec[i] == rec)
                            Chk[i].Value = 1;
                        Chk[i].Visible = true;
                        CHKPF.Visible = true;
                    }
                } else if (typ.endsWith(u'T')) {
                    FrmTypeIn.Caption = Text("SWHeading");
                    Chk[6].Caption = PadText(Text("SWDesc"), QStringLiteral("."), 100) + kTab +
                                     vb::Str(Lng("SWRec"));
                    TypeIn.MaxLength = 6;
                    TypeInMin = Int("SWValue");
                    if (!vb::IsNumeric(Fld("SWDesc"))) {
                        ui::Toolkit().MsgBox(
                            QStringLiteral("Wizard types '??T' are for type in boxes that add the "
                                           "typed digits to the part extention. They must be "
                                           "entered as follows;") +
                                kCrLf +
                                QStringLiteral("      Value = the minimum number that is allowed") +
                                kCrLf +
                                QStringLiteral("Description = the maximum number that is allowed") +
                                kCrLf + QStringLiteral("The entry must be numeric."),
                            ui::vbExclamation, QString::fromLatin1(kWizardTitle));
                    }
                    TypeInMax = Guard([&] { return vb::CInt(vb::Val(Text("SWDesc"))); });
                    TypeIn.Text =
                        CurStep.ChkRec[7] != 0 ? vb::Str(CurStep.ChkRec[7]) : vb::Str(TypeInMin);
                    FrmTypeIn.Visible = true;
                    TypeIn.TabStop = true;
                    if (ReadHardWay) {
                        const int start =
                            static_cast<int>(Part.Caption.size() + SeperatorGlob.size()) +
                            Int("Switch");
                        const int digits = Int("SwitchDigits");
                        if (HardWayCode.size() >= start + digits - 1)
                            TypeIn.Text = vb::Mid(HardWayCode, start, digits);
                    }
                }
            }

            MoveNext();
            if (AtEnd()) {
                // The records ran out inside the page: it is never shown.
                closing = true;
                break;
            }
            if (Text("Typ").left(1) != CurStep.Typ.left(1) || GrpText() != CurStep.Grp) {
                MovePrevious();
                break;
            }
        }
    }

    if (closing) {
        CurStep.Finished = true;
        MovePrevious();
        CurStep.LastRec = Lng("SWRec");
        Steps[static_cast<size_t>(StepNo)] = CurStep;
        if (!ComposeWizardResult()) {
            if (StepNo < 1) {
                Hide();
            } else {
                --StepNo;
                CmdBackNext[1].Caption = kFinish;
                InitialisePage();
                Step();
            }
        }
        return;
    }

    // Page end.
    CurStep.LastRec = Lng("SWRec");
    if (LstOpt.ListCount() > 0) {
        LabListCap.Visible = true;
        LstOpt.Visible = true;
        LstOpt.ListIndex = listSel;
    }
    Steps[static_cast<size_t>(StepNo)] = CurStep;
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
    if (!CmdBackNext[0].Enabled && CmdBackNext[1].Enabled)
        FocusOnForward = true;
}

bool PartWiz::RecInHardWayCode() {
    const int n = static_cast<int>(SeperatorGlob.size() + Part.Caption.size());
    const int s = Int("Switch");
    const int d = Guard([&] { return vb::CLng(Num("SwitchDigits")); });
    const QString code = SwitchCode();
    if (s <= 0)
        return false;
    if (HardWayCode.size() < n - 1 + s + d)
        return false;
    return vb::Mid(HardWayCode, n + s, d) == code;
}

// ---------------------------------------------------------------------------------------------
// Navigation

void PartWiz::CollectPage() {
    CurStep.Typ = Text("Typ");
    CurStep.Grp = GrpText();
    CurStep.ListRec = Guard([&] { return RecordAfterTab(LstOpt.Text(), 2); });
    if (FrmGn0.Caption != kFree0) {
        for (const auto& button : GO0) {
            if (button.Value) {
                CurStep.Opt0Rec = Guard([&] { return RecordAfterTab(button.Caption, 1); });
                break;
            }
        }
    }
    for (const auto& button : GO1) {
        if (button.Value) {
            CurStep.Opt1Rec = Guard([&] { return RecordAfterTab(button.Caption, 1); });
            break;
        }
    }
    for (size_t i = 0; i < 8; ++i) {
        if (Chk[i].Caption == kFreeChk)
            continue;
        if (i == 6 && FrmTypeIn.Caption != kFreeTypeIn) {
            CurStep.ChkRec[6] = Guard([&] { return RecordAfterTab(Chk[6].Caption, 1); });
            // A typed number beyond any range overflows (error 6) through the handler's trap.
            if (Guard([&] { return vb::Val(TypeIn.Text); }) > TypeInMax)
                TypeIn.Text = vb::NumberText(TypeInMax);
            if (Guard([&] { return vb::Val(TypeIn.Text); }) < TypeInMin)
                TypeIn.Text = vb::NumberText(TypeInMin);
            CurStep.ChkRec[7] = Guard([&] { return vb::CLng(vb::Val(TypeIn.Text)); });
            break;
        }
        CurStep.ChkRec[i] =
            Chk[i].Value == 1 ? Guard([&] { return RecordAfterTab(Chk[i].Caption, 1); }) : 0;
    }
}

void PartWiz::CmdBackNext_Click(int Index) {
    ui::Services& toolkit = ui::Toolkit();
    if (Index == 1) {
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
        if (StepNo == 0) {
            MenuSel = Find(QStringLiteral("SWRec = ") + QString::number(CurStep.ListRec))
                          ? Int("Menu")
                          : int16_t{0};
        }
        if (Index == 1) {
            if (!CurStep.Finished) {
                ++StepNo;
                CmdBackNext[0].Enabled = true;
                FocusOnForward = true;
            }
        } else {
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
        if (CmdBackNext[1].Caption == kContinue) {
            CmdBackNext[1].Caption = kNext;
            CmdEnterCode_Click();
        }
    } catch (const Abandon& a) {
        if (!trap.Owns(a))
            throw;
    }
    Changed();
}

void PartWiz::CmdCancel_Click() {
    CmdCancel.Caption = kCanceled;
    Hide();
}

// ---------------------------------------------------------------------------------------------
// Composition

bool PartWiz::ComposeWizardResult() {
    LstResults.Visible = true;
    ClearSuffix();
    LstResults.Clear();
    modsqg::SetListTabStop(LstResults, 40);
    SetLabInst(QStringLiteral("Determining Order Code;"));
    ComposedDigits = 0;
    ComposedPrice = 0;

    auto abandon = [this] {
        LstResults.Visible = false;
        return false;
    };

    LstResults.AddItem(Text("Description"));
    LstResults.AddItem(FormatHeading(QStringLiteral("Part Number:")) + Text("Item"));

    for (int i = 0; i <= StepNo; ++i) {
        CurStep = Steps[static_cast<size_t>(i)];
        auto found = [this](int32_t rec) {
            if (Find(QStringLiteral("SWRec = ") + vb::Str(rec)))
                return true;
            ui::Toolkit().Beep();
            return false;
        };
        if (CurStep.ListRec != 0 && found(CurStep.ListRec)) {
            if (!AddSelectionDetails(Text("Typ") != QLatin1String("A")))
                return abandon();
        }
        for (int32_t rec : {CurStep.Opt0Rec, CurStep.Opt1Rec}) {
            if (rec != 0 && found(rec)) {
                if (!AddSelectionDetails(Num("SWValue") != 0))
                    return abandon();
            }
        }
        for (size_t k = 0; k < 8; ++k) {
            const int32_t rec = CurStep.ChkRec[k];
            if (rec == 0 || !found(rec))
                continue;
            if (k == 6 && Text("Typ").endsWith(u'T')) {
                if (!AddTypeIn(CurStep.ChkRec[7]))
                    return abandon();
                break;
            }
            if (!AddSelectionDetails(true))
                return abandon();
        }
    }

    bool refused = false;
    ApplyRefuseIfRowCol(refused);
    if (refused)
        return abandon();
    ApplyRefuseRowCol(refused);
    if (refused)
        return abandon();

    int16_t noOfDigits = 0;
    if (!CreateNewSuffixFromWizardResults(noOfDigits))
        return abandon();

    const QString item = Text("Item");
    LstResults.Items[1] = FormatHeading(QStringLiteral("Part Number:")) + item +
                          (noOfDigits != 0 ? SeperatorGlob + OrderSuffix : QString());
    const double price = RoundMoney(Guard([&] {
                                        const Variant sell = Fld("P_Sell");
                                        return sell.IsNull() ? 0.0 : sell.ToDouble();
                                    }) +
                                    TotalPrice);
    LstResults.AddItem(FormatHeading(QStringLiteral("Price:")) + Money(Variant::Double(price)));
    SetLabInst(QStringLiteral("Complete !!"));
    CmdBackNext[1].Caption = kCopy;
    Helper.Caption = QStringLiteral(
        "Press Copy to retrieve the wizard result for use in your word processor or fax order.");

    if (!ReadHardWay)
        ReadHardWayInitalise();
    bool any = false;
    for (const QString& note : Notes) {
        if (note.isEmpty())
            break;
        if (!any) {
            LstResults.AddItem(QStringLiteral("-"));
            LstResults.AddItem(QStringLiteral("NOTE:"));
            any = true;
        }
        LstResults.AddItem(note);
    }
    // With all 21 notes filled no empty line follows them.
    if (any && Notes[kNotes - 1].isEmpty())
        LstResults.AddItem(QString());
    ComposedDigits = noOfDigits;
    ComposedPrice = price;
    return true;
}

bool PartWiz::AddSelectionDetails(bool WithDetails) {
    const QString heading = Text("SWHeading");
    const QString typ = Text("Typ");
    const QString grp = GrpText();
    const QString desc = Text("SWDesc");
    const QString head =
        typ.size() < 3 && grp > QStringLiteral(" ") ? heading + u' ' + grp : heading;
    const QString line = FormatHeading(head) + desc;

    bool quantity = false;
    if (typ.size() >= 2) {
        if (typ.at(1) == u'M') {
            WithDetails = false;
        } else if (typ.at(1) == u'Q') {
            quantity = true;
            WithDetails = true;
        }
    }

    const int p = Int("Switch");
    const int d = Int("SwitchDigits");
    const QString code = SwitchCode();
    if (!PositionsFit(p, d))
        return false;
    WriteSuffixPosition(p, d, code);

    const double price = AddPriceOfRow();
    auto addLine = [&] {
        if (price != 0)
            TotalPrice = RoundMoney(TotalPrice + price);
        LstResults.AddItem(line);
    };
    if (!WithDetails) {
        addLine();
        return true;
    }

    QStringList labels;
    QStringList texts;
    const char* const heds[] = {"Hed1", "Hed2", "Hed3"};
    const char* const cals[] = {"Cal1", "Cal2", "Cal3"};
    for (int i = 0; i < 3; ++i) {
        const QString label = Guard([&] { return modsqg::FieldToText(Fld(heds[i])); });
        if (label.isEmpty())
            break;
        labels << label;
        texts << Guard([&] { return modsqg::FieldToText(Fld(cals[i])); });
    }
    if (labels.isEmpty()) {
        addLine();
        return true;
    }

    const QString prompt = QStringLiteral("Additional information required;") + kCrLf +
                           QStringLiteral("     ") + head + u' ' + desc + kCrLf + kCrLf +
                           Guard([&] { return modsqg::FieldToText(Fld("Helper")); });
    const std::vector<int16_t> lengths(static_cast<size_t>(labels.size()), 30);
    if (!dialogs::dlgEd::FldsEdit(prompt, texts, labels, lengths,
                                  QStringLiteral("Addition Information Required"), QString()))
        return false;

    auto addDetails = [&](int from) {
        for (int i = from; i < labels.size(); ++i)
            LstResults.AddItem(FormatHeading(QStringLiteral("  ") + labels[i]) + texts.value(i));
    };
    if (!quantity) {
        addLine();
        addDetails(0);
        return true;
    }
    const double q = Guard([&] { return vb::Val(texts.value(0)); });
    if (price == 0) {
        addLine();
    } else {
        const double amount = q * price;
        // A quantity too large for money overflows as the currency total did (error 6), through
        // the running routine's trap.
        const QString each = Money(Variant::Double(price));
        const QString total = Money(Variant::Double(amount));
        TotalPrice = RoundMoney(TotalPrice + amount);
        LstResults.AddItem(line + QStringLiteral(" (") + vb::Str(q) + QStringLiteral(" x ") + each +
                           QStringLiteral(" = ") + total + u')');
    }
    addDetails(1);
    return true;
}

void PartWiz::WriteSuffixPosition(int p, int digits, const QString& code) {
    CurPos = SuffixPos[static_cast<size_t>(p)];
    if (CurPos.Filled)
        CurPos.Double = true;
    if (digits > 1) {
        CurPos.Digits.clear();
        CurPos.Filled = true;
        for (int k = p + 1; k <= p + digits - 1; ++k)
            SuffixPos[static_cast<size_t>(k)] = CurPos;
    }
    CurPos.Digits = code;
    CurPos.Filled = true;
    SuffixPos[static_cast<size_t>(p)] = CurPos;
}

double PartWiz::AddPriceOfRow() {
    const Variant priceField = Fld("AddPrice");
    return priceField.IsNull() ? 0.0 : Guard([&] { return priceField.ToDouble(); });
}

bool PartWiz::AddTypeIn(int32_t number) {
    const QString line = Text("SWHeading") + kTab + vb::Str(number);
    const int p = Int("Switch");
    const int d = Int("SwitchDigits");
    if (!PositionsFit(p, d))
        return false;
    const QString typed = vb::NumberText(number);
    QString digits;
    if (d > 1) {
        digits = vb::Right(QStringLiteral("000") + typed, d);
    } else if (number <= 9) {
        digits = typed;
    } else {
        // As SwitchCode writes values above 9 in one character: 10 is "A".
        digits = QString(Guard([&] { return CharFromCode(number + 55.0); }));
    }
    WriteSuffixPosition(p, d, digits);
    const double price = AddPriceOfRow();
    if (price != 0)
        TotalPrice = RoundMoney(TotalPrice + price);
    LstResults.AddItem(line);
    return true;
}

bool PartWiz::CreateNewSuffixFromWizardResults(int16_t& NoOfDigits) {
    if (!DetermineSuffixWidth(NoOfDigits))
        return false;
    if (NoOfDigits > kMaxSuffixPos) {
        DataError(QStringLiteral("Error in Wizard Data: the \"SuffixWidth\" record") +
                  vb::Str(CurrentSwRec()) + QStringLiteral(" asks for") + vb::Str(NoOfDigits) +
                  QStringLiteral(" suffix positions; an order code has at most 13."));
        return false;
    }
    OrderSuffix.clear();
    for (int p = 1; p <= NoOfDigits; ++p) {
        CurPos = SuffixPos[static_cast<size_t>(p)];
        if (CurPos.Double) {
            if (Find(QStringLiteral("SWCode = 'Double' AND Switch = ") + QString::number(p))) {
                if (!FillFromRow(p))
                    return false;
            } else {
                OrderSuffix += u'?';
                ui::Toolkit().Beep();
            }
        } else if (CurPos.Filled) {
            OrderSuffix += CurPos.Digits;
        } else {
            bool filled = false;
            if (!ApplyFillRules(p, filled))
                return false;
            if (!filled) {
                OrderSuffix += u'x';
                ui::Toolkit().Beep();
            }
        }
    }
    MoveFirst();
    return true;
}

bool PartWiz::FillFromRow(int p) {
    const int d = Int("SwitchDigits");
    const QString code = SwitchCode();
    if (!PositionsFit(p, d))
        return false;
    CurPos.Digits.clear();
    CurPos.Filled = true;
    // The continuation positions add nothing of their own, and no "?" either.
    SuffixPosRec continuation = CurPos;
    continuation.Double = false;
    for (int k = p + 1; k <= p + d - 1; ++k)
        SuffixPos[static_cast<size_t>(k)] = continuation;
    CurPos.Digits = code;
    SuffixPos[static_cast<size_t>(p)] = CurPos;
    OrderSuffix += code;
    return true;
}

namespace {
// The value SwitchCode wrote into a position, read back: a number, or one letter A to Z for 10
// to 35. Characters that are no value give none.
std::optional<int> PositionValue(const QString& digits) {
    if (digits.size() == 1 && digits.at(0) >= u'A' && digits.at(0) <= u'Z')
        return digits.at(0).unicode() - u'A' + 10;
    if (!vb::IsNumeric(digits))
        return std::nullopt;
    try {
        return vb::CInt(vb::Val(digits));
    } catch (const EngineError&) {
        return std::nullopt;
    }
}
}  // namespace

bool PartWiz::ApplyFillRules(int p, bool& filled) {
    filled = false;
    const QString criteria =
        QStringLiteral("Switch = ") + QString::number(p) + QStringLiteral(" And Typ = 'ZZZ' ");
    bool found = Find(criteria, true);
    while (found && !AtEnd()) {
        const QString code = Guard([&] { return modsqg::FieldToText(Fld("SWCode")); });
        const bool ifEqual = code == QLatin1String("Fill_if_Row_Col");
        if (ifEqual || code == QLatin1String("Fill_NotRow_Col")) {
            int16_t row = 0, col = 0, sw = static_cast<int16_t>(p);
            if (ParseGroupRowCol(row, col, sw)) {
                std::optional<int> value;
                if (row >= 0 && row <= kMaxSuffixPos)
                    value = PositionValue(SuffixPos[static_cast<size_t>(row)].Digits);
                const bool equal = value && *value == col;
                if (equal == ifEqual) {
                    filled = true;
                    return FillFromRow(p);
                }
            }
        } else if (code == QLatin1String("Empty")) {
            filled = true;
            return FillFromRow(p);
        }
        found = Find(criteria, false);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Exclusion rules

bool PartWiz::ApplyRefuseIfRowCol(bool& Refused) {
    return ApplyRefuse(false, Refused);
}

bool PartWiz::ApplyRefuseRowCol(bool& Refused) {
    return ApplyRefuse(true, Refused);
}

bool PartWiz::ApplyRefuse(bool greater, bool& Refused) {
    ui::Services& toolkit = ui::Toolkit();
    Refused = false;
    const QString criteria = greater ? QStringLiteral("SWCode = 'Refuse_RowCol>' ")
                                     : QStringLiteral("SWCode = 'RefuseIf_RowCol' ");
    if (!Find(criteria, true))
        return true;
    int32_t rule = Lng("SWRec");
    // Each rule is checked once; a rule that cannot be found again must not restart the walk.
    const long rules = Guard([&] { return Rs().RowCount(); });
    for (long checked = 0; checked <= rules; ++checked) {
        const int16_t aSwitch = Int("Switch");
        const int32_t aValue = Lng("SWValue");
        bool aSeen = false;
        bool bSeen = false;
        QString textA, textB;
        int16_t row = 0, col = 0, sw = aSwitch;
        if (ParseGroupRowCol(row, col, sw)) {
            for (int i = 0; i <= StepNo && !(aSeen && bSeen); ++i) {
                CurStep = Steps[static_cast<size_t>(i)];
                std::vector<int32_t> answers = {CurStep.ListRec, CurStep.Opt0Rec, CurStep.Opt1Rec};
                answers.insert(answers.end(), CurStep.ChkRec.begin(), CurStep.ChkRec.end());
                for (size_t k = 0; k < answers.size(); ++k) {
                    const int32_t rec = answers[k];
                    if (rec == 0)
                        continue;
                    if (!Find(QStringLiteral("SWRec = ") + vb::Str(rec))) {
                        toolkit.Beep();
                        continue;
                    }
                    const double s = Num("Switch");
                    const double v = Num("SWValue");
                    if (s == aSwitch && v == aValue) {
                        aSeen = true;
                        textA = Text("SWHeading") + u' ' + Text("SWDesc");
                    }
                    if (s == row && (greater ? v > col : v == col)) {
                        bSeen = true;
                        textB = Text("SWHeading") + u' ' + Text("SWDesc");
                    }
                    if (aSeen && bSeen) {
                        toolkit.MsgBox(QStringLiteral("Cannot have;") + kCrLf + kCrLf + textA +
                                           kCrLf + kCrLf + QStringLiteral("with;") + kCrLf + kCrLf +
                                           textB,
                                       ui::vbExclamation, QString::fromLatin1(kWizardTitle));
                        Refused = true;
                        return true;
                    }
                    // On a type-in page the last slot holds the number typed, not a record.
                    if (k == 3 + 6 && Text("Typ").endsWith(u'T'))
                        break;
                }
            }
        }
        if (!Find(QStringLiteral("SWRec = ") + vb::Str(rule))) {
            toolkit.Beep();
            if (greater) {
                if (!Find(QStringLiteral("SwRec = ") + vb::Str(rule))) {
                    toolkit.Beep();
                    toolkit.MsgBox(QStringLiteral("Error in ZZ_REfuse of row col"),
                                   ui::vbExclamation, QStringLiteral("Wizard Data Error"));
                    return true;
                }
            } else {
                toolkit.MsgBox(QStringLiteral("Error Refuse if rows equal"), ui::vbExclamation,
                               QStringLiteral("Part wiz error"));
            }
        }
        if (!Find(criteria, false) || AtEnd())
            return true;
        rule = Lng("SWRec");
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Deciphering an entered order code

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

void PartWiz::CmdEnterCode_Click() {
    CmdEnterCode.Enabled = false;
    if (!DecipherPaused) {
        int16_t suffixWidth = 0;
        if (!DetermineSuffixWidth(suffixWidth)) {
            Changed();
            return;
        }
        EnteredSuffix = OrderSuffix;
        int16_t length = 0;
        try {
            if (!WizRs)
                throw EngineError(91, QStringLiteral("The wizard's records are not open."));
            length = vb::CInt(WizRs->Fields(QStringLiteral("Switch")).ToDouble() +
                              WizRs->Fields(QStringLiteral("SwitchDigits")).ToDouble() - 1);
        } catch (const EngineError& e) {
            // The layout record cannot say how long the suffix is.
            DataError(QStringLiteral("Error in Wizard Data: the \"SuffixWidth\" record: ") +
                      e.Description());
            CmdEnterCode.Enabled = true;
            Changed();
            return;
        }
        if (length < 0) {
            SetLabInst(QStringLiteral("This product does not use a suffix code."));
            return;
        }
        const QString prompt = kCrLf + QStringLiteral("Enter the required suffix order code.") +
                               kCrLf + kCrLf + Part.Caption + QStringLiteral(" has ") +
                               vb::Str(length) + QStringLiteral(" digits in the suffix.");
        if (!dialogs::dlgEd::FldOne(prompt, EnteredSuffix, Part.Caption + SeperatorGlob, length,
                                    QStringLiteral("Reverse Order Code Wizard"), QString()) ||
            EnteredSuffix.isEmpty()) {
            CmdEnterCode.Enabled = true;
            Changed();
            return;
        }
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

void PartWiz::DecipherReplay() {
    DecipherPaused = false;
    ui::Services& toolkit = ui::Toolkit();
    while (!CurStep.Finished) {
        QString typ;
        try {
            typ = WizRs ? WizRs->Fields(QStringLiteral("Typ")).ToText() : QString();
        } catch (const EngineError&) {
        }
        if (StepNo == 0 && typ == QLatin1String("A")) {
            CmdBackNext[1].Caption = kContinue;
            DecipherPaused = true;
            return;
        }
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

    if (EnteredSuffix == OrderSuffix)
        return;
    QString text = QStringLiteral("Code Entered:") + Part.Caption + SeperatorGlob + EnteredSuffix +
                   kCrLf + QStringLiteral("Wizard Result:") + Part.Caption + SeperatorGlob +
                   OrderSuffix + kCrLf + QStringLiteral("The codes are not the same.") + kCrLf +
                   kCrLf;
    for (const QString& note : Notes) {
        if (note.isEmpty())
            break;
        text += note + kCrLf;
    }
    if (Notes[0].isEmpty())
        text += QStringLiteral(
            ".. because a combination of options are required on the same order switch or the "
            "wizard details are incomplete.");
    toolkit.MsgBox(text, ui::vbOKOnly, QString());
}

}  // namespace wizard
