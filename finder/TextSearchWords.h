#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <QByteArray>

namespace finder {

class TextSearchIndex;

// The words of a text search's rows: each distinct run of folded bytes between spaces and field
// ends (see TextSearchIndex's folded text), once, with the rows that hold it. A text without a
// space stands in a row only within one of its words, so the rows holding a text are the rows of
// the words that hold it: a search then looks through the distinct words (some dozens of
// thousands, mostly part numbers) instead of every row, and tests no row.
//
// Made once from rows that never change (a server shares it between its workers); it takes some
// 5 bytes a word of a row (about 6 MB for 100,000 parts), so windows, which scan fast enough,
// go without.
class TextSearchWords final {
public:
    explicit TextSearchWords(std::shared_ptr<const TextSearchIndex> index);
    TextSearchWords(const TextSearchWords&) = delete;
    TextSearchWords& operator=(const TextSearchWords&) = delete;

    const std::shared_ptr<const TextSearchIndex>& Index() const { return index_; }
    // Whether Rows can answer for these folded bytes: one or more, and no space or 0x80.
    static bool Answers(const char* needle, size_t size);
    // The rows whose folded text holds the bytes of `needle` (Answers(needle, size)), in order.
    std::vector<uint32_t> Rows(const char* needle, size_t size) const;
    uint32_t WordCount() const { return static_cast<uint32_t>(wordStart_.size() - 1); }
    // The bytes held, for the memory report.
    size_t MemoryBytes() const;

private:
    std::shared_ptr<const TextSearchIndex> index_;
    // Each distinct word followed by 0x80, so that no text found runs from one into the next;
    // word w at wordStart_[w], one past the end last.
    QByteArray words_;
    std::vector<uint32_t> wordStart_;
    // The rows of word w, in order: rows_[rowsStart_[w]] up to rows_[rowsStart_[w + 1]].
    std::vector<uint32_t> rowsStart_;
    std::vector<uint32_t> rows_;
};

}  // namespace finder
