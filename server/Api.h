#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <string>

namespace finder {
class qsg;
}

// The HTTP API's answers, apart from HTTP itself: each call takes what one request carries and
// returns the status and body to send. The finder, wizard and decipherer run as zelt-order runs
// them, one request at a time (their state and the catalogue connection are not shared between
// threads); nothing is kept for a user between requests.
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

class Api final {
public:
    Api();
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
    std::mutex mutex_;
    // The text search's form lives as long as the server: it reads the searchable rows once
    // and narrows them in memory for every search after.
    std::unique_ptr<finder::qsg> searchForm_;
};

}  // namespace server
