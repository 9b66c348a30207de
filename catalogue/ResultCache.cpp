/*
 * Keeps query results by SQL text and parameter values, least recently used first to go, within a
 * byte budget estimated per result. One mutex guards the list entries_, ordered most recent first,
 * and byKey_, which maps each key to its node in that list. Find moves a hit to the front; Keep
 * adds at the front and drops entries from the back while the total is over budget.
 */
#include "catalogue/ResultCache.h"

namespace catalogue {

namespace {

size_t ResultBytes(const QString& key, const ResultCache::Result& result) {
    // An estimate: two bytes per UTF-16 unit, plus the text of Text and Date fields.
    size_t bytes = sizeof(ResultCache::Result) + static_cast<size_t>(key.size()) * 2 +
                   result.fields->size() * sizeof(Variant);
    for (const Variant& field : *result.fields) {
        if (field.kind() == Variant::Kind::Text || field.kind() == Variant::Kind::Date)
            bytes += static_cast<size_t>(field.ToText().size()) * 2;
    }
    return bytes;
}

}  // namespace

ResultCache::ResultCache(size_t maxBytes) : maxBytes_(maxBytes) {}

QString ResultCache::Key(const QString& sql, const QStringList& parameters) {
    // Each value with its length before it, so no two lists of values give the same key.
    QString key = sql;
    for (const QString& value : parameters) {
        // E.g. ["ab"] gives sql\02:ab while ["a", "b"] gives sql\01:a\01:b.
        key += u'\0';
        key += QString::number(value.size());
        key += u':';
        key += value;
    }
    return key;
}

std::optional<ResultCache::Result> ResultCache::Find(const QString& key) {
    const std::lock_guard<std::mutex> lock(mutex_);
    const auto found = byKey_.find(key);
    if (found == byKey_.end())
        return std::nullopt;
    // splice moves the node without invalidating the iterators byKey_ holds.
    entries_.splice(entries_.begin(), entries_, found->second);
    return found->second->result;
}

void ResultCache::Keep(const QString& key, Result result) {
    const size_t bytes = ResultBytes(key, result);
    // Sized before locking. A result over an eighth of the budget is never kept, so it cannot push
    // out most of the cache.
    if (bytes > maxBytes_ / 8)
        return;
    const std::lock_guard<std::mutex> lock(mutex_);
    if (byKey_.count(key))
        return;  // another thread kept the same rows first
    entries_.push_front({key, std::move(result), bytes});
    byKey_.emplace(key, entries_.begin());
    bytes_ += bytes;
    // The new entry is at most an eighth of the budget, so the oldest entries always go first and
    // the new one is never evicted.
    while (bytes_ > maxBytes_ && !entries_.empty()) {
        bytes_ -= entries_.back().bytes;
        byKey_.erase(entries_.back().key);
        entries_.pop_back();
    }
}

size_t ResultCache::Bytes() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return bytes_;
}

size_t ResultCache::Count() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return entries_.size();
}

}  // namespace catalogue
