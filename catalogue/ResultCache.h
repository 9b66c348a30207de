#pragma once

#include "catalogue/Variant.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

namespace catalogue {

// Query results kept for use again, shared by the connections of one catalogue file (a server's
// worker threads each have one). The file is only ever read, so a query run with the same values
// gives the same rows: a result is read once and its rows are shared, unchanged, by every
// recordset that shows them. The size is bounded; the results used least recently go first.
// Safe to use from several threads at once.
class ResultCache final {
public:
    struct Result {
        QStringList columns;
        std::shared_ptr<const std::vector<Variant>> fields;  // row after row
    };

    explicit ResultCache(size_t maxBytes);
    ResultCache(const ResultCache&) = delete;
    ResultCache& operator=(const ResultCache&) = delete;

    // The key of a query text with its values.
    static QString Key(const QString& sql, const QStringList& parameters);
    std::optional<Result> Find(const QString& key);
    // Keeps a result (a result larger than an eighth of the bound is not kept).
    void Keep(const QString& key, Result result);
    // The bytes the kept results hold (an estimate), and how many results are kept.
    size_t Bytes() const;
    size_t Count() const;

private:
    struct Entry {
        QString key;
        Result result;
        size_t bytes;
    };
    const size_t maxBytes_;
    mutable std::mutex mutex_;
    std::list<Entry> entries_;  // most recently used first
    std::unordered_map<QString, std::list<Entry>::iterator> byKey_;
    size_t bytes_ = 0;
};

}  // namespace catalogue
