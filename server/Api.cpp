/*
 * Answers the server's requests as JSON replies: search, guide, product types, part pricing,
 * wizard pages, decoding, batch decoding, code explanation and quotes. Each request that needs the
 * catalogue goes through OnCurrentIssue, which takes the current Issue (the opened catalogue file
 * with one connection per worker, a shared result cache and per-worker search forms). OnWorker
 * then runs the work on a pool thread with that worker's connection installed as
 * modsqg::CatalogueDatabase. Guarded turns errors into replies and clears the thread's recorded
 * dialog calls. Reload and ReloadIfReplaced swap in a newly opened Issue under two mutexes, while
 * requests already running keep the issue they took.
 */
#include "server/Api.h"

#include "analysis/CodeExplanation.h"
#include "catalogue/DatabaseFile.h"
#include "catalogue/EngineError.h"
#include "catalogue/ResultCache.h"
#include "files/LineReader.h"
#include "finder/SingleSearch.h"
#include "finder/TextSearchIndex.h"
#include "finder/TextSearchWords.h"
#include "finder/qsg.h"
#include "json/JsonWriter.h"
#include "server/PageJson.h"
#include "server/Request.h"
#include "server/WebQuote.h"
#include "startup/ProductTypes.h"
#include "startup/modsqg.h"
#include "ui/ScriptedServices.h"
#include "wizard/CodeExplainer.h"
#include "wizard/DecodeReport.h"
#include "wizard/WizardDriver.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <algorithm>

#include <exception>
#include <optional>
#include <vector>

#include <unistd.h>

namespace server {

namespace {

// The body is the text converted to UTF-8 by toStdString; the status defaults to 200.
Reply JsonReply(const QString& json, int status = 200) {
    Reply reply;
    reply.status = status;
    reply.body = json.toStdString();
    return reply;
}

// The body is whatever the writer holds, taken from it, so each reply is built with a writer of
// its own.
Reply JsonReply(json::Writer& json, int status = 200) {
    Reply reply;
    reply.status = status;
    reply.body = json.Take();
    return reply;
}

// What a worker thread keeps for the requests it answers: the services that answer the logic's
// dialogs and message boxes on this thread, and its number (which connection of an issue it
// uses).
struct WorkerState {
    // Answers the logic's message boxes and modal forms on this thread; the pool's start hook
    // installs it as the thread's toolkit.
    ui::ScriptedServices services;
    // Picks this worker's entry in an issue's connections and searchForms; OnWorker reads it with
    // at(), so it must stay below the number of connections an issue opens.
    size_t index = 0;
};
// One per pool thread, created by the start hook; ForgetCalls dereferences it, so Guarded is only
// usable on a pool thread.
thread_local std::unique_ptr<WorkerState> worker;

// The recorded calls of the scripted services are dropped after each request, so a server that
// runs for months does not keep every message box it ever answered.
void ForgetCalls() {
    // Runs from Guarded's Forget destructor, after every request, whether it returned or threw.
    worker->services.messageBoxes.clear();
    worker->services.modalShown.clear();
    worker->services.doEvents = 0;  // counted calls, which would otherwise overflow one day
    worker->services.beeps = 0;
}

// Runs one request's logic, turning the logic's errors into replies with their own status.
template <typename F>
Reply Guarded(F&& work) {
    // Exceptions other than EngineError and errors::Error are not caught here and leave Guarded as
    // they are.
    try {
        // A destructor rather than a call after work(), so the recorded calls are cleared on the
        // throwing paths too.
        struct Forget {
            ~Forget() { ForgetCalls(); }
        } forget;
        return work();
    } catch (const catalogue::EngineError& e) {
        // The engine error chooses its own HTTP status; its number and description go into the
        // message.
        return ErrorReply(
            e.HttpStatus(),
            QStringLiteral("catalogue error %1: %2").arg(e.Number()).arg(e.Description()));
    } catch (const errors::Error& e) {
        return ErrorReply(e.HttpStatus(), e.Message());
    }
}

// Hashes the whole file behind the descriptor in 1 MiB reads; pread takes an explicit offset and
// leaves the descriptor's own file position unchanged.
QString Sha256(int fd) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    std::vector<char> buffer(1 << 20);
    off_t offset = 0;
    for (;;) {
        const ssize_t got = pread(fd, buffer.data(), buffer.size(), offset);
        // Zero means end of file; a failed read (-1) also ends the loop, hashing only the bytes
        // read so far.
        if (got <= 0)
            break;
        hash.addData(QByteArrayView(buffer.data(), got));
        offset += got;
    }
    // The digest as 64 lowercase hexadecimal characters.
    return QString::fromLatin1(hash.result().toHex());
}

// With `whole`, a description the list cut to its width is written whole.
void WriteProductRows(json::Writer& out, const std::vector<finder::ProductRow>& rows, bool whole) {
    out.BeginArray();
    for (const finder::ProductRow& row : rows) {
        out.BeginObject()
            .Key(u"part")
            .String(row.part)
            .Key(u"description")
            .String(whole && !row.wholeDescription.isEmpty() ? row.wholeDescription
                                                             : row.description)
            .Key(u"type")
            .String(row.type)
            .EndObject();
    }
    out.EndArray();
}

// The rows of an in-memory search as WriteProductRows writes the list's rows, made from the
// rows' UTF-8 as the list makes its lines; false, writing nothing, when a row's line is one
// only ProductLine makes.
bool WriteSearchRows(json::Writer& out, const finder::TextSearch& search, int offset, int limit,
                     bool whole) {
    // Reads the rows of the in-memory search by index; Count is the number of rows the search
    // matched.
    finder::SearchRowFields fields(search);
    const auto count = static_cast<int>(fields.Count());
    // The end of the page. Example: count 50, offset 40, limit 20 gives end 40 + min(20, 10) = 50,
    // so 10 rows. A negative offset, a limit of 0 or less, or an offset at or past the count makes
    // end equal offset, and no rows are written.
    const int end = offset < 0 || limit <= 0 || offset >= count
                        ? offset
                        : offset + std::min(limit, count - offset);
    struct Line {
        qsizetype end;
        std::string_view wholeDescription;  // where the list cuts the description
    };
    std::vector<Line> lines;
    // max(0, …) keeps the reservation from going negative.
    lines.reserve(static_cast<size_t>(std::max(0, end - offset)));
    QByteArray text;
    std::string_view item, description, type;
    // First pass: every row's line is appended to one buffer and only its end is remembered. A
    // refused row returns false before anything is written to out, so the caller can still write
    // the page with WriteProductRows.
    for (int i = offset; i < end; ++i) {
        fields.Get(static_cast<size_t>(i), item, description, type);
        if (!finder::AppendProductLine(item, description, type, text))
            return false;
        // The whole description is kept only when the list would cut it; otherwise the view stays
        // empty and the parsed description is used.
        lines.push_back({text.size(),
                         finder::DescriptionIsCut(description) ? description : std::string_view()});
    }
    auto string = [](std::string_view utf8) {
        return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    };
    out.BeginArray();
    qsizetype start = 0;
    // Second pass: start advances to each remembered end, so each slice is exactly one row's line,
    // parsed back into its three fields.
    for (const Line& line : lines) {
        const finder::ProductFieldsUtf8 row = finder::ProductFieldsOf(
            std::string_view(text.constData() + start, static_cast<size_t>(line.end - start)));
        start = line.end;
        out.BeginObject()
            .Key(u"part")
            .String(string(row.part))
            .Key(u"description")
            .String(string(whole && !line.wholeDescription.empty() ? line.wholeDescription
                                                                   : row.description))
            .Key(u"type")
            .String(string(row.type))
            .EndObject();
    }
    out.EndArray();
    return true;
}

// The status line, when a run that left its list empty set one.
QString EmptyStatus(const finder::qsg& form, int rows, const QString& before) {
    // Returns the status only when the list is empty and the run changed it from `before`. Search
    // passes an empty `before` after clearing the caption, so any status set with no rows is
    // reported. Guide passes the caption as it stood before Form_Load.
    const QString& status = form.ReportStatus.Caption;
    return rows == 0 && status != before ? status : QString();
}

}  // namespace

// The error body is {"error": message} with the given status.
Reply ErrorReply(int status, const QString& message) {
    json::Writer out;
    out.BeginObject().Key(u"error").String(message).EndObject();
    return JsonReply(out, status);
}

Issue::Issue() = default;
Issue::~Issue() = default;

// Start hook per pool thread: a fresh WorkerState, the next index from nextWorker_, and its
// services installed as the thread's toolkit. Stop hook: the thread's catalogue database is
// dropped, and the toolkit pointer is cleared before the services it points at are freed.
Api::Api(const QString& dataFolder, int threads)
    : dataFolder_(dataFolder),
      threads_(threads),
      current_(OpenIssue()),
      workers_(
          threads,
          [this] {
              worker = std::make_unique<WorkerState>();
              worker->index = static_cast<size_t>(nextWorker_.fetch_add(1));
              ui::SetThreadToolkit(&worker->services);
          },
          [] {
              modsqg::CatalogueDatabase.reset();
              ui::SetThreadToolkit(nullptr);
              worker.reset();
          }) {}

Api::~Api() = default;

// Opens the catalogue through start-up's own steps, then gathers everything requests of this issue
// share: connections, the held file, a result cache, search form slots, and the file's name, time
// and hash.
std::shared_ptr<Issue> Api::OpenIssue() {
    // Start-up's own steps (workgroup file, log-on, open), then a connection for every worker
    // through the same log-on, which holds them all to the one file it opened.
    modsqg::OpenCatalogue(dataFolder_);
    auto issue = std::make_shared<Issue>();
    issue->workspace = modsqg::CatalogueWorkspace;
    issue->file = issue->workspace->HeldFile(modsqg::DatabasePath);
    // The connection start-up opened becomes the first; the global is reset so it no longer holds
    // it outside OnWorker.
    issue->connections.push_back(std::move(modsqg::CatalogueDatabase));
    modsqg::CatalogueDatabase.reset();
    // Further connections come from the same workspace until there is one per worker; with
    // threads_ of 1 or less the issue keeps only the first.
    while (issue->connections.size() < static_cast<size_t>(threads_))
        issue->connections.push_back(issue->workspace->OpenDatabase(modsqg::DatabasePath));
    // One cache for all connections of this issue, so a result one worker computes can serve the
    // others; a newly opened issue starts with an empty cache.
    issue->results = std::make_shared<catalogue::ResultCache>(kResultCacheBytes);
    for (const auto& connection : issue->connections)
        connection->ShareResults(issue->results);
    // One empty slot per connection; Search fills its worker's slot the first time that worker
    // searches this issue.
    issue->searchForms.resize(issue->connections.size());
    issue->name = QFileInfo(modsqg::DatabasePath).fileName();
    // The modification time is held in nanoseconds; dividing by 1,000,000 gives milliseconds,
    // written as ISO text in UTC.
    issue->modified =
        QDateTime::fromMSecsSinceEpoch(issue->file->Identity().modifiedNs / 1000000, Qt::UTC)
            .toString(Qt::ISODate);
    // Hashes through the held file's descriptor, so the hash belongs to the file this issue
    // opened, even if the path is later replaced.
    issue->sha256 = Sha256(issue->file->Descriptor());
    return issue;
}

// Copies the pointer under the lock; a caller keeps its issue alive across a later reload.
std::shared_ptr<const Issue> Api::Current() const {
    const std::lock_guard<std::mutex> lock(currentMutex_);
    return current_;
}

// The caller holds reloadMutex_. The new issue is opened outside currentMutex_, so requests can
// still read current_ meanwhile. If OpenIssue throws, current_ is left as it was.
void Api::ReloadLocked() {
    std::shared_ptr<Issue> issue = OpenIssue();
    const std::lock_guard<std::mutex> lock(currentMutex_);
    current_ = std::move(issue);
}

void Api::Reload() {
    const std::lock_guard<std::mutex> lock(reloadMutex_);
    ReloadLocked();
}

// reloaded is cleared first, so it is true only on the return after a successful reload. A message
// is returned only when a reload fails for a file not refused before.
std::optional<QString> Api::ReloadIfReplaced(bool& reloaded) {
    reloaded = false;
    const std::lock_guard<std::mutex> lock(reloadMutex_);
    const std::shared_ptr<const Issue> issue = Current();
    if (!issue->file->Replaced())
        return std::nullopt;
    const std::optional<catalogue::FileIdentity> now =
        catalogue::IdentityOfPath(issue->file->Path());
    // A file whose identity matches the last refused one is not tried again. When its identity
    // cannot be read, nothing is remembered, so the next call tries again.
    if (refused_ && now && *now == *refused_)
        return std::nullopt;  // said once already; tried again when it changes
    try {
        ReloadLocked();
        // A successful open clears the refusal, so a later failing file is reported again.
        refused_.reset();
        reloaded = true;
        return std::nullopt;
    } catch (const catalogue::EngineError& e) {
        if (now)
            refused_ = std::make_unique<catalogue::FileIdentity>(*now);
        return QStringLiteral("error %1: %2").arg(e.Number()).arg(e.Description());
    }
}

template <typename F>
Reply Api::OnWorker(const std::shared_ptr<Issue>& issue, F&& work) {
    return workers_.Run([&] {
        // Installs this worker's connection for the issue as the thread's catalogue database.
        // Leave resets it on return and on throw, so a later request never finds another issue's
        // connection.
        modsqg::CatalogueDatabase = issue->connections.at(worker->index);
        struct Leave {
            ~Leave() { modsqg::CatalogueDatabase.reset(); }
        } leave;
        // Errors become replies here, before the result leaves the worker.
        return Guarded(work);
    });
}

template <typename F>
Reply Api::OnCurrentIssue(F&& work) {
    // At most two attempts: the second runs only when the file changed in place during the first.
    for (int attempt = 1;; ++attempt) {
        std::shared_ptr<Issue> issue;
        {
            const std::lock_guard<std::mutex> lock(currentMutex_);
            issue = current_;
        }
        Reply reply = work(issue);
        // The reply stands when the held file did not change in place while the work ran.
        if (!issue->file->ChangedInPlace())
            return reply;
        // Copied over while in service: open the file as it is now for the next try.
        {
            const std::lock_guard<std::mutex> lock(reloadMutex_);
            // Reloads only if no other request has already replaced this issue; otherwise the next
            // attempt simply takes the newer one.
            if (Current() == issue) {
                try {
                    ReloadLocked();
                } catch (const catalogue::EngineError&) {
                    // Still being written: refused below.
                }
            }
        }
        // Example: attempt 1 sees a change and reloads, attempt 2 runs on the new issue; if that
        // file changes in place again, the request gets 503 instead of a third try.
        if (attempt == 2) {
            return ErrorReply(503, QStringLiteral("the catalogue is being replaced; try again"));
        }
    }
}

namespace {

// The rows the text search narrows in memory, read once, by the first worker that searches the
// issue, and searched by every worker's form; and their words, made once in the background,
// which every form uses from when they are there.
void ShareSearchRows(Issue& issue, finder::qsg& form) {
    // The first form to arrive reads the rows and stores them on the issue. searchRowsRead is set
    // even when no rows came back, so the read is not tried again for this issue.
    const std::lock_guard<std::mutex> lock(issue.searchRowsMutex);
    if (issue.searchRowsRead) {
        form.ShareTextSearchRows(issue.searchRows);
    } else {
        issue.searchRows = form.TextSearchRows();
        issue.searchRowsRead = true;
        if (issue.searchRows) {
            // Words are built off the lock in a std::jthread whose stop token is passed in; only
            // storing them takes the lock. A jthread's destructor requests stop and joins, so
            // destroying or replacing wordsMaker ends the build.
            issue.wordsMaker =
                std::jthread([&issue, rows = issue.searchRows](std::stop_token stop) {
                    try {
                        auto words = std::make_shared<const finder::TextSearchWords>(rows, stop);
                        const std::lock_guard<std::mutex> made(issue.searchRowsMutex);
                        issue.searchWords = std::move(words);
                        issue.searchWordsMade = true;
                    } catch (const std::exception&) {
                        // Stopped, or too many words: the searches go on scanning the rows.
                    }
                });
        }
    }
    // Usually still empty for the first form; ShareSearchWords hands the words over on a later
    // search.
    form.ShareTextSearchWords(issue.searchWords);
}

// A form made before the words were there takes them once they are.
void ShareSearchWords(Issue& issue, finder::qsg& form) {
    // The acquire load lets most searches skip the mutex. The lock is taken only once the words
    // are known to exist and this form lacks them.
    if (form.HasTextSearchWords() || !issue.searchWordsMade.load(std::memory_order_acquire))
        return;
    const std::lock_guard<std::mutex> lock(issue.searchRowsMutex);
    form.ShareTextSearchWords(issue.searchWords);
}

}  // namespace

Reply Api::Search(const QString& text, int limit, int offset, bool whole) {
    // Checked before any worker or issue is taken.
    if (text.size() > kMaxQueryText)
        return ErrorReply(
            400, QStringLiteral("the search text is longer than %1 characters").arg(kMaxQueryText));
    return OnCurrentIssue([&](const std::shared_ptr<Issue>& issue) {
        return OnWorker(issue, [&] {
            // The form is kept per issue and per worker and reused by that worker's later
            // searches.
            std::unique_ptr<finder::qsg>& searchForm = issue->searchForms.at(worker->index);
            if (!searchForm) {
                searchForm = std::make_unique<finder::qsg>();
                searchForm->Form_Load();
                // Typed straight into the text panel, as the command line does; no guide first.
                searchForm->FirstActivation = false;
                searchForm->optSearchType_Click(1);
                ShareSearchRows(*issue, *searchForm);
            }
            finder::qsg& form = *searchForm;
            ShareSearchWords(*issue, form);
            // Each search starts from an empty list and status, as a fresh window would.
            form.List1.Clear();
            form.ReportStatus.Caption.clear();
            form.Filter.Text = text;
            form.Filter_Change();
            json::Writer out;
            out.BeginObject().Key(u"rows");
            const std::shared_ptr<const finder::TextSearch> listed = form.ListedSearch();
            // The in-memory search is written directly when there is one. Otherwise, or when
            // WriteSearchRows refuses (it then writes nothing), the form's rows are written, so
            // "rows" always holds one array.
            if (!listed || !WriteSearchRows(out, *listed, offset, limit, whole))
                WriteProductRows(out, form.SearchRows(offset, limit), whole);
            // The total counts every match, not just the rows of this page.
            out.Key(u"total").Integer(form.SearchRowCount());
            out.Key(u"status").String(EmptyStatus(form, form.SearchRowCount(), {}));
            out.EndObject();
            return JsonReply(out);
        });
    });
}

Reply Api::Guide(const QString& types, const QStringList& keys, bool whole) {
    // One to nine digits with an optional minus, so every key fits an int; the keys are checked
    // before a worker is taken.
    static const QRegularExpression wholeNumber(QStringLiteral("^-?[0-9]{1,9}$"));
    for (const QString& key : keys) {
        if (!wholeNumber.match(key).hasMatch())
            return ErrorReply(400, QStringLiteral("\"%1\" is not a group number").arg(key));
    }
    if (types.size() > kMaxQueryText)
        return ErrorReply(
            400, QStringLiteral("the types are longer than %1 characters").arg(kMaxQueryText));
    return OnCurrentIssue([&](const std::shared_ptr<Issue>& issue) {
        return OnWorker(issue, [&] {
            QString unknown;
            const std::optional<QStringList> codes = modsqg::ParseIncludeCodes(types, unknown);
            if (!codes) {
                throw BadRequest{400, QStringLiteral("no product type carries the code \"%1\" "
                                                     "(codes: %2)")
                                          .arg(unknown, modsqg::IncludeCodes().join(u','))};
            }
            // A fresh form per request, unlike Search's kept forms, so no choice from an earlier
            // guide request carries over.
            finder::qsg form;
            form.IncludeTypes(*codes);
            // Taken after IncludeTypes and before Form_Load, so only a status the load or the
            // choices set counts.
            const QString statusBefore = form.ReportStatus.Caption;
            form.Form_Load();
            form.Form_Activate();
            static const char* const kStepNames[] = {"input", "function", "output"};
            // Keys are applied in order as the input, function and output steps.
            for (int step = 0; step < keys.size(); ++step) {
                // A group the list does not show is said to be unknown, not clicked: the
                // guide would answer with a status meant for its own window.
                const auto guideStep = static_cast<finder::GuideStep>(step);
                if (!form.GuideListsKey(guideStep, keys[step])) {
                    throw BadRequest{404,
                                     QStringLiteral("there is no %1 group %2")
                                         .arg(QString::fromLatin1(kStepNames[step]), keys[step])};
                }
                form.ChooseGuideKey(guideStep, keys[step]);
            }
            // The step shown is the one after the last key. Example: two keys chosen means step 2
            // is listed.
            const auto shownIndex = static_cast<int>(keys.size());
            const auto shown = static_cast<finder::GuideStep>(shownIndex);
            json::Writer out;
            out.BeginObject().Key(u"step").Integer(shownIndex).Key(u"rows");
            int count = 0;
            // The products step lists product rows; every other step lists groups with their text
            // and key.
            if (shown == finder::GuideStep::Products) {
                const std::vector<finder::ProductRow> products = form.GuideProducts();
                WriteProductRows(out, products, whole);
                count = static_cast<int>(products.size());
            } else {
                const std::vector<finder::GuideRow> rows = form.GuideRows(shown);
                out.BeginArray();
                for (const finder::GuideRow& row : rows) {
                    out.BeginObject()
                        .Key(u"text")
                        .String(row.title)
                        .Key(u"key")
                        .String(row.key)
                        .EndObject();
                }
                out.EndArray();
                count = static_cast<int>(rows.size());
            }
            out.Key(u"status").String(EmptyStatus(form, count, statusBefore));
            out.EndObject();
            return JsonReply(out);
        });
    });
}

// Needs no issue or worker; the types come from modsqg::ProductTypes, with the code written as
// text.
Reply Api::Types() {
    json::Writer out;
    out.BeginObject().Key(u"types").BeginArray();
    for (const modsqg::ProductType& type : modsqg::ProductTypes()) {
        out.BeginObject()
            .Key(u"code")
            .String(QString::number(type.code))
            .Key(u"name")
            .String(type.name)
            .Key(u"include")
            .String(type.include)
            .Key(u"ticked")
            .Bool(type.ticked)
            .Key(u"colour")
            .String(modsqg::TypeColourName(type.colour))
            .EndObject();
    }
    out.EndArray().EndObject();
    return JsonReply(out);
}

Reply Api::Part(const QString& part) {
    if (part.size() > kMaxQueryText)
        return ErrorReply(400, QStringLiteral("the part number is too long"));
    return OnCurrentIssue([&](const std::shared_ptr<Issue>& issue) {
        return OnWorker(issue, [&] {
            // A fresh form prices the part the way the order button does; the outcome is read from
            // LastOrder.
            finder::qsg form;
            form.Form_Load();
            form.SelectedItem = part;
            form.cmdOrder_Click();
            QString kind;
            switch (form.LastOrder) {
                case finder::OrderResult::NotFound:
                case finder::OrderResult::None:
                    throw BadRequest{404, QStringLiteral("no part %1 in the catalogue").arg(part)};
                // A price that is not money is the catalogue's fault, reported as a data fault
                // rather than as the request's.
                case finder::OrderResult::BadPrice:
                    // The catalogue's price is no amount of money: a fault of the data, not the
                    // ask.
                    throw catalogue::DataFault(QStringLiteral("the price of %1 in the "
                                                              "catalogue is no amount of money")
                                                   .arg(part));
                case finder::OrderResult::Discontinued:
                    kind = QStringLiteral("discontinued");
                    break;
                case finder::OrderResult::Priced:
                    kind = QStringLiteral("priced");
                    break;
                // Every wizard outcome, finished, cancelled or missing, is reported with the same
                // kind.
                case finder::OrderResult::Wizard:
                case finder::OrderResult::WizardCancelled:
                case finder::OrderResult::WizardMissing:
                    kind = QStringLiteral("wizard");
                    break;
            }
            QString text = form.WizardResults.Text;
            // Line ends are normalised before splitting. Example: "a\r\nb\r\n" becomes "a\nb\n",
            // split into "a", "b", "", and the trailing empty line is dropped.
            text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            QStringList lines = text.split(u'\n');
            if (!lines.isEmpty() && lines.last().isEmpty())
                lines.removeLast();
            json::Writer out;
            out.BeginObject()
                .Key(u"part")
                .String(part)
                .Key(u"kind")
                .String(kind)
                .Key(u"wizard")
                .Bool(kind == QLatin1String("wizard"))
                .Key(u"text")
                .String(text)
                .Key(u"lines")
                .Strings(lines)
                .EndObject();
            return JsonReply(out);
        });
    });
}

Reply Api::Wizard(const QString& part, const QByteArray& body) {
    return OnCurrentIssue([&](const std::shared_ptr<Issue>& issue) {
        return OnWorker(issue, [&] {
            if (const auto problem = wizard::PartProblem(part))
                throw BadRequest{400, *problem};
            const std::vector<wizard::PageAnswer> answers = Answers(BodyObject(body));
            wizard::PagesOutcome outcome;
            try {
                // Replays the posted answers over the part's pages. BadAnswer's page counts from
                // 0, so the message numbers it from 1.
                outcome = wizard::RunPages(part, answers);
            } catch (const wizard::BadAnswer& e) {
                throw BadRequest{e.HttpStatus(),
                                 QStringLiteral("answer %1: ").arg(e.page + 1) + e.Message()};
            }
            // A run that went past an engine or data error composes nothing to be trusted.
            if (outcome.state == wizard::PagesOutcome::State::Result &&
                !outcome.result.faults.isEmpty())
                throw wizard::WizardFault(wizard::FaultMessage(outcome.result));
            // Room for an answer the size of this worker's last one (a page's answers are
            // tens of kilobytes): written without growing step by step.
            thread_local size_t lastAnswerBytes = 0;
            json::Writer out;
            // Example: a last answer of 30,000 bytes reserves 31,024; the reservation never
            // exceeds 1 MiB.
            out.Reserve(std::min<size_t>(lastAnswerBytes + 1024, 1 << 20));
            out.BeginObject()
                .Key("part")
                .String(part)
                .Key("state")
                .String(StateName(outcome.state))
                .Key("refused")
                .Bool(outcome.refused)
                .Key("messages")
                .BeginArray();
            for (const wizard::WizardMessage& message : outcome.messages) {
                out.BeginObject()
                    .Key("title")
                    .String(message.title)
                    .Key("text")
                    .String(message.text)
                    .EndObject();
            }
            out.EndArray();
            switch (outcome.state) {
                case wizard::PagesOutcome::State::Result:
                    out.Key("result");
                    wizard::WriteJson(out, outcome.result);
                    break;
                case wizard::PagesOutcome::State::Closed:
                    out.Key("status").String(outcome.result.status);
                    break;
                // A question is written together with the page it was asked on, hence the
                // fall-through.
                case wizard::PagesOutcome::State::Question:
                    out.Key("question");
                    WriteQuestion(out, *outcome.question);
                    [[fallthrough]];
                case wizard::PagesOutcome::State::Page:
                    out.Key("page");
                    WritePage(out, outcome.page);
                    break;
            }
            out.EndObject();
            Reply reply = JsonReply(out);
            lastAnswerBytes = reply.body.size();
            return reply;
        });
    });
}

Reply Api::Decode(const QByteArray& body) {
    return OnCurrentIssue([&](const std::shared_ptr<Issue>& issue) {
        return OnWorker(issue, [&] {
            const QJsonObject root = BodyObject(body);
            const QString part = TextMember(root, QStringLiteral("part"));
            const QString suffix = TextMember(root, QStringLiteral("suffix"));
            // The records to choose, read from the body's "choose" member before the part and
            // suffix are checked.
            const std::vector<long> choose =
                Records(root.value(QStringLiteral("choose")), QStringLiteral("\"choose\""));
            if (const auto problem = wizard::PartProblem(part))
                throw BadRequest{400, *problem};
            if (const auto problem = wizard::SuffixProblem(suffix))
                throw BadRequest{400, *problem};
            try {
                // The same object as zelt-order decode --json, positions included.
                analysis::ProductRecords records;
                const wizard::DecodeOutcome outcome =
                    wizard::RunDecode(part, suffix, choose, &records);
                if (!outcome.rebuilt.faults.isEmpty())
                    throw wizard::WizardFault(wizard::FaultMessage(outcome.rebuilt));
                const analysis::Explanation explanation =
                    analysis::Explain(records, outcome.entered);
                // The decode text is sent with a trailing newline.
                return JsonReply(wizard::DecodeJson(outcome, std::nullopt, &explanation) + u'\n');
            } catch (const wizard::UnknownPart& e) {
                throw BadRequest{e.HttpStatus(), part + QStringLiteral(": ") + e.Message()};
            } catch (const wizard::UnknownChoice& e) {
                throw BadRequest{e.HttpStatus(), e.Message() + QStringLiteral(" (\"choose\")")};
            }
        });
    });
}

Reply Api::DecodeBatch(const QByteArray& body) {
    // Lines end as in decode --batch (LF, CR LF or a lone CR), and a line too long to be a code
    // is answered with an error of its own while the rest goes on.
    struct BatchLine {
        QByteArray bytes;
        bool tooLong = false;
    };
    // Every line is read before any worker is used, so an oversized batch is refused without
    // touching the catalogue.
    std::vector<BatchLine> lines;
    files::LineReader reader(body);
    for (QByteArray bytes;;) {
        const files::LineReader::Result read = reader.Next(bytes);
        if (read != files::LineReader::Result::Line && read != files::LineReader::Result::TooLong)
            break;
        // Example: a batch of exactly kMaxBatchLines lines is accepted; one more line makes the
        // whole request 413.
        if (std::ssize(lines) == kMaxBatchLines)
            return ErrorReply(413,
                              QStringLiteral("a batch holds at most %1 lines").arg(kMaxBatchLines));
        lines.push_back({bytes, read == files::LineReader::Result::TooLong});
    }
    // The whole batch is answered from one issue, however many lines it holds.
    return OnCurrentIssue([&](const std::shared_ptr<Issue>& issue) {
        QByteArray out;
        long lineNumber = 0;
        for (const BatchLine& item : lines) {
            const QByteArray& bytes = item.bytes;
            ++lineNumber;
            // A line too long to be a code gets its own error line, and the batch goes on.
            if (item.tooLong) {
                out += wizard::BatchErrorJson(lineNumber, {}, {}, files::LineReader::TooLongText())
                           .toUtf8() +
                       '\n';
                continue;
            }
            // Blank lines write nothing, but lineNumber has already counted them, so later lines
            // keep their place in the body. A blank-looking line that holds a NUL byte is not
            // skipped.
            if (QString::fromUtf8(bytes).trimmed().isEmpty() && !bytes.contains('\0'))
                continue;
            // One line at a time, so that other requests go on between the lines.
            const Reply line = OnWorker(issue, [&] {
                QString json;
                // A line starting with "{" is read as a JSON object with text "part" and "suffix";
                // any other line is decoded as a plain code line.
                if (bytes.trimmed().startsWith('{') && !bytes.contains('\0')) {
                    QJsonParseError error{};
                    const QJsonDocument item = QJsonDocument::fromJson(bytes, &error);
                    const QJsonObject object = item.object();
                    if (error.error != QJsonParseError::NoError || !item.isObject() ||
                        !object.value(QStringLiteral("part")).isString() ||
                        !object.value(QStringLiteral("suffix")).isString()) {
                        json = wizard::BatchErrorJson(
                            lineNumber, {}, {},
                            QStringLiteral("not a JSON object with \"part\" and \"suffix\" texts"));
                    } else {
                        json = wizard::DecodeBatchItem(
                                   lineNumber, object.value(QStringLiteral("part")).toString(),
                                   object.value(QStringLiteral("suffix")).toString())
                                   .text;
                    }
                } else {
                    json = wizard::DecodeBatchLine(lineNumber, bytes).text;
                }
                return JsonReply(json);
            });
            // Every line's body becomes one NDJSON line, including an {"error":…} body from
            // Guarded when a line throws.
            out += QByteArray::fromStdString(line.body) + '\n';
        }
        Reply reply;
        reply.body = out.toStdString();
        reply.contentType = "application/x-ndjson; charset=utf-8";
        return reply;
    });
}

Reply Api::Explain(const QByteArray& body) {
    return OnCurrentIssue([&](const std::shared_ptr<Issue>& issue) {
        return OnWorker(issue, [&] {
            const QJsonObject root = BodyObject(body);
            const QString part = TextMember(root, QStringLiteral("part"));
            const QString code = TextMember(root, QStringLiteral("code"));
            if (const auto problem = wizard::PartProblem(part))
                throw BadRequest{400, *problem};
            // The part as the catalogue spells it, used for the explanation and its messages; the
            // suffix is checked after the part is found.
            const std::optional<QString> spelling = wizard::CataloguePart(part);
            if (!spelling)
                throw BadRequest{404, wizard::NoSuchPart(part)};
            if (const auto problem = wizard::SuffixProblem(code))
                throw BadRequest{400, *problem};
            analysis::Explanation explanation;
            try {
                explanation = wizard::ExplainCode(*spelling, code);
            } catch (const wizard::UnknownPart& e) {
                throw BadRequest{e.HttpStatus(), *spelling + QStringLiteral(": ") + e.Message()};
            }
            // A suffix refused, a record no page showed (400) and faults of the data (500)
            // are answered with their own message.
            QStringList meanings;
            for (const analysis::PositionEntry& entry : explanation.positions)
                meanings << entry.Meaning();
            json::Writer out;
            out.BeginObject().Key(u"explanation");
            wizard::WriteExplanation(out, explanation);
            // "meanings" lists each position's meaning in order; "good" comes from the explanation
            // itself.
            out.Key(u"meanings").Strings(meanings).Key(u"good").Bool(explanation.Good());
            out.EndObject();
            return JsonReply(out);
        });
    });
}

Reply Api::Quote(const QByteArray& body, const QString& format) {
    // The format is checked before any worker or issue is taken.
    if (const QString problem = QuoteFormatProblem(format); !problem.isEmpty())
        return ErrorReply(400, problem);
    // The whole quote is made from one issue, a line at a time on the workers, so that other
    // requests go on between the lines.
    return OnCurrentIssue([&](const std::shared_ptr<Issue>& issue) {
        QuoteRequest request;
        // Reading the request runs on a worker as well, so its errors come back through Guarded as
        // replies.
        const Reply read = OnWorker(issue, [&] {
            request = ReadQuoteRequest(body);
            return Reply();
        });
        // Any non-200 reply ends the quote at once; the same holds for each line below.
        if (read.status != 200)
            return read;
        for (size_t i = 0; i < request.lines.size(); ++i) {
            // One line per worker call, each reusing the same request, so the lines are added in
            // order, one at a time.
            const Reply line = OnWorker(issue, [&] {
                AddQuoteLine(request, i);
                return Reply();
            });
            if (line.status != 200)
                return line;
        }
        return OnWorker(issue, [&] { return QuoteReply(request, format); });
    });
}

}  // namespace server
