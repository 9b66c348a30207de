#pragma once

#include "catalogue/DBEngine.h"
#include "ui/Controls.h"
#include "ui/Form.h"

#include <QElapsedTimer>
#include <QString>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace finder {

class SingleSearchRows;
class TextSearchWords;
class TextSearch;
class TextSearchIndex;
class TextSearchReader;
class GroupLists;
class GroupListsReader;

// The timer that defers a text search while a list fills; the view runs a real timer of
// Interval milliseconds while Enabled is set and calls qsg::Timer1_Timer on each tick.
struct Timer {
    bool Enabled = false;
    int Interval = 100;
};

// What the last press of the order button did (read by the command line).
enum class OrderResult {
    None,          // not pressed yet
    NotFound,      // the part query found nothing or failed: nothing shown
    Discontinued,  // the discontinued notice
    Priced,        // the price block
    Wizard,        // the wizard ran and its result was added
    WizardCancelled,
    WizardMissing,  // a part with wizard records, but no wizard hand-over is wired
    BadPrice        // the part's price is no amount of money: a message box named it
};

// The steps of the quick selection guide, each with its list: the input, function and output
// groups, then the products they lead to.
enum class GuideStep { Input = 0, Function = 1, Output = 2, Products = 3 };

// A row of the guide's input, function or output list: the title it shows and the group key
// the next step takes.
struct GuideRow {
    QString title;
    QString key;
};

// A row of a product list (the guide's products, the text search): each field as the list
// shows it, without the blanks that pad it into its column.
struct ProductRow {
    QString part;
    QString description;  // cut to the list's width
    QString type;         // the product type's code
    // The whole description where the list cut it to its width, else empty.
    QString wholeDescription;
};

// The finder window's logic: the quick selection guide, the text search, the part detail with
// its price, the output pane and the hover help. The controls are plain state; the view shows
// them after every call and after Changed(), and feeds clicks and typing back as the handlers.
class qsg final : public ui::Form {
public:
    qsg();
    qsg(const qsg&) = delete;
    qsg& operator=(const qsg&) = delete;
    ~qsg() override;

    QString FormName() const override { return QStringLiteral("qsg"); }
    // The title bar's close asks the closing question first.
    void CloseFromTitleBar() override;

    QString Caption;

    ui::Frame picCont[2];
    ui::Label labCont[2];
    ui::OptionButton optSearchType[2];
    ui::OptionButton optClick[2];
    ui::Frame picQSG[2];
    ui::OptionButton optSelect[3];
    ui::Label labQSGtitle[3];
    ui::CheckBox chkProdTypes[8];
    ui::ListBox lstQSG[4];
    ui::Label Label1;
    ui::Label Label3[2];
    ui::TextBox Filter;
    ui::ListBox List1;
    ui::Label FldLab;
    ui::Frame Picture1;
    ui::Label Label2;
    ui::TextBox WizardResults;
    ui::CommandButton cmdOrder;
    ui::Label ReportStatus;
    ui::Label Helper;
    Timer Timer1;

    // The hand-over to the order wizard (the wizard's TreeRun): runs it modally for a part,
    // returns false when the user cancelled, and fills details with the result text. Without
    // one (the command line's detail) a part with wizard records adds nothing to the pane
    // (LastOrder WizardMissing).
    std::function<bool(const QString& partToOrder, QString& details)> TreeRun;
    // Whether a long text search scans with a second core beside this thread: in a window,
    // where one user waits for the list; not where other requests keep the cores busy.
    bool SearchOnTwoCores = false;

    // Form-level state; the view and the tests read it, only the handlers change it.
    bool FirstActivation = false;
    bool ListBusy = false;
    bool SearchPending = false;
    std::unique_ptr<catalogue::Recordset> CurrentList;
    QString SelectedInput;
    QString SelectedFunction;
    QString SelectedOutput;
    QString SelectedItem;
    QString LastHelpKey;
    OrderResult LastOrder = OrderResult::None;
    QString LastOrderedPart;  // the part of the last press of the order button

    // The control that should take the keyboard focus ("Filter", "lstQSG_0"); the view moves
    // the focus and empties it.
    QString FocusRequest;
    // Counts the clearings of a list, so that a view can tell a refilled list from a longer one.
    int ListGeneration(const ui::ListBox& list) const;

    // Public operations of the window.
    QString AndCatProductType() const;
    QString ConvertHTMLtoText(const QString& InputHTML);
    void DisplayPartDetail(const QString& SelItem);
    void StartQSG();
    bool EnablePrintIcon();
    void ShowHelper(const QString& HelpCode);

    // Window events.
    void Form_Load();
    void Form_Activate();
    // The catalogue was opened anew (a new issue): the lists are filled from it again.
    void CatalogueReopened();
    // True when the close is cancelled (the user answered No).
    bool Form_QueryUnload();
    void optSearchType_Click(int Index);
    void ReportStatus_Change();
    void Timer1_Timer();

    // Quick selection guide.
    void lstQSG_Click(int Index);
    void lstQSG_DblClick(int Index);
    // Clicks the row of guide list Index whose key (the text after its tab) is key; without such
    // a row the click handler runs for a row carrying only the key, as for a key typed on the
    // command line or sent by a web page.
    void ClickGuideKey(int Index, const QString& key);
    void optSelect_Click(int Index);
    void chkProdTypes_Click(int Index);

    // The guide for callers that are not windows (the command line, the server).
    // Ticks the include box of each code (as ParseIncludeCodes reads them) and no other.
    void IncludeTypes(const QStringList& codes);
    // Clicks the row of the step's list whose key is key (see ClickGuideKey).
    void ChooseGuideKey(GuideStep step, const QString& key);
    // True when the step's list (Input to Output) shows a row whose key is key.
    bool GuideListsKey(GuideStep step, const QString& key) const;
    // The rows of the Input, Function or Output list.
    std::vector<GuideRow> GuideRows(GuideStep step) const;
    // The rows of the Products list.
    std::vector<ProductRow> GuideProducts() const;
    // The rows of the step's list as the list holds them, one text a row (the command line
    // prints them).
    QStringList GuideLines(GuideStep step) const;

    // Text search.
    void Filter_Change();
    void RequestTextSearch();
    void RunTextSearch();
    // Empties the text search list (a text too short to search).
    void ClearTextSearch();
    // Starts reading the rows the text search narrows in memory, in the background, unless
    // they are read or being read (the window calls it when the text search panel opens).
    // A search typed before they are ready waits for them (Timer1 asks again); when the read
    // fails, each search runs its query and reports what it meets.
    void PrepareTextSearch();
    // True while the background read runs.
    bool TextSearchReading();
    // Waits for the background read, if one runs (for tests and measurements).
    void WaitForTextSearchRows();
    // The rows the text search narrows in memory, read now on this thread unless they are read
    // (null when they cannot be read: the search then runs its query). They never change, so
    // forms on other threads can search them too (ShareTextSearchRows).
    std::shared_ptr<const TextSearchIndex> TextSearchRows();
    // Searches rows another form read from the same catalogue file, from the first search on.
    void ShareTextSearchRows(std::shared_ptr<const TextSearchIndex> rows);
    // Finds the rows holding a text from the words of the rows searched, while they are the rows
    // `words` were made from (a server, searching one issue's rows on every worker, makes them
    // once).
    void ShareTextSearchWords(std::shared_ptr<const TextSearchWords> words);
    bool HasTextSearchWords() const { return searchWords_ != nullptr; }
    void List1_Click();
    void List1_DblClick();
    // The text search's rows for callers that are not windows: how many it found, `limit` of
    // them from `offset` (0 first), and all of them as the list holds them, one text a row.
    int SearchRowCount() const;
    std::vector<ProductRow> SearchRows(int offset, int limit) const;
    QStringList SearchLines() const;
    // The search for Filter's text by a caller that searches once and lists every row (the
    // command line), the fastest way for one search: the kept rows when there are, else the
    // query's rows sorted here (SingleSearchRows), returned, with the status the search leaves.
    // Null when the search ran as Filter_Change runs it: List1 then holds the rows.
    std::unique_ptr<SingleSearchRows> RunSingleSearch();
    // The in-memory search whose rows List1 shows once it has run to its end; null when List1
    // shows other rows.
    std::shared_ptr<const TextSearch> ListedSearch() const;

    // Starts loading (or, the first time for a catalogue issue, reading and keeping in `folder`)
    // the classification groups' part lists in the background, unless they are there or on the
    // way (the window calls it once an input is chosen). Until they are ready, and when they
    // cannot be had, the product list runs its queries.
    void PrepareGroupLists(const QString& folder = QString());
    // Waits for the lists, if they are on the way (for tests and measurements).
    void WaitForGroupLists();
    // Takes the lists kept in `folder` when they are fresh, loaded now on this thread; never
    // reads them from the catalogue (a single command would pay seconds for them).
    void LoadKeptGroupLists(const QString& folder = QString());
    // Whether the product list reads the parts from the lists when they are ready (for the
    // measurement of the list without them).
    void UseGroupLists(bool use) { useGroupLists_ = use; }

    // Order step.
    void cmdOrder_Click();

    // Every mouse-move handler: the hover help for the control's Tag.
    void MouseMove(const QString& tag) { ShowHelper(tag); }

private:
    enum class RowKind { Input, Function, Output, Product };

    void SetStatus(const QString& text);
    void ClearList(ui::ListBox& list);
    void PumpEvents();
    // The pump between the records of a fill: pending events run at most every few
    // milliseconds, which keeps typing and clicks as prompt as one run per record.
    void PumpEventsWhileFilling();

    // Opens sql into CurrentList and fills list from it. False when the query failed (the
    // status then shows errorPrefix and the engine's text) or a newer query took CurrentList
    // over while pending events ran.
    // openTitles: opens into CurrentList, moved to the first row, rows with one per title that
    // fill the same list as sql's rows; when it returns false, sql runs.
    bool FillList(ui::ListBox& list, const QString& sql, int16_t tabStop, RowKind kind,
                  const QString& errorPrefix, const std::function<bool()>& openTitles = {});
    // The input titles alone (see FillList's openTitles), when the list they give is the one
    // the full query gives.
    bool OpenTitles(const QString& titlesSql);
    // The function or output groups alone (FunctionGroupsSql, OutputGroupsSql with `keys`
    // bound), when the list they give is the one the full query gives: every key a whole
    // number, `table` without rows lacking a group, one title in each group of `fixed` (table
    // and group: the choices made before) and of each listed group, and no two listed titles
    // that the sort could put in either order.
    bool OpenGroupTitles(const QString& groupsSql, const QStringList& keys, const QString& table,
                         const std::vector<std::pair<QString, QString>>& fixed);
    // The product list's rows read in the fixed join order (ProductsByFunctionSql with the
    // chosen keys), when they fill the list as the full query's do: every key a whole number,
    // and rows whose sort keys tie (which either query may give in any order) alike in all the
    // list shows.
    bool OpenProducts(const QString& input, const QString& function, const QString& output,
                      const QString& types);
    // The group lists of the open catalogue, when ready and wanted; else null.
    const GroupLists* ReadyGroupLists();
    void EndListWork();
    // The guide back at its first step: later lists emptied and hidden, step buttons as at start.
    void ResetGuideSteps();
    void SelectStep(int Index);
    void AddToResults(const QString& text);

    int generations_[5] = {0, 0, 0, 0, 0};
    QElapsedTimer pumpClock_;  // since pending events last ran
    // The in-memory rows of the text search, for the catalogue they were read from.
    std::shared_ptr<const TextSearchIndex> searchIndex_;
    std::shared_ptr<const TextSearchWords> searchWords_;
    std::weak_ptr<catalogue::Database> searchIndexDatabase_;
    std::unique_ptr<TextSearchReader> searchReader_;
    std::weak_ptr<catalogue::Database> searchReaderDatabase_;
    // The group lists, for the catalogue they were read from, and their reader while it runs.
    std::shared_ptr<const GroupLists> groupLists_;
    std::weak_ptr<catalogue::Database> groupListsDatabase_;
    std::unique_ptr<GroupListsReader> groupListsReader_;
    std::weak_ptr<catalogue::Database> groupListsReaderDatabase_;
    bool useGroupLists_ = true;
    std::shared_ptr<TextSearch> search_;  // the search List1 shows, while it runs
    // The last search that ran to its end over searchIndex_: a longer text narrows it.
    std::shared_ptr<const TextSearch> lastSearch_;
    int textSearches_ = 0;
    // True when searchIndex_ holds the rows of the open catalogue.
    bool SearchIndexServes() const;
    // Reads the rows on this thread (a second search without a window, which has no timer).
    void ReadTextSearchRows();
    // Shows the rows of the in-memory search for f over `rows` in List1, a slice of rows at a
    // time.
    void ShowSearchFromMemory(const QString& f, const std::shared_ptr<const TextSearchIndex>& rows);
};

// The text the hover help shows for a help key; empty for a key it does not know.
QString HelpText(const QString& key);

// A description padded with blanks or cut to exactly 60 characters, as the product lists show it.
QString PadDescription(const QString& description);
// A product list's row as the lists hold it: part, padded description and type code, each
// followed by a tab.
QString ProductLine(const QString& part, const QString& description, const QString& type);

}  // namespace finder
