#pragma once

#include "server/Workers.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <string>

namespace catalogue {
class ResultCache;
}
namespace finder {
class TextSearchIndex;
}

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
};

// {"error": message} with a 4xx/5xx status.
Reply ErrorReply(int status, const QString& message);

constexpr qsizetype kMaxQueryText = 1000;   // characters of a query parameter
constexpr qsizetype kMaxBatchLines = 1000;  // items of one decode batch
constexpr qsizetype kMaxAnswers = 64;       // pages answered in one wizard request
constexpr qsizetype kMaxDetailText = 1000;  // characters of one calibration text
constexpr int kDefaultSearchRows = 200;     // rows of a search answer unless asked for more
constexpr int kMaxSearchRows = 100000;
// Bytes of query results kept for use again (a product's wizard records, guide lists).
constexpr size_t kResultCacheBytes = 64u * 1024 * 1024;

class Api final {
public:
    // Starts `threads` workers on the catalogue modsqg::OpenCatalogue opened. Throws
    // catalogue::EngineError when a worker cannot open it.
    explicit Api(int threads);
    ~Api();
    Api(const Api&) = delete;
    Api& operator=(const Api&) = delete;

    // At most `limit` rows; `total` tells how many the search found.
    Reply Search(const QString& text, int limit = kDefaultSearchRows);
    // keys: input, function and output group numbers, as far as chosen.
    Reply Guide(const QString& types, const QStringList& keys);
    Reply Part(const QString& part);
    Reply Wizard(const QString& part, const QByteArray& body);
    Reply Decode(const QByteArray& body);
    Reply DecodeBatch(const QByteArray& body);

private:
    // The rows the text search narrows in memory: read once, by the first worker that searches,
    // and searched by every worker's form.
    void ShareSearchRows();

    std::shared_ptr<catalogue::ResultCache> results_;
    std::mutex searchRowsMutex_;
    bool searchRowsRead_ = false;
    std::shared_ptr<const finder::TextSearchIndex> searchRows_;
    Workers workers_;  // last: the workers stop before what they use goes
};

}  // namespace server
