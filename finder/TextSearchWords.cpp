#include "finder/TextSearchWords.h"

#include "finder/FindBytes.h"
#include "finder/TextSearchIndex.h"

#define XXH_INLINE_ALL
#include <xxhash.h>

#include <stdexcept>
#include <string_view>
#include <unordered_map>

namespace finder {

namespace {

constexpr char kNoAscii = static_cast<char>(0x80);

bool Separates(char byte) {
    return byte == ' ' || byte == kNoAscii;
}

// Calls `each(word)` for each word of [p, end): the runs of bytes between separators.
template <typename Each>
void ForEachWord(const char* p, const char* end, Each&& each) {
    while (p < end) {
        const char* q = p;
        while (q < end && !Separates(*q))
            ++q;
        if (q > p)
            each(std::string_view(p, static_cast<size_t>(q - p)));
        p = q + 1;
    }
}

struct WordHash {
    size_t operator()(std::string_view word) const {
        return static_cast<size_t>(XXH3_64bits(word.data(), word.size()));
    }
};

}  // namespace

TextSearchWords::TextSearchWords(std::shared_ptr<const TextSearchIndex> index)
    : index_(std::move(index)) {
    const TextSearchIndex& rows = *index_;
    const char* const base = rows.folded_.constData();
    const std::vector<uint32_t>& starts = rows.rowStart_;
    const uint32_t rowCount = rows.RowCount();

    // The words, numbered in order of their first row, and how many rows hold each (a row
    // holding a word twice counts once). The keys view the rows' folded text, which stays.
    std::unordered_map<std::string_view, uint32_t, WordHash> numberOf;
    std::vector<uint32_t> counts, lastRow;  // by number; lastRow: the last row counted, plus one
    wordStart_.push_back(0);
    for (uint32_t row = 0; row < rowCount; ++row) {
        ForEachWord(base + starts[row], base + starts[row + 1], [&](std::string_view word) {
            const auto [at, added] =
                numberOf.try_emplace(word, static_cast<uint32_t>(counts.size()));
            if (added) {
                words_.append(word.data(), static_cast<qsizetype>(word.size()));
                words_.append(kNoAscii);
                if (static_cast<size_t>(words_.size()) > UINT32_MAX)
                    throw std::length_error("too many words for the text search");
                wordStart_.push_back(static_cast<uint32_t>(words_.size()));
                counts.push_back(0);
                lastRow.push_back(0);
            }
            if (lastRow[at->second] != row + 1) {
                lastRow[at->second] = row + 1;
                ++counts[at->second];
            }
        });
    }

    rowsStart_.resize(counts.size() + 1, 0);
    for (size_t w = 0; w < counts.size(); ++w) {
        if (rowsStart_[w] + uint64_t{counts[w]} > UINT32_MAX)
            throw std::length_error("too many words for the text search");
        rowsStart_[w + 1] = rowsStart_[w] + counts[w];
    }
    rows_.resize(rowsStart_.back());
    std::fill(counts.begin(), counts.end(), 0);  // now the rows placed so far
    std::fill(lastRow.begin(), lastRow.end(), 0);
    for (uint32_t row = 0; row < rowCount; ++row) {
        ForEachWord(base + starts[row], base + starts[row + 1], [&](std::string_view word) {
            const uint32_t w = numberOf.find(word)->second;
            if (lastRow[w] == row + 1)
                return;
            lastRow[w] = row + 1;
            rows_[rowsStart_[w] + counts[w]++] = row;
        });
    }
}

bool TextSearchWords::Answers(const char* needle, size_t size) {
    return size > 0 && std::none_of(needle, needle + size, Separates);
}

std::vector<uint32_t> TextSearchWords::Rows(const char* needle, size_t size) const {
    if (!Answers(needle, size))
        throw std::invalid_argument("the words cannot answer for an empty text or one of words");
    // The words holding the needle (none holds a separator, so no find runs into the next).
    std::vector<uint32_t> holding;
    const char* const base = words_.constData();
    const char* const stop = base + words_.size();
    const uint32_t count = WordCount();
    uint32_t word = 0;
    for (const char* p = base; p < stop;) {
        const char* const hit = FindBytes(p, stop, needle, size);
        if (hit == nullptr)
            break;
        word = StretchHolding(wordStart_, word, count, static_cast<uint32_t>(hit - base));
        holding.push_back(word);
        p = base + wordStart_[++word];
    }
    std::vector<uint32_t> rows;
    if (holding.size() == 1) {
        rows.assign(rows_.begin() + rowsStart_[holding[0]],
                    rows_.begin() + rowsStart_[holding[0] + 1]);
        return rows;
    }
    if (holding.empty())
        return rows;
    // Several words: their rows marked once each, then listed in order.
    const uint32_t rowCount = index_->RowCount();
    std::vector<uint64_t> marked((rowCount + 63) / 64, 0);
    size_t most = 0;
    for (const uint32_t w : holding) {
        most += rowsStart_[w + 1] - rowsStart_[w];
        for (uint32_t i = rowsStart_[w]; i < rowsStart_[w + 1]; ++i)
            marked[rows_[i] / 64] |= uint64_t{1} << (rows_[i] % 64);
    }
    rows.reserve(std::min<size_t>(most, rowCount));
    for (size_t i = 0; i < marked.size(); ++i) {
        for (uint64_t bits = marked[i]; bits != 0; bits &= bits - 1)
            rows.push_back(static_cast<uint32_t>(i * 64) +
                           static_cast<uint32_t>(__builtin_ctzll(bits)));
    }
    return rows;
}

size_t TextSearchWords::MemoryBytes() const {
    return static_cast<size_t>(words_.capacity()) +
           (wordStart_.capacity() + rowsStart_.capacity() + rows_.capacity()) * 4;
}

}  // namespace finder
