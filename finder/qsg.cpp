/*
 * The finder window's form logic: the constructor gives the controls their captions, tags and
 * starting state, and the handlers below change that state and call Changed() so the view
 * repaints. Each list's clearings are counted in generations_ (lstQSG at 0 to 3, List1 at 4), so a
 * view can tell a refilled list from a longer one. The text search's in-memory rows come from a
 * background TextSearchReader (PrepareTextSearch, adopted by TextSearchReading once it finishes),
 * from a read on this thread (ReadTextSearchRows), or from another form (ShareTextSearchRows).
 * Each set of rows is tied by weak pointer to the catalogue it came from, so another open
 * catalogue makes it stale.
 */
#include "finder/qsg.h"

#include "finder/FinderQueries.h"
#include "finder/GroupLists.h"
#include "finder/KeptIndex.h"
#include "finder/TextSearchIndex.h"
#include "finder/qsgInternal.h"

#include "startup/ProductTypes.h"
#include "startup/modsqg.h"
#include "ui/Services.h"
#include "wizard/PartWiz.h"

#include <QStringBuilder>

#include <iterator>

namespace finder {

using namespace detail;

namespace {

// Pending events run at most this often while a list fills (milliseconds).
constexpr qint64 kPumpIntervalMs = 4;

}  // namespace

// leftJustified with truncation on both pads and cuts, so the result is always kDescriptionWidth
// characters: a shorter text gains trailing blanks, a longer one loses its tail.
QString PadDescription(const QString& description) {
    return description.leftJustified(kDescriptionWidth, QLatin1Char(' '), true);
}

// Every field, the last included, ends in a tab. For "A1", "Lamp", "3" this gives "A1", tab,
// "Lamp" padded with blanks, tab, "3", tab, which ProductRowOf splits back into three fields.
QString ProductLine(const QString& part, const QString& description, const QString& type) {
    return part % kTab % PadDescription(description) % kTab % type % kTab;
}

namespace detail {

ProductRow ProductRowOf(const QString& line) {
    // The first three of the line's tab-separated fields (empty when it has fewer), each
    // without the spaces that pad it.
    QString fields[3];
    QStringView rest(line);
    for (QString& field : fields) {
        const qsizetype tab = rest.indexOf(u'\t');
        QStringView text = tab < 0 ? rest : rest.first(tab);
        // Only trailing blanks go, which undoes PadDescription's padding: "Lamp" followed by 56
        // blanks comes back as "Lamp". Leading blanks stay.
        while (text.endsWith(u' '))
            text.chop(1);
        field = text.toString();
        // A line with fewer tabs stops here, so the fields after it stay empty.
        if (tab < 0)
            break;
        rest = rest.sliced(tab + 1);
    }
    // The cut description cannot be restored from the line, so wholeDescription is left empty.
    return {std::move(fields[0]), std::move(fields[1]), std::move(fields[2]), QString()};
}

GuideRow GuideRowOf(const QString& line) {
    // The title comes first and the key second, in GuideRow's field order.
    return {modsqg::GetDelimitedPart(line, kTab, true),
            modsqg::GetDelimitedPart(line, kTab, false)};
}

}  // namespace detail

qsg::qsg() {
    Caption = QStringLiteral("ZELT Price List 2019 Issue 1");
    TreeRun = wizard::PartWiz::TreeRun;

    labCont[0].Caption = QStringLiteral("Production Selection");
    labCont[1].Caption = QStringLiteral("Forward Navigation");
    optSearchType[0].Caption = QStringLiteral("Selection Guide");
    optSearchType[0].Tag = QStringLiteral("qsgb");
    optSearchType[0].Value = true;
    optSearchType[1].Caption = QStringLiteral("Text Search");
    optSearchType[1].Tag = QStringLiteral("tsb");
    optClick[0].Caption = QStringLiteral("&One click forward");
    optClick[0].Tag = QStringLiteral("1click");
    optClick[0].Value = true;
    optClick[1].Caption = QStringLiteral("&Double click forward");
    optClick[1].Tag = QStringLiteral("2click");

    picQSG[0].Tag = QStringLiteral("qsgf");
    picQSG[1].Tag = QStringLiteral("tsbf");
    picQSG[1].Visible = false;
    picQSG[1].Enabled = false;

    optSelect[0].Caption = QStringLiteral("(1) Input");
    optSelect[0].Value = true;
    optSelect[1].Caption = QStringLiteral("(2) Function");
    optSelect[2].Caption = QStringLiteral("(3) Output");
    labQSGtitle[0].Caption = QStringLiteral("Input:");
    labQSGtitle[1].Caption = QStringLiteral("Function:");
    labQSGtitle[2].Caption = QStringLiteral("Output:");
    // One include box for each type the table offers, in its order.
    size_t box = 0;
    for (const modsqg::ProductType& type : modsqg::ProductTypes()) {
        // A box is taken only by a type with an include caption, so boxes stay contiguous. Types
        // left over once all the boxes are used are skipped.
        if (type.include.isEmpty() || box >= std::size(chkProdTypes))
            continue;
        chkProdTypes[box].Caption = type.include;
        chkProdTypes[box].Tag = QString::number(type.code);
        chkProdTypes[box].Value = type.ticked ? 1 : 0;
        ++box;
    }
    const char* const listTags[4] = {"input", "function", "output", "prodlist"};
    for (int i = 0; i < 4; ++i)
        lstQSG[i].Tag = QString::fromLatin1(listTags[i]);
    // Only the input list shows at the start; the later steps' lists appear as the guide moves on.
    lstQSG[1].Visible = false;
    lstQSG[2].Visible = false;
    lstQSG[3].Visible = false;
    Label1.Caption = QStringLiteral("Include Product Types");
    Label3[0].Caption = QStringLiteral("Quick Selection Guide");
    Label3[0].Tag = QStringLiteral("qsgf");
    Label3[1].Caption = QStringLiteral("Text Search");
    Label3[1].Tag = QStringLiteral("tsbf");

    FldLab.Caption = QStringLiteral("Enter description or part number");
    List1.Tag = QStringLiteral("prodlist");

    Picture1.Tag = QStringLiteral("wizres");
    Label2.Caption = QStringLiteral("Output Window");
    Label2.Tag = QStringLiteral("wizres");
    WizardResults.Tag = QStringLiteral("wizres");
    cmdOrder.Caption = QStringLiteral("Ordering &Wizard");
    cmdOrder.Tag = QStringLiteral("owb");
    cmdOrder.Enabled = false;
    ReportStatus.Caption = QStringLiteral("ReportStatus");
    Helper.Caption = QStringLiteral("Helper");
    Helper.Tag = QStringLiteral("helper");
}

qsg::~qsg() = default;

void qsg::CloseFromTitleBar() {
    if (!Form_QueryUnload())
        Hide();
}

// A list that is neither List1 nor one of the lstQSG lists reports 0.
int qsg::ListGeneration(const ui::ListBox& list) const {
    if (&list == &List1)
        return generations_[4];
    for (int i = 0; i < 4; ++i) {
        if (&list == &lstQSG[i])
            return generations_[i];
    }
    return 0;
}

void qsg::ClearList(ui::ListBox& list) {
    // The counter goes up after every clearing, even of an already empty list, so a view comparing
    // generations always sees a refill.
    list.Clear();
    if (&list == &List1) {
        ++generations_[4];
        return;
    }
    for (int i = 0; i < 4; ++i) {
        if (&list == &lstQSG[i])
            ++generations_[i];
    }
}

void qsg::SetStatus(const QString& text) {
    // Setting the same text again skips the repaint.
    if (ReportStatus.Caption == text)
        return;
    ReportStatus.Caption = text;
    ReportStatus_Change();
}

void qsg::ReportStatus_Change() {
    // The view repaints the status line at once, so progress texts show during long queries.
    Changed();
}

void qsg::PumpEvents() {
    Changed();
    ui::Toolkit().DoEvents();
    // The clock restarts after the events have run, so the next interval is counted from the end
    // of this pump.
    pumpClock_.start();
}

void qsg::PumpEventsWhileFilling() {
    // A clock never started counts as overdue, so the first record of a fill pumps at once. After
    // that, pumps come at most every kPumpIntervalMs.
    if (!pumpClock_.isValid() || pumpClock_.elapsed() >= kPumpIntervalMs)
        PumpEvents();
}

bool qsg::EnablePrintIcon() {
    return false;
}

// ---- start, modes, help, closing ------------------------------------------------------------

void qsg::Form_Load() {
    FirstActivation = true;
}

void qsg::Form_Activate() {
    // Only the first activation starts the guide. CatalogueReopened sets the flag again to force a
    // fresh start.
    if (!FirstActivation)
        return;
    FirstActivation = false;
    StartQSG();
}

void qsg::CatalogueReopened() {
    List1.Clear();
    FirstActivation = true;
    Form_Activate();
}

bool qsg::Form_QueryUnload() {
    const int answer =
        ui::Toolkit().MsgBox(QStringLiteral("Do you wish to close the ZELT price list"),
                             ui::vbYesNo + ui::vbQuestion, QString());
    // Only No cancels the close. CloseFromTitleBar hides the window when this returns false.
    return answer == ui::vbNo;
}

void qsg::optSearchType_Click(int Index) {
    for (int i = 0; i < 2; ++i)
        optSearchType[i].Value = i == Index;
    // StartQSG sets the panels for the guide. The text search branch shows its own panel and asks
    // the view to focus Filter.
    if (Index == 0) {
        StartQSG();
        return;
    }
    picQSG[0].Visible = false;
    picQSG[0].Enabled = false;
    picQSG[1].Visible = true;
    picQSG[1].Enabled = true;
    FocusRequest = QStringLiteral("Filter");
    Changed();
}

bool qsg::SearchIndexServes() const {
    const auto& database = modsqg::CatalogueDatabase;
    // An expired weak pointer locks to null, which never equals a live catalogue, so rows from a
    // closed catalogue never serve.
    return database && searchIndex_ && searchIndexDatabase_.lock() == database;
}

bool qsg::TextSearchReading() {
    if (!searchReader_)
        return false;
    if (searchReaderDatabase_.lock() != modsqg::CatalogueDatabase) {
        searchReader_.reset();  // another catalogue is open now
        return false;
    }
    if (!searchReader_->Finished())
        return true;
    // lastSearch_ narrowed the old rows, so it is dropped before the new rows are taken.
    lastSearch_.reset();
    searchIndex_ = searchReader_->Rows();
    searchIndexDatabase_ = searchReaderDatabase_;
    searchReader_.reset();
    return false;
}

void qsg::WaitForTextSearchRows() {
    if (searchReader_)
        searchReader_->Wait();
    TextSearchReading();
}

void qsg::PrepareTextSearch() {
    const auto& database = modsqg::CatalogueDatabase;
    // Rows read (or a read that failed) for this catalogue are not read again.
    // The reader's connection comes from the log-on that opened this one, which holds it to
    // the same file.
    const auto workspace = database ? database->OwnerWorkspace() : nullptr;
    // searchIndexDatabase_ is set even when a read failed, so this stops a failed read from being
    // retried. The call to TextSearchReading also adopts a reader that has just finished.
    if (!workspace || searchIndexDatabase_.lock() == database || TextSearchReading())
        return;
    lastSearch_.reset();
    searchIndex_.reset();
    searchReaderDatabase_ = database;
    searchReader_ =
        std::make_unique<TextSearchReader>(workspace, database->Name(), TextSearchSql());
}

void qsg::ReadTextSearchRows() {
    const auto& database = modsqg::CatalogueDatabase;
    if (!database || searchIndexDatabase_.lock() == database)
        return;
    // The catalogue is marked before the read, so a read that throws is not tried again for it.
    searchIndexDatabase_ = database;
    try {
        lastSearch_.reset();
        searchIndex_ = kept::LoadOrRead(*database, TextSearchSql());
    } catch (const std::exception&) {
        searchIndex_.reset();  // the search runs its query and reports what it meets
    }
}

std::shared_ptr<const TextSearchIndex> qsg::TextSearchRows() {
    // Waiting first lets a background read's rows be adopted, so the read on this thread then
    // returns at once.
    WaitForTextSearchRows();
    ReadTextSearchRows();
    // A failed read leaves searchIndex_ null, and the caller then runs its query.
    return SearchIndexServes() ? searchIndex_ : nullptr;
}

void qsg::ShareTextSearchRows(std::shared_ptr<const TextSearchIndex> rows) {
    // The reader is dropped so that its rows, once it finishes, cannot replace the shared ones.
    searchReader_.reset();
    lastSearch_.reset();
    searchIndex_ = std::move(rows);
    searchIndexDatabase_ = modsqg::CatalogueDatabase;
}

void qsg::ShareTextSearchWords(std::shared_ptr<const TextSearchWords> words) {
    searchWords_ = std::move(words);
}

void qsg::ShowHelper(const QString& HelpCode) {
    if (HelpCode == LastHelpKey)
        return;
    LastHelpKey = HelpCode;
    Helper.Caption = HelpText(HelpCode);
    // A short flash draws the eye to the new text.
    Helper.BackColor = 0x80FFFF;
    Changed();
    Helper.BackColor = 0xFFFFFF;
    Changed();
}

void qsg::Timer1_Timer() {
    // While a list fills, the timer stays enabled and the search waits for a later tick.
    if (ListBusy)
        return;
    Timer1.Enabled = false;
    SearchPending = false;
    RunTextSearch();
}

}  // namespace finder
