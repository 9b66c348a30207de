#include "finder/TextSearchWords.h"

#include "finder/FindBytes.h"
#include "finder/TextSearchIndex.h"

#define XXH_INLINE_ALL
#include <xxhash.h>

#include <cstring>
#include <string_view>

namespace finder {

namespace {

constexpr char kNoAscii = static_cast<char>(0x80);
// How often the making looks whether it is to stop, in rows.
constexpr uint32_t kStopCheckRows = 16384;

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

// Words to their numbers while the words are made: open addressing over a power of two of
// slots, each holding a number plus one (0: empty) and the word's hash; the words themselves are
// read back from the words' buffer.
class WordNumbers final {
public:
    WordNumbers(const QByteArray& words, const std::vector<uint32_t>& starts)
        : words_(words), starts_(starts), slots_(kFirstSlots, 0), hashes_(kFirstSlots, 0) {}

    // The word's number; `add(word)` adds it (to the buffer) and gives its number, the first
    // time.
    template <typename Add>
    uint32_t NumberOf(std::string_view word, Add&& add) {
        const auto hash = static_cast<uint32_t>(XXH3_64bits(word.data(), word.size()));
        size_t slot = hash & (slots_.size() - 1);
        for (; slots_[slot] != 0; slot = (slot + 1) & (slots_.size() - 1)) {
            if (hashes_[slot] != hash)
                continue;
            const uint32_t number = slots_[slot] - 1;
            const uint32_t at = starts_[number];
            if (starts_[number + 1] - 1 - at == word.size() &&
                std::memcmp(words_.constData() + at, word.data(), word.size()) == 0)
                return number;
        }
        const uint32_t number = add(word);
        slots_[slot] = number + 1;
        hashes_[slot] = hash;
        if (++count_ * 2 > slots_.size())
            Grow();
        return number;
    }

private:
    static constexpr size_t kFirstSlots = 4096;

    void Grow() {
        std::vector<uint32_t> held(slots_.size() * 2, 0), heldHashes(slots_.size() * 2, 0);
        held.swap(slots_);
        heldHashes.swap(hashes_);
        for (size_t i = 0; i < held.size(); ++i) {
            if (held[i] == 0)
                continue;
            size_t slot = heldHashes[i] & (slots_.size() - 1);
            while (slots_[slot] != 0)
                slot = (slot + 1) & (slots_.size() - 1);
            slots_[slot] = held[i];
            hashes_[slot] = heldHashes[i];
        }
    }

    const QByteArray& words_;
    const std::vector<uint32_t>& starts_;
    std::vector<uint32_t> slots_, hashes_;
    size_t count_ = 0;
};

}  // namespace

TextSearchWords::TextSearchWords(std::shared_ptr<const TextSearchIndex> index, std::stop_token stop)
    : index_(std::move(index)) {
    const TextSearchIndex& rows = *index_;
    const char* const base = rows.folded_.constData();
    const std::vector<uint32_t>& starts = rows.rowStart_;
    const uint32_t rowCount = rows.RowCount();
    auto checkStop = [&](uint32_t row) {
        if (row % kStopCheckRows == 0 && stop.stop_requested())
            throw Stopped();
    };

    // The words, numbered in order of their first row, and how many rows hold each (a row
    // holding a word twice counts once).
    wordStart_.push_back(0);
    WordNumbers numbers(words_, wordStart_);
    std::vector<uint32_t> counts, lastRow;  // by number; lastRow: the last row counted, plus one
    const auto add = [&](std::string_view word) {
        words_.append(word.data(), static_cast<qsizetype>(word.size()));
        words_.append(kNoAscii);
        if (static_cast<size_t>(words_.size()) >= UINT32_MAX)
            throw std::length_error("too many words for the text search");
        wordStart_.push_back(static_cast<uint32_t>(words_.size()));
        counts.push_back(0);
        lastRow.push_back(0);
        return static_cast<uint32_t>(counts.size() - 1);
    };
    for (uint32_t row = 0; row < rowCount; ++row) {
        checkStop(row);
        ForEachWord(base + starts[row], base + starts[row + 1], [&](std::string_view word) {
            const uint32_t w = numbers.NumberOf(word, add);
            if (lastRow[w] != row + 1) {
                lastRow[w] = row + 1;
                ++counts[w];
            }
        });
    }

    // A word in more rows than one of 32 takes a bitmap: then no larger than its list.
    bitmapWords_ = (static_cast<size_t>(rowCount) + 63) / 64;
    bitmapOf_.assign(counts.size(), kNoBitmap);
    uint32_t bitmaps = 0;
    rowsStart_.resize(counts.size() + 1, 0);
    for (size_t w = 0; w < counts.size(); ++w) {
        uint32_t listed = counts[w];
        if (uint64_t{counts[w]} * 32 > rowCount) {
            bitmapOf_[w] = bitmaps++;
            listed = 0;
        }
        rowsStart_[w + 1] = rowsStart_[w] + listed;  // no more than the words of all rows
    }
    rows_.resize(rowsStart_.back());
    bitmaps_.assign(bitmaps * bitmapWords_, 0);
    std::fill(counts.begin(), counts.end(), 0);  // now the rows listed so far
    std::fill(lastRow.begin(), lastRow.end(), 0);
    const auto known = [](std::string_view) -> uint32_t {
        throw std::logic_error("a word not met before");
    };
    for (uint32_t row = 0; row < rowCount; ++row) {
        checkStop(row);
        ForEachWord(base + starts[row], base + starts[row + 1], [&](std::string_view word) {
            const uint32_t w = numbers.NumberOf(word, known);
            if (lastRow[w] == row + 1)
                return;
            lastRow[w] = row + 1;
            if (bitmapOf_[w] != kNoBitmap)
                bitmaps_[bitmapOf_[w] * bitmapWords_ + row / 64] |= uint64_t{1} << (row % 64);
            else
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
    if (holding.size() == 1 && bitmapOf_[holding[0]] == kNoBitmap) {
        rows.assign(rows_.begin() + rowsStart_[holding[0]],
                    rows_.begin() + rowsStart_[holding[0] + 1]);
        return rows;
    }
    if (holding.empty())
        return rows;
    // The words' rows marked once each, then listed in order.
    std::vector<uint64_t> marked(bitmapWords_, 0);
    for (const uint32_t w : holding) {
        if (bitmapOf_[w] != kNoBitmap) {
            const uint64_t* const bits = bitmaps_.data() + bitmapOf_[w] * bitmapWords_;
            for (size_t i = 0; i < bitmapWords_; ++i)
                marked[i] |= bits[i];
            continue;
        }
        for (uint32_t i = rowsStart_[w]; i < rowsStart_[w + 1]; ++i)
            marked[rows_[i] / 64] |= uint64_t{1} << (rows_[i] % 64);
    }
    size_t found = 0;
    for (const uint64_t bits : marked)
        found += static_cast<size_t>(__builtin_popcountll(bits));
    rows.reserve(found);
    for (size_t i = 0; i < marked.size(); ++i) {
        for (uint64_t bits = marked[i]; bits != 0; bits &= bits - 1)
            rows.push_back(static_cast<uint32_t>(i * 64) +
                           static_cast<uint32_t>(__builtin_ctzll(bits)));
    }
    return rows;
}

}  // namespace finder
