/*
 * Runs the finder's quick selection guide. The user picks an input, then a function, then an
 * output, and then sees the matching products; each pick fills the next list and carries its key
 * forward in SelectedInput, SelectedFunction and SelectedOutput. The ticked product-type boxes add
 * a filter clause to every query, and changing them restarts the guide. FillList lists rows from
 * CurrentList, which is opened either by a quicker query (OpenTitles, OpenGroupTitles,
 * OpenProducts) or, when that query refuses, by the full SQL. The quicker query refuses whenever
 * its rows could list differently from the full query's. ListBusy blocks clicks while a list
 * fills, and kept part lists read in the background are used only once ReadyGroupLists adopts them
 * for the open catalogue.
 */
#include "finder/qsgInternal.h"

#include "finder/FinderQueries.h"
#include "finder/GroupLists.h"
#include "finder/KeptIndex.h"

#include "catalogue/EngineError.h"
#include "startup/VbText.h"
#include "startup/modsqg.h"
#include "ui/Services.h"

namespace finder {

using namespace detail;

// ---- quick selection guide ------------------------------------------------------------------

QString qsg::AndCatProductType() const {
    // Builds the type filter from the first eight boxes. For example, ticked boxes tagged 3 and 7
    // give " AND ( (ObPartsCat.ProdType = 3) OR (ObPartsCat.ProdType = 7))". With no box ticked
    // the result is empty, which StartQSG treats as "nothing to list".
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

// Any change of a type box restarts the guide from step one, because the later lists were built
// under the old filter.
void qsg::chkProdTypes_Click(int) {
    StartQSG();
}

void qsg::ResetGuideSteps() {
    // Rows of the later steps answer choices and product types that no longer hold: listing
    // them would offer products of a type just excluded.
    const char* const captions[3] = {"(1) Input", "(2) Function", "(3) Output"};
    for (int i = 0; i < 3; ++i) {
        optSelect[i].Caption = QString::fromLatin1(captions[i]);
        // Only step one is left chosen and clickable; steps two and three wait for a pick in the
        // list before them.
        optSelect[i].Value = i == 0;
        optSelect[i].Enabled = i == 0;
    }
    // Lists 1 to 3 are emptied; list 0 is left for StartQSG to refill.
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
    // While ListBusy is set, lstQSG_Click ignores clicks, including any that arrive through events
    // pumped during the fill.
    ListBusy = true;
    SetStatus(QStringLiteral("Starting QSG . . . "));

    const QString types = AndCatProductType();
    // With no type ticked there is no query to run: the input list stays empty and ordering stays
    // off until a box is ticked.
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
    // FillList first tries the titles-only query through OpenTitles and falls back to sql when
    // OpenTitles refuses. On success the status line is cleared; on failure FillList has already
    // set the error text.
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
    // A null ties only with another null. Letters are folded to lower case only in the range A to
    // Z, so "Abc" ties with "aBC", but "É" does not tie with "é".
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
    // A non-text value, such as a null title, decodes to nothing and so shows no message.
    if (title.kind() != catalogue::Variant::Kind::Text)
        return true;
    QString text = title.ToText();
    // Removing every "&gt;" and then finding any "&" left means ConvertHTMLtoText would show a
    // message. For example, "a&gt;b" passes, while "a&amp;b" fails.
    return !text.remove(QStringLiteral("&gt;")).contains(QLatin1Char('&'));
}

}  // namespace

bool qsg::OpenTitles(const QString& titlesSql) {
    if (!modsqg::CatalogueDatabase)
        return false;
    try {
        auto rs = modsqg::CatalogueDatabase->OpenRecordset(titlesSql, catalogue::dbOpenDynaset);
        // With no rows the quick query proves nothing, so false lets the full query run and show
        // its own result.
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
            // A title that is neither null nor text refuses the quick query, since only texts are
            // checked below.
            if (!title.IsNull() && title.kind() != catalogue::Variant::Kind::Text)
                return false;
            if (!DecodesQuietly(title))
                return false;
            // Neighbouring titles that the sort may swap must be the very same title and group.
            // Otherwise the full query could order them differently, and the deduplicated list
            // would differ.
            if (lastTitle && SortTies(*lastTitle, title) &&
                !(*lastTitle == title && *lastGroup == group))
                return false;
            lastTitle = &title;
            lastGroup = &group;
        }
        // The check walked to the end, so the recordset is rewound before FillList reads it.
        rs->MoveFirst();
        // CurrentList takes ownership; FillList uses it as the query it is listing.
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
    // A nonzero Untitled value marks the group as having untitled rows, so it has one title only
    // when neither title field is set.
    const bool untitled = rs.Fields(QStringLiteral("Untitled")).ToDouble() != 0;
    // A group whose first and last titles are both null has no titles, and counts as one title.
    if (first.IsNull() && last.IsNull())
        return true;
    return !untitled && first.kind() == catalogue::Variant::Kind::Text &&
           last.kind() == catalogue::Variant::Kind::Text && first.ToText() == last.ToText();
}

// A group key as the guide joins it into its queries: whole numbers only, written plainly.
bool PlainWholeNumber(const QString& key) {
    // "42" and "-3" pass. "042" fails because it prints back as "42", and a value past the 64-bit
    // range fails because ok stays false.
    bool ok = false;
    const qlonglong value = key.toLongLong(&ok);
    return ok && QString::number(value) == key;
}

}  // namespace

// Quick query for the function and output steps. It lists one row per group by title, and refuses
// whenever the full query's list could differ from it.
bool qsg::OpenGroupTitles(const QString& groupsSql, const QStringList& keys, const QString& table,
                          const std::vector<std::pair<QString, QString>>& fixed) {
    const auto& database = modsqg::CatalogueDatabase;
    if (!database)
        return false;
    // Every key must be a plain whole number, or the quick query is refused and the full SQL runs.
    for (const QString& key : keys)
        if (!PlainWholeNumber(key))
            return false;
    try {
        // When the table has rows that UngroupedRowsSql finds, the group rows would not cover
        // them, so the full query runs instead.
        if (database->OpenRecordset(UngroupedRowsSql(table))->RowCount() != 0)
            return false;
        // Each step already chosen must have a group with a single title. Its key is bound three
        // times, once for each parameter of GroupTitlesSql.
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
        // The groups query's second column holds the title that rows are listed and sorted by.
        const QString title = rs->ColumnNames().value(1);
        const catalogue::Variant* lastTitle = nullptr;
        for (rs->MoveFirst(); !rs->EOF_(); rs->MoveNext()) {
            if (!OneTitle(*rs, title))
                return false;
            const catalogue::Variant& t = rs->Fields(title);
            // Neighbouring groups whose titles may tie could swap places in the full sort, so the
            // quick list is refused.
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
        // Numeric kinds compare by value, so an Int16 of 3 and a Double of 3.0 may tie.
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
    // The three step keys must be plain whole numbers before any quick path is tried.
    for (const QString& key : {input, function, output})
        if (!PlainWholeNumber(key))
            return false;
    try {
        std::unique_ptr<catalogue::Recordset> rs;
        // The parts the three groups share, from the kept lists when they are ready.
        if (const GroupLists* lists = ReadyGroupLists()) {
            // The parts of no chosen product type are left out before their rows are read.
            std::vector<int64_t> ticked;
            // When any ticked box has a tag that is not a number, the type bits are all set, so
            // the kept lists filter no type away and the types clause still applies in SQL.
            bool plain = true;
            for (const ui::CheckBox& box : chkProdTypes) {
                if (box.Value == 1) {
                    bool number = false;
                    ticked.push_back(box.Tag.toLongLong(&number));
                    plain = plain && number;
                }
            }
            const uint64_t typeBits = plain ? GroupLists::TypeBits(ticked) : ~uint64_t{0};
            // An empty optional from Shared means the lists cannot answer, so the query below runs
            // instead. An empty set, by contrast, means there are no products.
            if (const auto shared = lists->Shared(input.toLongLong(), function.toLongLong(),
                                                  output.toLongLong(), typeBits)) {
                if (shared->empty())
                    return false;  // the full query says so itself
                // Without a parts text from PartsJson, rs stays null and the index check below
                // chooses the query.
                if (const std::optional<QString> parts = lists->PartsJson(*shared))
                    rs = database->OpenRecordset(ProductsOfPartsSql(input, function, output, types),
                                                 catalogue::dbOpenDynaset, {*parts});
            }
        }
        if (!rs) {
            // A catalogue built before the guide read the groups' part numbers in order lacks
            // their indexes: the function's parts are then stepped through instead.
            auto indexes = database->OpenRecordset(GroupItemIndexesSql());
            indexes->MoveFirst();
            // A Found count of 3 means all three group indexes exist, so the groups query can use
            // them.
            const bool groupIndexes = indexes->Fields(QStringLiteral("Found")).ToDouble() == 3;
            rs = database->OpenRecordset(
                groupIndexes ? ProductsByGroupsSql(input, function, output, types)
                             : ProductsByFunctionSql(input, function, output, types),
                catalogue::dbOpenDynaset);
        }
        // An empty result refuses the quick path, so the full query runs and reports the empty
        // list itself.
        if (rs->RowCount() == 0)
            return false;  // the full query says so itself
        // The sort keys in ORDER BY order, and what the list shows of a row.
        static const QString keys[] = {QStringLiteral("Input"),       QStringLiteral("InFun"),
                                       QStringLiteral("OutFun"),      QStringLiteral("PT"),
                                       QStringLiteral("TieBoxStock"), QStringLiteral("TieProdGrp"),
                                       QStringLiteral("TieSort")};
        static const QString shown[] = {QStringLiteral("Item"), QStringLiteral("Desc"),
                                        QStringLiteral("PT")};
        // previous holds the last row's sort keys, and runFirst holds what the first row of the
        // current run of ties shows.
        std::vector<catalogue::Variant> previous, runFirst;
        for (rs->MoveFirst(); !rs->EOF_(); rs->MoveNext()) {
            std::vector<catalogue::Variant> row;
            for (const QString& key : keys)
                row.push_back(rs->Fields(key));
            std::vector<catalogue::Variant> show;
            for (const QString& name : shown)
                show.push_back(rs->Fields(name));
            // A row is tied only when all seven keys may tie with the previous row's keys. The
            // first row is never tied, so it starts the first run.
            bool tied = !previous.empty();
            for (size_t i = 0; tied && i < row.size(); ++i)
                tied = KeysMayTie(previous[i], row[i]);
            // Rows of one run of ties come in the plan's order: the list is the same either
            // way only when they show alike.
            if (tied && show != runFirst)
                return false;
            // An untied row starts a new run, and what it shows becomes the value that later tied
            // rows must match.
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

// Fills list from openTitles' recordset or, when that is absent or refuses, from sql. Consecutive
// rows with the same title, key or item become one list row, so it relies on the query sorting
// equal values together. It returns false on failure or when a newer query takes over.
bool qsg::FillList(ui::ListBox& list, const QString& sql, int16_t tabStop, RowKind kind,
                   const QString& errorPrefix, const std::function<bool()>& openTitles) {
    QString error;
    if (!(openTitles && openTitles()) &&
        !modsqg::OpenCatalogueRecordset(CurrentList, sql, {.moveFirst = true, .quiet = true}, {},
                                        &error)) {
        // A failed open of the full query leaves the list empty and shows errorPrefix followed by
        // the engine's text.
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
        // Sets the list's tab stop, as the caller passes it: 26 for the guide steps and 3 for
        // products.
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
                    // Input rows are merged by their decoded title. Two groups with one title show
                    // only the first group's key.
                    if (t != last) {
                        // The row is stored as "title<tab>group", which GuideRowOf splits back
                        // into title and key.
                        list.AddItem(vb::Trim(t) + kTab + group);
                        last = t;
                    }
                    break;
                }
                case RowKind::Function:
                case RowKind::Output: {
                    // Function rows read InFF and InFun, and output rows read OutFF and OutFun.
                    // Both are merged by key, not by title.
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
                        // The list row keeps the description padded or cut to kDescriptionWidth.
                        // The whole text is also passed, with a flag set when it is longer than 60
                        // characters, so GuideProducts can give it back.
                        list.AddItem(
                            ProductLine(item, desc,
                                        modsqg::FieldToText(rs.Fields(QStringLiteral("PT")))),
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
            // Events pumped after each row can start another query, hence the check right after.
            PumpEventsWhileFilling();
            if (CurrentList.get() != mine)
                return false;
        }
    } catch (const catalogue::EngineError& e) {
        // Reading errors end the fill with the rows listed so far, and show errorPrefix followed
        // by the engine's description.
        SetStatus(errorPrefix + e.Description());
        return false;
    }
    return true;
}

// Starts reading the kept part lists in the background for the open catalogue. It returns at once
// when there is no workspace, when lists for this catalogue are already in place, or when a reader
// is already working on it.
void qsg::PrepareGroupLists(const QString& folder) {
    const auto& database = modsqg::CatalogueDatabase;
    // The reader's connection comes from the log-on that opened this one, which holds it to
    // the same file.
    const auto workspace = database ? database->OwnerWorkspace() : nullptr;
    if (!workspace || groupListsDatabase_.lock() == database ||
        (groupListsReader_ && groupListsReaderDatabase_.lock() == database))
        return;
    // Lists of an earlier catalogue are dropped; the reader's catalogue is remembered so
    // ReadyGroupLists can tell whether its result still applies.
    groupLists_.reset();
    groupListsDatabase_.reset();
    groupListsReaderDatabase_ = database;
    groupListsReader_ = std::make_unique<GroupListsReader>(
        workspace, database->Name(), folder.isEmpty() ? kept::CacheFolder() : folder);
}

// Loads kept lists at once, from folder or the cache folder when folder is empty; nothing is done
// when lists are already ready. On success any background reader is discarded and the loaded lists
// take its place.
void qsg::LoadKeptGroupLists(const QString& folder) {
    const auto& database = modsqg::CatalogueDatabase;
    if (!database || ReadyGroupLists())
        return;
    try {
        if (auto lists =
                kept::LoadGroupLists(folder.isEmpty() ? kept::CacheFolder() : folder, *database)) {
            groupListsReader_.reset();
            groupLists_ = std::move(lists);
            groupListsDatabase_ = database;
        }
    } catch (const std::exception&) {
        // Not kept, or not readable: the product list runs its queries.
    }
}

// Blocks until a running reader finishes, then lets ReadyGroupLists adopt its lists.
void qsg::WaitForGroupLists() {
    if (groupListsReader_)
        groupListsReader_->Wait();
    ReadyGroupLists();
}

// Not const: it adopts a finished reader's result before answering. It returns null when lists are
// turned off, when no catalogue is open, when there are no lists, or when the lists belong to
// another catalogue.
const GroupLists* qsg::ReadyGroupLists() {
    const auto& database = modsqg::CatalogueDatabase;
    if (groupListsReader_ && groupListsReader_->Finished()) {
        // Lists read for a catalogue that is no longer open are dropped.
        if (groupListsReaderDatabase_.lock() == database) {
            groupLists_ = groupListsReader_->Lists();
            groupListsDatabase_ = groupListsReaderDatabase_;
        }
        groupListsReader_.reset();
    }
    if (!useGroupLists_ || !database || !groupLists_ || groupListsDatabase_.lock() != database)
        return nullptr;
    return groupLists_.get();
}

void qsg::EndListWork() {
    ui::Toolkit().SetMousePointer(ui::vbDefault);
    ListBusy = false;
    Changed();
}

// Marks only step Index as chosen, then shows its list through optSelect_Click.
void qsg::SelectStep(int Index) {
    for (int i = 0; i < 3; ++i)
        optSelect[i].Value = i == Index;
    optSelect_Click(Index);
}

void qsg::lstQSG_Click(int Index) {
    // A click during a fill is ignored, which also stops clicks from pumped events from starting a
    // second fill.
    if (ListBusy)
        return;
    if (Index < 0 || Index > 3)
        return;
    ui::Toolkit().SetMousePointer(ui::vbHourglass);
    ListBusy = true;

    const QString row = lstQSG[Index].Text();
    QString key;
    // For steps 0 to 2 the key after the tab is what the next query uses, and the title becomes
    // that step's caption.
    if (Index <= 2) {
        const GuideRow guideRow = GuideRowOf(row);
        key = guideRow.key;
        optSelect[Index].Caption = guideRow.title;
    }

    switch (Index) {
        case 0:
            // A new input pick voids the later steps: their captions read "none", and ordering and
            // the product list are off.
            optSelect[1].Enabled = false;
            optSelect[2].Enabled = false;
            optSelect[1].Caption = QStringLiteral("none");
            optSelect[2].Caption = QStringLiteral("none");
            cmdOrder.Enabled = false;
            lstQSG[3].Visible = false;
            // A row without a numeric key changes no later step and only leaves them disabled.
            if (vb::IsNumeric(key)) {
                SetStatus(QStringLiteral("Select Functions . . . "));
                SelectedInput = key;
                const QString types = AndCatProductType();
                ClearList(lstQSG[1]);
                // Quick path: group titles from CatFun, with the chosen input fixed in CatIn.
                if (!FillList(lstQSG[1], FunctionsSql(SelectedInput, types), 26, RowKind::Function,
                              QStringLiteral("Select Functions Error."), [&] {
                                  return OpenGroupTitles(
                                      FunctionGroupsSql(types), {SelectedInput},
                                      QStringLiteral("CatFun"),
                                      {{QStringLiteral("CatIn"), SelectedInput}});
                              })) {
                    // On failure step two stays disabled; EndListWork releases ListBusy and the
                    // pointer.
                    EndListWork();
                    return;
                }
                optSelect[1].Enabled = true;
                // When optClick[0] is set, a click moves on to the next step at once; with
                // optClick[1] set, lstQSG_DblClick does so instead.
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
                // Outputs depend on both earlier keys; the quick path fixes both CatIn and CatFun.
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
                // The product query uses all three keys and the current type filter; OpenProducts
                // tries the kept lists first.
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
            // The part number is taken from the product row before the part detail is shown.
            SelectedItem = modsqg::GetDelimitedPart(row, kTab, true);
            DisplayPartDetail(row);
            break;
    }
    EndListWork();
}

void qsg::ClickGuideKey(int Index, const QString& key) {
    ui::ListBox& list = lstQSG[Index];
    int found = -1;
    // Finds the first row whose key matches. When none does, a row with an empty title and that
    // key is added, so the click still goes ahead with the key.
    for (int i = 0; i < list.ListCount() && found < 0; ++i) {
        if (GuideRowOf(list.List(i)).key == key)
            found = i;
    }
    if (found < 0) {
        list.AddItem(kTab + key);
        found = list.ListCount() - 1;
    }
    list.ListIndex = found;
    lstQSG_Click(Index);
}

void qsg::IncludeTypes(const QStringList& codes) {
    // Ticks exactly the boxes whose tags are in codes; this method restarts nothing itself.
    for (ui::CheckBox& box : chkProdTypes)
        box.Value = codes.contains(box.Tag) ? 1 : 0;
}

void qsg::ChooseGuideKey(GuideStep step, const QString& key) {
    ClickGuideKey(static_cast<int>(step), key);
}

bool qsg::GuideListsKey(GuideStep step, const QString& key) const {
    for (const QString& row : lstQSG[static_cast<int>(step)].AllItems()) {
        if (GuideRowOf(row).key == key)
            return true;
    }
    return false;
}

std::vector<GuideRow> qsg::GuideRows(GuideStep step) const {
    std::vector<GuideRow> rows;
    for (const QString& row : lstQSG[static_cast<int>(step)].AllItems())
        rows.push_back(GuideRowOf(row));
    return rows;
}

std::vector<ProductRow> qsg::GuideProducts() const {
    std::vector<ProductRow> rows;
    const ui::ListBox& list = lstQSG[static_cast<int>(GuideStep::Products)];
    for (int i = 0; i < list.ListCount(); ++i) {
        rows.push_back(ProductRowOf(list.List(i)));
        // The row itself holds the description cut to kDescriptionWidth, so the whole text is
        // taken from the list.
        rows.back().wholeDescription = list.Whole(i);
    }
    return rows;
}

QStringList qsg::GuideLines(GuideStep step) const {
    return lstQSG[static_cast<int>(step)].AllItems();
}

void qsg::lstQSG_DblClick(int Index) {
    if (ListBusy)
        return;
    // Double clicks act only when optClick[1] is set. They move on a step or order the part; the
    // output list, index 2, does nothing here.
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

}  // namespace finder
