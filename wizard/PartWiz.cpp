/*
 * Holds the order wizard's form state. The constructor sets captions and resets; Form_Activate
 * loads the product's records once through LoadQuery with Part.Caption bound, moves to the first
 * row and builds the first page through Step; Form_Unload closes the recordset. Each record read
 * goes through Rs, which throws ObjectNotSet when no recordset is open, inside Guard. The outcome
 * is read back from button captions: the Next caption tells composed, refused and paused apart,
 * and the Cancel caption tells a cancelled run. Data errors beep, are kept once each in RunFaults
 * and are shown in a box.
 */
#include "wizard/PartWizInternal.h"

namespace wizard {

using namespace detail;

// ---------------------------------------------------------------------------------------------
// Form life

PartWiz::PartWiz() {
    CmdBackNext[0].Caption = QStringLiteral("< &Back");
    CmdBackNext[1].Caption = kNext;
    CmdCancel.Caption = QStringLiteral("Cancel");
    CmdEnterCode.Caption = QStringLiteral("Decipher a Existing Order Code");
    CmdExplain.Caption = QStringLiteral("Explain...");
    CmdExplain.Visible = false;
    LabMenu.Visible = false;
    LstResults.Visible = false;
    Helper.BackColor = 0xFFFFFF;
    ResetWizard();
}

PartWiz::~PartWiz() = default;

// Clears faults, comparison, suffix and typed details before the steps, so a reused form keeps
// nothing of an earlier part; FirstActivate makes the next activation load again.
void PartWiz::ResetWizard() {
    FirstActivate = true;
    RunFaults.clear();
    Comparison.reset();
    OrderSuffix.clear();
    TypedDetails.clear();
    ReadHardWayInitalise();
    ClearSteps();
}

void PartWiz::ReadHardWayInitalise() {
    ReadHardWay = false;
    for (QString& note : Notes)
        note.clear();
}

void PartWiz::ClearSteps() {
    // Every step slot is overwritten with an empty StepRec, and the buttons go back to first-page
    // state: Back disabled, Next enabled and captioned kNext.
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

// These states are read from the Next button's caption, so code that changes that caption changes
// what they report.
bool PartWiz::Composed() const {
    return CmdBackNext[1].Caption == kCopy || CmdBackNext[1].Caption == kClose;
}

bool PartWiz::Refused() const {
    return CmdBackNext[1].Caption == kFinish;
}

bool PartWiz::Paused() const {
    return DecipherPaused && CmdBackNext[1].Caption == kContinue;
}

bool PartWiz::Cancelled() const {
    return CmdCancel.Caption == kCanceled;
}

bool PartWiz::StatusIsDataError() const {
    // The status line is also written from outside (deciphering's alternate codes): only the
    // text this wizard set as a data error counts, while it is still on show.
    return !dataErrorStatus_.isEmpty() && LabInst.Caption == dataErrorStatus_;
}

// The ORDER BY on Grp, Typ, SWValue and Switch fixes the load order that page building walks; only
// rows with a Null Ns load, and the part number is the one bound parameter.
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
    // Later activations only reset the pointer; records load and page 0 is built on the first
    // activation alone.
    if (!FirstActivate) {
        toolkit.SetMousePointer(ui::vbDefault);
        return;
    }
    toolkit.SetMousePointer(ui::vbHourglass);
    StepNo = 0;
    FirstActivate = false;
    const QString sql = LoadQuery();

    // The handler answers true only when the user chose Retry. A missing current record means the
    // part has no ordering details and is reported in the status line without a box; other errors
    // keep the error in LoadError after Cancel.
    Trap trap(*this, [this, &sql, &toolkit](const EngineError& e) {
        if (e.Number() == catalogue::err::NoCurrentRecord) {
            SetLabInst(kNoOrderingDetails);
            Description.Caption.clear();
            toolkit.SetMousePointer(ui::vbDefault);
            abandonSaid_ = true;
            return false;
        }
        // The query as it ran, with the part number shown where it was bound.
        QString shown = sql;
        // The ? is filled in for the message only; the query that runs keeps its bound parameter.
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
                throw EngineError(catalogue::err::ObjectNotSet,
                                  QStringLiteral("The catalogue is not open."));
            WizRs = modsqg::CatalogueDatabase->OpenRecordset(sql, catalogue::dbOpenSnapshot,
                                                             {Part.Caption});
        });
        MoveFirst();
        Description.Caption = Text(field::Description);
        BasePrice.Caption = QStringLiteral("Base Price: ") +
                            Guard([&] { return vb::FormatCurrency(Fld(field::P_Sell)); });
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
            // A failure to close is ignored, and the recordset is released either way.
            WizRs->Close();
        } catch (const EngineError&) {
        }
        WizRs.reset();
    }
    ui::Toolkit().DoEvents();
}

bool PartWiz::TreeRun(const QString& PartToOrder, QString& Details) {
    PartWiz wiz;
    wiz.ResetWizard();
    wiz.SetPart(PartToOrder);
    // Showing activates the form: the records load and page 0 is built.
    ui::Toolkit().ShowModal(wiz);
    // Details is written only when the run was not cancelled; the form is unloaded here because it
    // is a local that ends with this call.
    const bool done = !wiz.Cancelled();
    if (done)
        Details = wiz.DetailsGlob;
    wiz.Form_Unload();
    return done;
}

// ---------------------------------------------------------------------------------------------
// Record access

catalogue::Recordset& PartWiz::Rs() {
    if (!WizRs)
        throw EngineError(catalogue::err::ObjectNotSet,
                          QStringLiteral("Object variable or With block variable not set"));
    return *WizRs;
}

Variant PartWiz::Fld(const catalogue::FieldName& name) {
    return Guard([&] { return Rs().Fields(name); });
}

QString PartWiz::Text(const catalogue::FieldName& name) {
    return Guard([&] { return Rs().Fields(name).ToText(); });
}

double PartWiz::Num(const catalogue::FieldName& name) {
    return Guard([&] { return Rs().Fields(name).ToDouble(); });
}

int16_t PartWiz::Int(const catalogue::FieldName& name) {
    return Guard([&] { return vb::CInt(Rs().Fields(name).ToDouble()); });
}

int32_t PartWiz::Lng(const catalogue::FieldName& name) {
    return Guard([&] { return vb::CLng(Rs().Fields(name).ToDouble()); });
}

// Money as the currency format writes it; an amount beyond the currency's range is an
// overflow (error 6) for the running routine's trap, not an error that leaves the wizard.
QString PartWiz::Money(const Variant& amount) {
    return Guard([&] { return vb::FormatCurrency(amount); });
}

QString PartWiz::GrpText() {
    return Guard([&] { return modsqg::FieldToText(Rs().Fields(field::Grp)); });
}

bool PartWiz::Find(const QString& criteria, bool first) {
    // first chooses FindFirst, otherwise the search goes on from the current row; the answer is
    // whether a row matched.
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
    // Reads without Guard and answers 0 for no recordset, a position past either end or an
    // unreadable field, so fault messages can call it at any time.
    if (!WizRs || WizRs->EOF_() || WizRs->BOF())
        return 0;
    try {
        return vb::CLng(WizRs->Fields(field::SWRec).ToDouble());
    } catch (const EngineError&) {
        return 0;
    }
}

StepRec& PartWiz::StepAt(int index) {
    // Valid indexes are 0 to kMaxSteps minus 1; any other raises the engine's subscript error.
    if (index < 0 || index >= kMaxSteps)
        throw EngineError(catalogue::err::SubscriptOutOfRange,
                          QStringLiteral("Subscript out of range"));
    return Steps[static_cast<size_t>(index)];
}

void PartWiz::SetLabInst(const QString& text, ui::Purpose purpose) {
    LabInst.Caption = text;
    // Only a text set with the DataError purpose is remembered; any other status text clears it,
    // so StatusIsDataError becomes false.
    dataErrorStatus_ = purpose == ui::Purpose::DataError ? text : QString();
    Changed();  // status texts show at once, before a long operation ends
}

void PartWiz::SetPart(const QString& text) {
    Part.Caption = text;
    Changed();
}

void PartWiz::DataError(const QString& text) {
    ui::Services& toolkit = ui::Toolkit();
    toolkit.Beep();
    NoteFault(text);
    toolkit.MsgBox(text, ui::vbExclamation, QString::fromLatin1(kWizardTitle),
                   ui::Purpose::DataError);
}

void PartWiz::NoteFault(const QString& text) {
    // Each fault text is kept once, in the order it was first met.
    if (!RunFaults.contains(text))
        RunFaults << text;
}

void PartWiz::NoteFault(const catalogue::EngineError& e) {
    const int32_t rec = CurrentSwRec();
    // Example: description D, number 6 and current record 42 give "D (error 6) at record 42"; with
    // no current record the record part is left out.
    NoteFault(e.Description() + QStringLiteral(" (error %1)").arg(e.Number()) +
              (rec != 0 ? QStringLiteral(" at record %1").arg(rec) : QString()));
}

// The suffix buffer holds positions 0 to 13; a record that would write beyond it is a fault of
// the catalogue, reported instead of written.
bool PartWiz::PositionsFit(int p, int digits) {
    // Example: p 12 with 3 digits ends at 14, beyond position 13, and is refused; with 0 or 1
    // digits the record covers p alone.
    const int last = digits > 1 ? p + digits - 1 : p;
    if (p >= 0 && last <= kMaxSuffixPos)
        return true;
    DataError(QStringLiteral("Error in Wizard Data: record") + vb::Str(CurrentSwRec()) +
              QStringLiteral(" writes suffix positions") + vb::Str(p) + QStringLiteral(" to") +
              vb::Str(last) + QStringLiteral("; an order code has at most 13 positions."));
    return false;
}

}  // namespace wizard
