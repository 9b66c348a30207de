#include "finder/qsg.h"

#include "finder/FinderQueries.h"
#include "finder/TextSearchIndex.h"

#include "catalogue/EngineError.h"
#include "startup/CataloguePrice.h"
#include "startup/VbText.h"
#include "startup/modsqg.h"
#include "ui/Services.h"

#include <QStringBuilder>
#include "wizard/PartWiz.h"

namespace finder {

namespace {

const QString kTab = QStringLiteral("\t");
// The product rows hold the description padded or cut to this many characters.
constexpr int kDescriptionWidth = 60;
const QString kCrLf = QStringLiteral("\r\n");

// The output pane keeps its length bounded: past this many characters the oldest text goes.
constexpr int kResultsLimit = 21000;
constexpr int kResultsKeepFrom = 2000;  // 1-based: the text from this character on remains
// Pending events run at most this often while a list fills (milliseconds).
constexpr qint64 kPumpIntervalMs = 4;

const char* const kTypeCaptions[8] = {"Premier",
                                      "Standard",
                                      "Niche",
                                      "Traditional",
                                      "Phase Out",
                                      "Preferred Accessory",
                                      "Standard Accessory",
                                      "Phase Out Accessory"};
const char* const kTypeTags[8] = {"1", "2", "3", "4", "5", "20", "21", "22"};

// A field compared with a number as the old code did: numbers numerically, number texts by
// their value, Null and other texts never equal.
bool FieldEquals(const catalogue::Variant& value, double number) {
    if (value.IsNumber())
        return value.ToDouble() == number;
    if (value.kind() == catalogue::Variant::Kind::Text && vb::IsNumeric(value.ToText()))
        return vb::Val(value.ToText()) == number;
    return false;
}

}  // namespace

QString PadDescription(const QString& description) {
    return description.leftJustified(kDescriptionWidth, QLatin1Char(' '), true);
}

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
    for (int i = 0; i < 8; ++i) {
        chkProdTypes[i].Caption = QString::fromLatin1(kTypeCaptions[i]);
        chkProdTypes[i].Tag = QString::fromLatin1(kTypeTags[i]);
    }
    chkProdTypes[0].Value = 1;
    chkProdTypes[1].Value = 1;
    const char* const listTags[4] = {"input", "function", "output", "prodlist"};
    for (int i = 0; i < 4; ++i)
        lstQSG[i].Tag = QString::fromLatin1(listTags[i]);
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
    pumpClock_.start();
}

void qsg::PumpEventsWhileFilling() {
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
    return answer == ui::vbNo;
}

void qsg::optSearchType_Click(int Index) {
    for (int i = 0; i < 2; ++i)
        optSearchType[i].Value = i == Index;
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
    searchIndexDatabase_ = database;
    try {
        lastSearch_.reset();
        searchIndex_ = std::make_shared<const TextSearchIndex>(*database, TextSearchSql());
    } catch (const std::exception&) {
        searchIndex_.reset();  // the search runs its query and reports what it meets
    }
}

std::shared_ptr<const TextSearchIndex> qsg::TextSearchRows() {
    WaitForTextSearchRows();
    ReadTextSearchRows();
    return SearchIndexServes() ? searchIndex_ : nullptr;
}

void qsg::ShareTextSearchRows(std::shared_ptr<const TextSearchIndex> rows) {
    searchReader_.reset();
    lastSearch_.reset();
    searchIndex_ = std::move(rows);
    searchIndexDatabase_ = modsqg::CatalogueDatabase;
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
    if (ListBusy)
        return;
    Timer1.Enabled = false;
    SearchPending = false;
    RunTextSearch();
}

// ---- quick selection guide ------------------------------------------------------------------

QString qsg::AndCatProductType() const {
    QString c;
    for (int i = 0; i < 8; ++i) {
        if (chkProdTypes[i].Value != 1)
            continue;
        if (c.isEmpty())
            c = QStringLiteral(" AND (");
        else
            c += QStringLiteral(" OR");
        c += QStringLiteral(" (ObPartsCat.ProdType = ") + chkProdTypes[i].Tag + QStringLiteral(")");
    }
    if (!c.isEmpty())
        c += QStringLiteral(")");
    return c;
}

void qsg::chkProdTypes_Click(int) {
    StartQSG();
}

void qsg::ResetGuideSteps() {
    // Rows of the later steps answer choices and product types that no longer hold: listing
    // them would offer products of a type just excluded.
    const char* const captions[3] = {"(1) Input", "(2) Function", "(3) Output"};
    for (int i = 0; i < 3; ++i) {
        optSelect[i].Caption = QString::fromLatin1(captions[i]);
        optSelect[i].Value = i == 0;
        optSelect[i].Enabled = i == 0;
    }
    for (int i = 1; i < 4; ++i) {
        ClearList(lstQSG[i]);
        lstQSG[i].Visible = false;
    }
    SelectedInput.clear();
    SelectedFunction.clear();
    SelectedOutput.clear();
}

void qsg::StartQSG() {
    ResetGuideSteps();
    picQSG[0].Visible = true;
    picQSG[0].Enabled = true;
    ui::Toolkit().SetMousePointer(ui::vbHourglass);
    ListBusy = true;
    SetStatus(QStringLiteral("Starting QSG . . . "));

    const QString types = AndCatProductType();
    if (types.isEmpty()) {
        SetStatus(QStringLiteral("Must select at least one Include"));
        cmdOrder.Enabled = false;
        ClearList(lstQSG[0]);
        ui::Toolkit().SetMousePointer(ui::vbDefault);
        ListBusy = false;
        Changed();
        return;
    }
    const QString sql = StartSql(types);
    cmdOrder.Enabled = false;
    ClearList(lstQSG[0]);
    lstQSG[0].Visible = true;

    // The input list shows one row per title; the titles alone, each with any matching part,
    // give those rows far faster than every combination of the part tables does.
    const QString titles = StartTitlesSql(types);
    if (FillList(lstQSG[0], sql, 26, RowKind::Input, QStringLiteral("Start QSG Error."),
                 [&] { return OpenTitles(titles); }))
        SetStatus(QString());

    picQSG[0].Visible = true;
    picQSG[0].Enabled = true;
    picQSG[1].Visible = false;
    picQSG[1].Enabled = false;
    ui::Toolkit().SetMousePointer(ui::vbDefault);
    FocusRequest = QStringLiteral("lstQSG_0");
    ListBusy = false;
    Changed();
}

namespace {

// Title texts the sort puts side by side in any order: equal but for the letter case of ASCII
// letters, as the catalogue's text columns compare.
bool SortTies(const catalogue::Variant& a, const catalogue::Variant& b) {
    if (a.IsNull() || b.IsNull())
        return a.IsNull() && b.IsNull();
    const QString x = a.ToText(), y = b.ToText();
    if (x.size() != y.size())
        return false;
    for (qsizetype i = 0; i < x.size(); ++i) {
        char16_t c = x.at(i).unicode(), d = y.at(i).unicode();
        c = (c >= u'A' && c <= u'Z') ? c + 32 : c;
        d = (d >= u'A' && d <= u'Z') ? d + 32 : d;
        if (c != d)
            return false;
    }
    return true;
}

// True when decoding the title shows no message (every "&" begins a "&gt;").
bool DecodesQuietly(const catalogue::Variant& title) {
    if (title.kind() != catalogue::Variant::Kind::Text)
        return true;
    QString text = title.ToText();
    return !text.remove(QStringLiteral("&gt;")).contains(QLatin1Char('&'));
}

}  // namespace

bool qsg::OpenTitles(const QString& titlesSql) {
    if (!modsqg::CatalogueDatabase)
        return false;
    try {
        auto rs = modsqg::CatalogueDatabase->OpenRecordset(titlesSql, catalogue::dbOpenDynaset);
        if (rs->RowCount() == 0)
            return false;
        // The full query gives each title once per matching combination, in the same title
        // order; its list rows are these unless titles that sort together differ (their order
        // would then be the sort's) or a title's decoding shows a message once per record.
        const catalogue::Variant* lastTitle = nullptr;
        const catalogue::Variant* lastGroup = nullptr;
        for (rs->MoveFirst(); !rs->EOF_(); rs->MoveNext()) {
            const catalogue::Variant& title = rs->Fields(QStringLiteral("Title"));
            const catalogue::Variant& group = rs->Fields(QStringLiteral("FunGrp"));
            if (!title.IsNull() && title.kind() != catalogue::Variant::Kind::Text)
                return false;
            if (!DecodesQuietly(title))
                return false;
            if (lastTitle && SortTies(*lastTitle, title) &&
                !(*lastTitle == title && *lastGroup == group))
                return false;
            lastTitle = &title;
            lastGroup = &group;
        }
        rs->MoveFirst();
        CurrentList = std::move(rs);
        return true;
    } catch (const catalogue::EngineError&) {
        return false;  // the full query runs and reports
    }
}

namespace {

// True when a group's least and greatest title, compared exactly, are one title (or the group
// has no titles at all): the sort then keeps the group's rows together under that title.
bool OneTitle(const catalogue::Recordset& rs, const QString& title) {
    const catalogue::Variant& first = rs.Fields(title);
    const catalogue::Variant& last = rs.Fields(QStringLiteral("LastTitle"));
    const bool untitled = rs.Fields(QStringLiteral("Untitled")).ToDouble() != 0;
    if (first.IsNull() && last.IsNull())
        return true;
    return !untitled && first.kind() == catalogue::Variant::Kind::Text &&
           last.kind() == catalogue::Variant::Kind::Text && first.ToText() == last.ToText();
}

// A group key as the guide joins it into its queries: whole numbers only, written plainly.
bool PlainWholeNumber(const QString& key) {
    bool ok = false;
    const qlonglong value = key.toLongLong(&ok);
    return ok && QString::number(value) == key;
}

}  // namespace

bool qsg::OpenGroupTitles(const QString& groupsSql, const QStringList& keys, const QString& table,
                          const std::vector<std::pair<QString, QString>>& fixed) {
    const auto& database = modsqg::CatalogueDatabase;
    if (!database)
        return false;
    for (const QString& key : keys)
        if (!PlainWholeNumber(key))
            return false;
    try {
        if (database->OpenRecordset(UngroupedRowsSql(table))->RowCount() != 0)
            return false;
        for (const auto& [fixedTable, key] : fixed) {
            auto group = database->OpenRecordset(GroupTitlesSql(fixedTable),
                                                 catalogue::dbOpenDynaset, {key, key, key});
            group->MoveFirst();
            if (!OneTitle(*group, QStringLiteral("Title")))
                return false;
        }
        auto rs = database->OpenRecordset(groupsSql, catalogue::dbOpenDynaset, keys);
        if (rs->RowCount() == 0)
            return false;
        const QString title = rs->ColumnNames().value(1);
        const catalogue::Variant* lastTitle = nullptr;
        for (rs->MoveFirst(); !rs->EOF_(); rs->MoveNext()) {
            if (!OneTitle(*rs, title))
                return false;
            const catalogue::Variant& t = rs->Fields(title);
            if (lastTitle && SortTies(*lastTitle, t))
                return false;
            lastTitle = &t;
        }
        rs->MoveFirst();
        CurrentList = std::move(rs);
        return true;
    } catch (const catalogue::EngineError&) {
        return false;  // the full query runs and reports
    }
}

namespace {

// Sort keys the sort may put side by side in any order. Generous: numbers equal in value, or
// texts equal but for the letter case of ASCII letters.
bool KeysMayTie(const catalogue::Variant& a, const catalogue::Variant& b) {
    using Kind = catalogue::Variant::Kind;
    auto number = [](Kind k) {
        return k == Kind::Int16 || k == Kind::Int32 || k == Kind::Double || k == Kind::Currency ||
               k == Kind::Bool;
    };
    if (!a.IsNull() && !b.IsNull() && number(a.kind()) && number(b.kind()) &&
        a.ToDouble() == b.ToDouble())
        return true;
    return SortTies(a, b);
}

}  // namespace

bool qsg::OpenProducts(const QString& input, const QString& function, const QString& output,
                       const QString& types) {
    const auto& database = modsqg::CatalogueDatabase;
    if (!database)
        return false;
    for (const QString& key : {input, function, output})
        if (!PlainWholeNumber(key))
            return false;
    try {
        auto rs = database->OpenRecordset(ProductsByFunctionSql(input, function, output, types),
                                          catalogue::dbOpenDynaset);
        if (rs->RowCount() == 0)
            return false;  // the full query says so itself
        // The sort keys in ORDER BY order, and what the list shows of a row.
        static const QString keys[] = {QStringLiteral("Input"),       QStringLiteral("InFun"),
                                       QStringLiteral("OutFun"),      QStringLiteral("PT"),
                                       QStringLiteral("TieBoxStock"), QStringLiteral("TieProdGrp"),
                                       QStringLiteral("TieSort")};
        static const QString shown[] = {QStringLiteral("Item"), QStringLiteral("Desc"),
                                        QStringLiteral("PT")};
        std::vector<catalogue::Variant> previous, runFirst;
        for (rs->MoveFirst(); !rs->EOF_(); rs->MoveNext()) {
            std::vector<catalogue::Variant> row;
            for (const QString& key : keys)
                row.push_back(rs->Fields(key));
            std::vector<catalogue::Variant> show;
            for (const QString& name : shown)
                show.push_back(rs->Fields(name));
            bool tied = !previous.empty();
            for (size_t i = 0; tied && i < row.size(); ++i)
                tied = KeysMayTie(previous[i], row[i]);
            // Rows of one run of ties come in the plan's order: the list is the same either
            // way only when they show alike.
            if (tied && show != runFirst)
                return false;
            if (!tied)
                runFirst = std::move(show);
            previous = std::move(row);
        }
        rs->MoveFirst();
        CurrentList = std::move(rs);
        return true;
    } catch (const catalogue::EngineError&) {
        return false;  // the full query runs and reports
    }
}

bool qsg::FillList(ui::ListBox& list, const QString& sql, int16_t tabStop, RowKind kind,
                   const QString& errorPrefix, const std::function<bool()>& openTitles) {
    QString error;
    if (!(openTitles && openTitles()) &&
        !modsqg::OpenCatalogueRecordset(CurrentList, sql, {.moveFirst = true, .quiet = true}, {},
                                        &error)) {
        SetStatus(errorPrefix + error);
        return false;
    }
    // Pending events may start a newer query (a type box, the search mode): that query owns
    // CurrentList from then on, and this fill stops where it is.
    const catalogue::Recordset* const mine = CurrentList.get();
    try {
        PumpEvents();
        if (CurrentList.get() != mine)
            return false;
        CurrentList->MoveFirst();
        modsqg::SetListTabStop(list, tabStop);
        QString last;
        while (!CurrentList->EOF_()) {
            const catalogue::Recordset& rs = *CurrentList;
            switch (kind) {
                case RowKind::Input: {
                    // Both fields are read before the decoder, whose message boxes run events.
                    const QString group = modsqg::FieldToText(rs.Fields(QStringLiteral("FunGrp")));
                    const QString t =
                        ConvertHTMLtoText(modsqg::FieldToText(rs.Fields(QStringLiteral("Title"))));
                    if (t != last) {
                        list.AddItem(vb::Trim(t) + kTab + group);
                        last = t;
                    }
                    break;
                }
                case RowKind::Function:
                case RowKind::Output: {
                    const bool function = kind == RowKind::Function;
                    const QString key = modsqg::FieldToText(
                        rs.Fields(function ? QStringLiteral("InFF") : QStringLiteral("OutFF")));
                    if (key != last) {
                        const QString title = ConvertHTMLtoText(modsqg::FieldToText(rs.Fields(
                            function ? QStringLiteral("InFun") : QStringLiteral("OutFun"))));
                        list.AddItem(title + kTab + key);
                        last = key;
                    }
                    break;
                }
                case RowKind::Product: {
                    const QString item = modsqg::FieldToText(rs.Fields(QStringLiteral("ITEM")));
                    if (item != last) {
                        const QString desc = modsqg::FieldToText(rs.Fields(QStringLiteral("Desc")));
                        list.AddItem(item + kTab + PadDescription(desc) + kTab +
                                         modsqg::FieldToText(rs.Fields(QStringLiteral("PT"))) +
                                         kTab,
                                     desc, desc.size() > kDescriptionWidth);
                        last = item;
                    }
                    break;
                }
            }
            // A message box of the entity decoder runs events too; its query may have replaced
            // ours.
            if (CurrentList.get() != mine)
                return false;
            CurrentList->MoveNext();
            PumpEventsWhileFilling();
            if (CurrentList.get() != mine)
                return false;
        }
    } catch (const catalogue::EngineError& e) {
        SetStatus(errorPrefix + e.Description());
        return false;
    }
    return true;
}

void qsg::EndListWork() {
    ui::Toolkit().SetMousePointer(ui::vbDefault);
    ListBusy = false;
    Changed();
}

void qsg::SelectStep(int Index) {
    for (int i = 0; i < 3; ++i)
        optSelect[i].Value = i == Index;
    optSelect_Click(Index);
}

void qsg::lstQSG_Click(int Index) {
    if (ListBusy)
        return;
    if (Index < 0 || Index > 3)
        return;
    ui::Toolkit().SetMousePointer(ui::vbHourglass);
    ListBusy = true;

    const QString row = lstQSG[Index].Text();
    QString key;
    if (Index <= 2) {
        key = modsqg::GetDelimitedPart(row, kTab, false);
        optSelect[Index].Caption = modsqg::GetDelimitedPart(row, kTab, true);
    }

    switch (Index) {
        case 0:
            optSelect[1].Enabled = false;
            optSelect[2].Enabled = false;
            optSelect[1].Caption = QStringLiteral("none");
            optSelect[2].Caption = QStringLiteral("none");
            cmdOrder.Enabled = false;
            lstQSG[3].Visible = false;
            if (vb::IsNumeric(key)) {
                SetStatus(QStringLiteral("Select Functions . . . "));
                SelectedInput = key;
                const QString types = AndCatProductType();
                ClearList(lstQSG[1]);
                if (!FillList(lstQSG[1], FunctionsSql(SelectedInput, types), 26, RowKind::Function,
                              QStringLiteral("Select Functions Error."), [&] {
                                  return OpenGroupTitles(
                                      FunctionGroupsSql(types), {SelectedInput},
                                      QStringLiteral("CatFun"),
                                      {{QStringLiteral("CatIn"), SelectedInput}});
                              })) {
                    EndListWork();
                    return;
                }
                optSelect[1].Enabled = true;
                if (optClick[0].Value)
                    SelectStep(1);
                SetStatus(QString());
            }
            break;
        case 1:
            optSelect[2].Enabled = false;
            optSelect[2].Caption = QStringLiteral("none");
            cmdOrder.Enabled = false;
            lstQSG[3].Visible = false;
            if (vb::IsNumeric(key)) {
                SetStatus(QStringLiteral("Select Outputs . . . "));
                SelectedFunction = key;
                const QString types = AndCatProductType();
                ClearList(lstQSG[2]);
                if (!FillList(lstQSG[2], OutputsSql(SelectedInput, SelectedFunction, types), 26,
                              RowKind::Output, QStringLiteral("Select Outputs Error."), [&] {
                                  return OpenGroupTitles(
                                      OutputGroupsSql(types), {SelectedInput, SelectedFunction},
                                      QStringLiteral("CatOut"),
                                      {{QStringLiteral("CatIn"), SelectedInput},
                                       {QStringLiteral("CatFun"), SelectedFunction}});
                              })) {
                    EndListWork();
                    return;
                }
                optSelect[2].Enabled = true;
                if (optClick[0].Value)
                    SelectStep(2);
            }
            SetStatus(QString());
            break;
        case 2:
            if (vb::IsNumeric(key)) {
                SetStatus(QStringLiteral("Select Products . . . "));
                cmdOrder.Enabled = false;
                SelectedOutput = key;
                lstQSG[3].Visible = true;
                const QString sql = ProductsSql(SelectedInput, SelectedFunction, SelectedOutput,
                                                AndCatProductType());
                ClearList(lstQSG[3]);
                if (!FillList(lstQSG[3], sql, 3, RowKind::Product,
                              QStringLiteral("Select Outputs Error."), [&] {
                                  return OpenProducts(SelectedInput, SelectedFunction,
                                                      SelectedOutput, AndCatProductType());
                              })) {
                    EndListWork();
                    return;
                }
            }
            break;
        case 3:
            SelectedItem = modsqg::GetDelimitedPart(row, kTab, true);
            DisplayPartDetail(row);
            break;
    }
    EndListWork();
}

void qsg::ClickGuideKey(int Index, const QString& key) {
    ui::ListBox& list = lstQSG[Index];
    int found = -1;
    for (int i = 0; i < list.ListCount() && found < 0; ++i) {
        if (modsqg::GetDelimitedPart(list.List(i), kTab, false) == key)
            found = i;
    }
    if (found < 0) {
        list.AddItem(kTab + key);
        found = list.ListCount() - 1;
    }
    list.ListIndex = found;
    lstQSG_Click(Index);
}

void qsg::lstQSG_DblClick(int Index) {
    if (ListBusy)
        return;
    if (!optClick[1].Value)
        return;
    switch (Index) {
        case 0:
            if (optSelect[1].Enabled)
                SelectStep(1);
            break;
        case 1:
            if (optSelect[2].Enabled)
                SelectStep(2);
            break;
        case 3:
            if (cmdOrder.Enabled)
                cmdOrder_Click();
            break;
        default:
            break;
    }
}

void qsg::optSelect_Click(int Index) {
    if (Index < 0 || Index > 2)
        return;
    for (int i = 0; i < 3; ++i)
        optSelect[i].Value = i == Index;
    for (int i = 0; i < 4; ++i)
        lstQSG[i].Visible = i == Index;
    Changed();
}

// ---- text search ----------------------------------------------------------------------------

void qsg::Filter_Change() {
    if (FirstActivation)
        return;
    if (Filter.Text.size() > 1) {
        RequestTextSearch();
        return;
    }
    // Too short a text to search: the list no longer stands for what is typed. A running
    // search stops first, and the deferred one empties the list.
    if (ListBusy)
        RequestTextSearch();
    else
        ClearTextSearch();
}

void qsg::ClearTextSearch() {
    cmdOrder.Enabled = false;
    ClearList(List1);
    SetStatus(QString());
    Changed();
}

void qsg::RequestTextSearch() {
    SearchPending = true;
    if (ListBusy) {
        Timer1.Enabled = true;
        Changed();
        return;
    }
    SearchPending = false;
    RunTextSearch();
}

namespace {

QString NoMatchStatus(const QString& f) {
    return QStringLiteral("No products match \"") + f + QStringLiteral("\"");
}

// Rows of the in-memory search scanned before pending events run again: a few milliseconds'
// scan on a large catalogue.
constexpr uint32_t kSearchSliceRows = 16384;

// The text search list over the rows an in-memory search has found so far; a row's text is
// made when it is shown, as the query's fill writes it.
class SearchListRows final : public ui::ListRows {
public:
    explicit SearchListRows(std::shared_ptr<const TextSearch> search)
        : search_(std::move(search)) {}
    int Count() const override { return static_cast<int>(search_->Found().size()); }
    QString Row(int index) const override {
        const uint32_t row = search_->Found().at(static_cast<size_t>(index));
        const TextSearchIndex& rows = search_->Index();
        return rows.Item(row) % kTab % PadDescription(rows.Description(row)) % kTab %
               modsqg::FieldToText(rows.Field(row, 2)) % kTab;
    }
    QString Whole(int index) const override {
        const QString description =
            search_->Index().Description(search_->Found().at(static_cast<size_t>(index)));
        return description.size() > kDescriptionWidth ? description : QString();
    }

private:
    std::shared_ptr<const TextSearch> search_;
};

}  // namespace

void qsg::ShowSearchFromMemory(const QString& f) {
    CurrentList.reset();
    auto search = std::make_shared<TextSearch>(searchIndex_, f, lastSearch_.get());
    search_ = search;
    const TextSearch* const mine = search.get();
    // Newer typing (or a newer query) overtakes this search; the deferred one follows.
    auto overtaken = [&] {
        if (!SearchPending && search_.get() == mine && !CurrentList)
            return false;
        ListBusy = false;
        Changed();
        return true;
    };
    PumpEvents();
    if (overtaken())
        return;
    modsqg::SetListTabStop(List1, 5);
    List1.Rows = std::make_shared<SearchListRows>(search);
    while (!search->Continue(kSearchSliceRows)) {
        PumpEventsWhileFilling();
        if (overtaken())
            return;
    }
    search_.reset();
    lastSearch_ = search;
    // Nothing matching is an answer, not a failure.
    SetStatus(search->Found().empty() ? NoMatchStatus(f) : QString());
    ui::Toolkit().SetMousePointer(ui::vbDefault);
    ListBusy = false;
    Changed();
}

void qsg::RunTextSearch() {
    cmdOrder.Enabled = false;
    const QString f = vb::Trim(Filter.Text);
    if (f.size() < 2) {
        ClearTextSearch();
        return;
    }
    if (TextSearchReading()) {
        // The rows are being read: the search waits for them (the timer asks again), and the
        // list shows no rows of an older text meanwhile.
        ClearList(List1);
        SetStatus(QStringLiteral("Reading the catalogue for the text search . . . "));
        SearchPending = true;
        Timer1.Enabled = true;
        Changed();
        return;
    }
    // A single search (the command line) runs the query itself; from the second on, the rows
    // are read once and searched in memory (the window reads them in the background when the
    // panel opens).
    if (++textSearches_ > 1)
        ReadTextSearchRows();
    ui::Toolkit().SetMousePointer(ui::vbHourglass);
    SetStatus(QStringLiteral("Searching fields....."));
    ListBusy = true;
    ClearList(List1);
    if (SearchIndexServes()) {
        ShowSearchFromMemory(f);
        return;
    }

    // The typed text is bound twice and found literally, quotes and wildcards included.
    QString error;
    search_.reset();
    if (!modsqg::OpenCatalogueRecordset(CurrentList, TextSearchSql(), {.quiet = true}, {f, f},
                                        &error)) {
        ListBusy = false;
        SetStatus(QStringLiteral("Error.") + error);
        ui::Toolkit().SetMousePointer(ui::vbDefault);
        Changed();
        return;
    }
    if (CurrentList->RowCount() == 0) {
        // Nothing matching is an answer, not a failure.
        ListBusy = false;
        SetStatus(NoMatchStatus(f));
        ui::Toolkit().SetMousePointer(ui::vbDefault);
        Changed();
        return;
    }
    const catalogue::Recordset* const mine = CurrentList.get();
    try {
        PumpEvents();
        // Newer typing (or a newer query) overtook this search; the deferred one follows.
        if (SearchPending || CurrentList.get() != mine) {
            ListBusy = false;
            Changed();
            return;
        }
        CurrentList->MoveFirst();
        modsqg::SetListTabStop(List1, 5);
        while (!CurrentList->EOF_()) {
            const catalogue::Recordset& rs = *CurrentList;
            // One allocation of the exact size per row: long lists hold many of them.
            const QString desc = modsqg::FieldToText(rs.Fields(QStringLiteral("PartDes")));
            List1.AddItem(modsqg::FieldToText(rs.Fields(QStringLiteral("ITEM"))) % kTab %
                              PadDescription(desc) % kTab %
                              modsqg::FieldToText(rs.Fields(QStringLiteral("PT"))) % kTab,
                          desc, desc.size() > kDescriptionWidth);
            CurrentList->MoveNext();
            PumpEventsWhileFilling();
            if (SearchPending || CurrentList.get() != mine) {
                ListBusy = false;
                Changed();
                return;
            }
        }
    } catch (const catalogue::EngineError& e) {
        ListBusy = false;
        SetStatus(QStringLiteral("Error.") + e.Description());
        ui::Toolkit().SetMousePointer(ui::vbDefault);
        Changed();
        return;
    }
    SetStatus(QString());
    ui::Toolkit().SetMousePointer(ui::vbDefault);
    ListBusy = false;
    Changed();
}

void qsg::List1_Click() {
    const QString row = List1.Text();
    SelectedItem = modsqg::GetDelimitedPart(row, kTab, true);
    DisplayPartDetail(row);
}

void qsg::List1_DblClick() {
    if (optClick[1].Value && cmdOrder.Enabled)
        cmdOrder_Click();
}

// ---- part detail and order step -------------------------------------------------------------

void qsg::DisplayPartDetail(const QString& SelItem) {
    const QString t = modsqg::GetFieldAfter(SelItem, kTab, 2, kTab);
    if (SelectedItem.isEmpty() || !vb::IsNumeric(t)) {
        cmdOrder.Enabled = false;
        Changed();
        return;
    }
    SetStatus(SelectedItem + QStringLiteral(" is a ") +
              modsqg::ProductTypeName(catalogue::Variant::Double(vb::Val(t))) +
              QStringLiteral(" product"));
    cmdOrder.Enabled = true;
    Changed();
    if (optClick[0].Value)
        cmdOrder_Click();
}

void qsg::cmdOrder_Click() {
    LastOrder = OrderResult::NotFound;
    std::unique_ptr<catalogue::Recordset> rs;
    if (!modsqg::OpenCatalogueRecordset(rs, PartDetailSql(), {.moveLast = true, .quiet = true},
                                        {SelectedItem}))
        return;

    const QString part = SelectedItem;  // the wizard's message loop may change the selection
    LastOrderedPart = part;
    try {
        const catalogue::Variant pt = rs->Fields("PT");
        if (FieldEquals(pt, 20)) {
            AddToResults(QStringLiteral("Warning Part Number: ") + part +
                         QStringLiteral(" is a Accessory"));
        }
        if (FieldEquals(pt, 99)) {
            AddToResults(modsqg::FieldToText(rs->Fields("Description")) + kCrLf +
                         QStringLiteral("Part Number: ") + part + kCrLf +
                         QStringLiteral(" is discontinued use alternate or call for quote") +
                         kCrLf);
            LastOrder = OrderResult::Discontinued;
            return;
        }
        if (rs->RecordCount() == 1) {
            const catalogue::Variant& sell = rs->Fields("P_Sell");
            // A price that is missing, no number or past the range of money is a fault of the
            // part, by the rule the quote follows: never a price line.
            if (const std::optional<QString> fault = modsqg::PriceFault(part, sell)) {
                LastOrder = OrderResult::BadPrice;
                ui::Toolkit().MsgBox(QStringLiteral("The price cannot be shown: ") + *fault + u'.',
                                     ui::vbCritical, QString());
                return;
            }
            QString price;
            try {
                price = vb::FormatCurrency(sell);
            } catch (const catalogue::EngineError& e) {
                // A damaged price is said to be one, never shown as a missing part.
                LastOrder = OrderResult::BadPrice;
                ui::Toolkit().MsgBox(QStringLiteral("The price of ") + part +
                                         QStringLiteral(" in the catalogue (P_Sell) is ") +
                                         modsqg::FieldToText(sell) +
                                         QStringLiteral(", which is no amount of money (") +
                                         e.Description() + QStringLiteral(")."),
                                     ui::vbCritical, QString());
                return;
            }
            AddToResults(modsqg::FieldToText(rs->Fields("Description")) + kCrLf +
                         QStringLiteral("Part Number: ") + part + kCrLf +
                         QStringLiteral(" Price: ") + price + kCrLf);
            LastOrder = OrderResult::Priced;
            return;
        }
    } catch (const catalogue::EngineError&) {
        // Unreadable part data: the click has no further effect, as for a failed query.
        return;
    }
    rs.reset();
    if (!TreeRun) {
        LastOrder = OrderResult::WizardMissing;
        return;
    }
    QString details;
    if (TreeRun(part, details)) {
        AddToResults(details);
        LastOrder = OrderResult::Wizard;
    } else {
        LastOrder = OrderResult::WizardCancelled;
    }
}

void qsg::AddToResults(const QString& text) {
    if (WizardResults.Text.size() > kResultsLimit)
        WizardResults.Text = WizardResults.Text.mid(kResultsKeepFrom - 1);
    WizardResults.Text += text + kCrLf;
    WizardResults.SelStart = static_cast<int>(WizardResults.Text.size());
    WizardResults.SelLength = 0;
    PumpEvents();
}

QString qsg::ConvertHTMLtoText(const QString& InputHTML) {
    QString out;
    qsizetype pos = 0;
    const qsizetype length = InputHTML.size();
    while (true) {
        const qsizetype amp = InputHTML.indexOf(QLatin1Char('&'), pos);
        if (amp < 0) {
            out += InputHTML.mid(pos);
            break;
        }
        out += InputHTML.mid(pos, amp - pos);
        const qsizetype semi = InputHTML.indexOf(QLatin1Char(';'), amp + 1);
        if (semi < 0) {
            ui::Toolkit().MsgBox(QStringLiteral("Start of code with no end"), ui::vbOKOnly);
            break;
        }
        const QString name = InputHTML.mid(amp + 1, semi - amp - 1);
        if (name == QLatin1String("gt"))
            out += QLatin1Char('>');
        else
            ui::Toolkit().MsgBox(QStringLiteral("unknown code: ") + name, ui::vbOKOnly);
        pos = semi + 1;
        if (pos >= length)
            break;
    }
    return out;
}

}  // namespace finder
