#pragma once

#include "server/Workers.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace catalogue {
class Database;
class PinnedFile;
class ResultCache;
class Workspace;
struct FileIdentity;
}  // namespace catalogue
namespace finder {
class TextSearchWords;
class TextSearchIndex;
class qsg;
}  // namespace finder

// The HTTP API's answers, apart from HTTP itself: each call takes what one request carries and
// returns the status and body to send. The finder, wizard and decipherer run as zelt-order runs
// them, on worker threads that each have a catalogue connection and headless services of their
// own; the rows they read are shared between them (the catalogue is only ever read). Nothing is
// kept for a user between requests.
namespace server {

struct Reply {
    int status = 200;
    std::string body;
    std::string contentType = "application/json; charset=utf-8";
    // A file to download (a quote's PDF or CSV): the name the browser offers to save it as.
    std::string fileName;
};

// {"error": message} with a 4xx/5xx status.
Reply ErrorReply(int status, const QString& message);

constexpr qsizetype kMaxQueryText = 1000;   // characters of a query parameter
constexpr qsizetype kMaxBatchLines = 1000;  // items of one decode batch
constexpr qsizetype kMaxAnswers = 64;       // pages answered in one wizard request
constexpr qsizetype kMaxDetailText = 1000;  // characters of one calibration text
constexpr int kDefaultSearchRows = 200;     // rows of a search answer unless asked for more
// An answer's rows at most: a larger page costs every other request its time; a client pages
// on with offset.
constexpr int kMaxSearchRows = 500;
// Bytes of query results kept for use again (a product's wizard records, guide lists).
constexpr size_t kResultCacheBytes = 64u * 1024 * 1024;

// One issue of the catalogue in service: its own log-on and file (held open, so it is read to the
// end even after a new issue is renamed over it), a connection for each worker, and the query
// results and search rows its requests share. A request holds the issue it began on until it
// ends; the last request of an issue replaced since closes it.
struct Issue {
    Issue();
    ~Issue();
    Issue(const Issue&) = delete;
    Issue& operator=(const Issue&) = delete;

    QString name;      // the catalogue file's name
    QString modified;  // its modification time, UTC, ISO 8601
    QString sha256;    // of its content, as hex
    std::shared_ptr<catalogue::Workspace> workspace;
    std::shared_ptr<const catalogue::PinnedFile> file;
    std::vector<std::shared_ptr<catalogue::Database>> connections;  // worker n uses the nth
    // The text search's form of each worker, made by the worker's first search; its rows are
    // read once, by the first worker that searches, and shared by the others.
    std::vector<std::unique_ptr<finder::qsg>> searchForms;
    std::shared_ptr<catalogue::ResultCache> results;
    std::mutex searchRowsMutex;
    bool searchRowsRead = false;
    std::shared_ptr<const finder::TextSearchIndex> searchRows;
    // The words of searchRows, made in the background once they are read (under
    // searchRowsMutex); until they are there, searches scan the rows.
    std::shared_ptr<const finder::TextSearchWords> searchWords;
    std::atomic<bool> searchWordsMade{false};  // set once searchWords is
    // Makes searchWords; the last member, so that it stops and ends before the others go.
    std::jthread wordsMaker;
};

class Api final {
public:
    // Opens the catalogue of the data folder as modsqg::OpenCatalogue does and starts `threads`
    // workers on it. Throws catalogue::EngineError when it cannot be opened.
    Api(const QString& dataFolder, int threads);
    ~Api();
    Api(const Api&) = delete;
    Api& operator=(const Api&) = delete;

    // The issue requests are answered from now.
    std::shared_ptr<const Issue> Current() const;
    // Opens the data folder's catalogue again as a new issue: requests from now on are answered
    // from it, those running finish on the one they began on. Throws catalogue::EngineError, and
    // the issue in service stays.
    void Reload();
    // Reloads when the file in service was replaced or written over. A file that could not be
    // opened is not tried again until it changes: returns the error of a failed reload once, and
    // reloaded tells whether a new issue went into service.
    std::optional<QString> ReloadIfReplaced(bool& reloaded);

    // At most `limit` rows from the `offset`th on; `total` tells how many the search found.
    // With `whole`, each description is given whole, not cut to the list's width.
    Reply Search(const QString& text, int limit = kDefaultSearchRows, int offset = 0,
                 bool whole = false);
    // keys: input, function and output group numbers, as far as chosen.
    Reply Guide(const QString& types, const QStringList& keys, bool whole = false);
    Reply Part(const QString& part);
    // The catalogue's product types, those the include boxes offer first in the boxes' order:
    // {"types":[{"code","name","include","ticked","colour"}, ...]}. The same for every issue.
    static Reply Types();
    Reply Wizard(const QString& part, const QByteArray& body);
    Reply Decode(const QByteArray& body);
    Reply DecodeBatch(const QByteArray& body);
    // An order code as printed (or its suffix alone) explained position by position, as
    // zelt-order explain --json explains it, with each position's meaning in a sentence.
    Reply Explain(const QByteArray& body);
    // The web page's quote (server/WebQuote.h) as JSON, CSV or PDF.
    Reply Quote(const QByteArray& body, const QString& format);

private:
    std::shared_ptr<Issue> OpenIssue();
    void ReloadLocked();
    // Runs work (given the issue) for one request on the issue in service. When the file was
    // written over while the request read it, the answer may mix two issues: it is thrown away
    // and the request runs again on the file as it is then, or is refused with 503.
    template <typename F>
    Reply OnCurrentIssue(F&& work);
    // Runs one piece of a request's logic on a worker, on the issue's connection for it.
    template <typename F>
    Reply OnWorker(const std::shared_ptr<Issue>& issue, F&& work);

    const QString dataFolder_;
    const int threads_;
    std::atomic<int> nextWorker_{0};
    mutable std::mutex currentMutex_;
    std::shared_ptr<Issue> current_;
    std::mutex reloadMutex_;  // one reload at a time (start-up's state is the engine's own)
    std::unique_ptr<catalogue::FileIdentity> refused_;  // the file a reload last failed on
    Workers workers_;  // last: the workers stop before what they use goes
};

}  // namespace server
