#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <stop_token>
#include <vector>

namespace finder {

class TextSearchIndex;

// The words of a text search's rows: each distinct run of folded bytes between spaces and field
// ends (see TextSearchIndex's folded text), once, with the rows that hold it. A text without a
// space stands in a row only within one of its words, so the rows holding a text are the rows of
// the words that hold it: a search then looks through the distinct words (mostly part numbers)
// instead of every row, and tests no row.
//
// Made once from rows that never change (a server shares it between its workers). A word's rows
// are a list of row numbers, or one bit for each row of the index where that is smaller (a word
// in more than one row of 32). About 40 bytes a row (4 MB for 100,000 parts), so windows, which
// scan fast enough, go without.
class TextSearchWords final {
public:
    // Thrown by the constructor when `stop` is requested before the words are made.
    struct Stopped : std::runtime_error {
        Stopped() : std::runtime_error("stopped") {}
    };

    explicit TextSearchWords(std::shared_ptr<const TextSearchIndex> index,
                             std::stop_token stop = {});
    TextSearchWords(const TextSearchWords&) = delete;
    TextSearchWords& operator=(const TextSearchWords&) = delete;

    const std::shared_ptr<const TextSearchIndex>& Index() const { return index_; }
    // Whether Rows can answer for these folded bytes: one or more, and no space or 0x80.
    static bool Answers(const char* needle, size_t size);
    // The rows whose folded text holds the bytes of `needle` (Answers(needle, size)), in order.
    std::vector<uint32_t> Rows(const char* needle, size_t size) const;
    uint32_t WordCount() const { return static_cast<uint32_t>(wordStart_.size() - 1); }

private:
    static constexpr uint32_t kNoBitmap = UINT32_MAX;

    std::shared_ptr<const TextSearchIndex> index_;
    // Each distinct word followed by 0x80, so that no text found runs from one into the next;
    // word w at wordStart_[w], one past the end last.
    QByteArray words_;
    std::vector<uint32_t> wordStart_;
    // The rows of word w, in order: rows_[rowsStart_[w]] up to rows_[rowsStart_[w + 1]], or,
    // where bitmapOf_[w] is not kNoBitmap, bitmap bitmapOf_[w] (bitmapWords_ words of
    // bitmaps_ from bitmapOf_[w] * bitmapWords_).
    std::vector<uint32_t> rowsStart_;
    std::vector<uint32_t> rows_;
    std::vector<uint32_t> bitmapOf_;
    size_t bitmapWords_ = 0;
    std::vector<uint64_t> bitmaps_;
};

}  // namespace finder
