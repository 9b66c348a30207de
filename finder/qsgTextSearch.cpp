#include "finder/qsgInternal.h"

#include "finder/FinderQueries.h"
#include "finder/KeptIndex.h"
#include "finder/SingleSearch.h"
#include "finder/TextSearchIndex.h"

#include "catalogue/EngineError.h"
#include "startup/VbText.h"
#include "startup/modsqg.h"
#include "ui/Services.h"

#include <QCoreApplication>

#include <algorithm>

namespace finder {

using namespace detail;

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
    // The next text is typed afresh, not grown from the last search's.
    lastSearch_.reset();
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

// Rows of the in-memory search scanned before pending events may run again: the first slice
// small, so that the first rows show soon, the next ones larger, up to about a millisecond's
// scan on a large catalogue.
constexpr uint32_t kFirstSliceRows = 4096;
constexpr uint32_t kSearchSliceRows = 65536;
// Rows found that fill the list's first screenful: they show as soon as they are found.
constexpr size_t kFirstScreenRows = 64;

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
        return ProductLine(rows.Item(row), rows.Description(row),
                           modsqg::FieldToText(rows.Field(row, 2)));
    }
    QString Whole(int index) const override {
        const QString description =
            search_->Index().Description(search_->Found().at(static_cast<size_t>(index)));
        return description.size() > kDescriptionWidth ? description : QString();
    }
    const std::shared_ptr<const TextSearch>& Search() const { return search_; }

private:
    std::shared_ptr<const TextSearch> search_;
};

}  // namespace

void qsg::ShowSearchFromMemory(const QString& f,
                               const std::shared_ptr<const TextSearchIndex>& rows) {
    CurrentList.reset();
    auto search = std::make_shared<TextSearch>(rows, f, lastSearch_.get(), searchWords_.get());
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
    uint32_t slice = kFirstSliceRows;
    bool firstShown = false;
    const uint32_t split = SearchOnTwoCores ? TextSearch::kSplitRows : TextSearch::kNoSplit;
    while (!search->Continue(slice, split)) {
        slice = std::min(slice * 2, kSearchSliceRows);
        if (!firstShown && search->Found().size() >= kFirstScreenRows) {
            firstShown = true;
            PumpEvents();
        } else {
            PumpEventsWhileFilling();
        }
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
        SetStatus(QCoreApplication::translate("finder::qsg",
                                              "Reading the catalogue for the text search . . . "));
        SearchPending = true;
        Timer1.Enabled = true;
        Changed();
        return;
    }
    // A single search (the command line) runs the query itself, unless the rows of an earlier
    // run are kept for this catalogue: they are ready sooner than the query's first row. From
    // the second search on, the rows are read once and searched in memory (the window reads
    // them in the background when the panel opens).
    if (++textSearches_ > 1) {
        ReadTextSearchRows();
    } else if (!SearchIndexServes() && modsqg::CatalogueDatabase) {
        if (auto rows =
                kept::Load(kept::CacheFolder(), *modsqg::CatalogueDatabase, TextSearchSql()))
            ShareTextSearchRows(std::move(rows));
    }
    ui::Toolkit().SetMousePointer(ui::vbHourglass);
    SetStatus(QStringLiteral("Searching fields....."));
    ListBusy = true;
    ClearList(List1);
    if (SearchIndexServes()) {
        ShowSearchFromMemory(f, searchIndex_);
        return;
    }
    // A single search without kept rows: the query's rows for this text, read straight into
    // the compact rows of an in-memory search (no field values held per row) and listed from
    // there. A window whose background read failed runs the query below as before.
    if (textSearches_ == 1 && modsqg::CatalogueDatabase &&
        searchIndexDatabase_.lock() != modsqg::CatalogueDatabase) {
        std::shared_ptr<const TextSearchIndex> matching;
        try {
            matching = std::make_shared<const TextSearchIndex>(
                *modsqg::CatalogueDatabase, TextSearchSql(), nullptr, QStringList{f, f});
        } catch (const std::exception&) {
            // The query below runs again and reports what it meets.
        }
        if (matching) {
            ShowSearchFromMemory(f, matching);
            return;
        }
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
            List1.AddItem(ProductLine(modsqg::FieldToText(rs.Fields(QStringLiteral("ITEM"))), desc,
                                      modsqg::FieldToText(rs.Fields(QStringLiteral("PT")))),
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

std::unique_ptr<SingleSearchRows> qsg::RunSingleSearch() {
    const QString f = vb::Trim(Filter.Text);
    const auto database = modsqg::CatalogueDatabase;
    if (FirstActivation || ListBusy || f.size() < 2 || textSearches_ > 0 || !database ||
        SearchIndexServes() || TextSearchReading()) {
        Filter_Change();
        return nullptr;
    }
    // Kept rows answer sooner than any query.
    if (auto rows = kept::Load(kept::CacheFolder(), *database, TextSearchSql())) {
        ShareTextSearchRows(std::move(rows));
        Filter_Change();
        return nullptr;
    }
    std::unique_ptr<SingleSearchRows> rows;
    try {
        rows = SingleSearchRows::Read(*database, f);
    } catch (const std::exception&) {
        // The search query runs and reports what it meets.
    }
    if (!rows) {
        Filter_Change();
        return nullptr;
    }
    ++textSearches_;
    cmdOrder.Enabled = false;
    CurrentList.reset();
    search_.reset();
    ClearList(List1);
    // Nothing matching is an answer, not a failure.
    SetStatus(rows->Count() == 0 ? NoMatchStatus(f) : QString());
    Changed();
    return rows;
}

std::shared_ptr<const TextSearch> qsg::ListedSearch() const {
    const auto* rows = dynamic_cast<const SearchListRows*>(List1.Rows.get());
    if (rows == nullptr || !rows->Search()->Done())
        return nullptr;
    return rows->Search();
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

int qsg::SearchRowCount() const {
    return List1.ListCount();
}

std::vector<ProductRow> qsg::SearchRows(int offset, int limit) const {
    std::vector<ProductRow> rows;
    const int count = List1.ListCount();
    if (offset < 0 || limit <= 0 || offset >= count)
        return rows;
    const int end = offset + std::min(limit, count - offset);
    rows.reserve(static_cast<size_t>(end - offset));
    for (int i = offset; i < end; ++i) {
        rows.push_back(ProductRowOf(List1.List(i)));
        rows.back().wholeDescription = List1.Whole(i);
    }
    return rows;
}

QStringList qsg::SearchLines() const {
    return List1.AllItems();
}

}  // namespace finder
