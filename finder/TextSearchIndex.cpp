#include "finder/TextSearchIndex.h"

#include "finder/FindBytes.h"
#include "finder/KeptIndex.h"
#include "finder/TextSearchWords.h"
#include "finder/Utf8Units.h"

#include <QChar>

#include <algorithm>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <thread>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace finder {

namespace {

constexpr uint8_t kNullItem = 1;
constexpr uint8_t kNullDescription = 2;
constexpr uint8_t kOddType = 4;
constexpr char kNoAscii = static_cast<char>(0x80);

int ColumnOf(const QStringList& columns, const QString& name) {
    for (int i = 0; i < columns.size(); ++i)
        if (columns.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    throw std::invalid_argument("the search query lacks a column");
}

// The first place in [p, end) where the needle's bytes stand, or null. The bytes equal to its
// first and its last byte are found many places at a time, and only places with both are
// compared in full.
const char* FindPlain(const char* p, const char* end, const char* needle, size_t size) {
    if (size == 0)
        return p;
    if (static_cast<size_t>(end - p) < size)
        return nullptr;
    return static_cast<const char*>(memmem(p, static_cast<size_t>(end - p), needle, size));
}

#if defined(__x86_64__)
#define ZELT_FIND_WIDE 1

// The places of `mask` (bit i: place p + i) where the needle stands in full; the first, or null.
inline const char* Confirm(const char* p, uint32_t mask, const char* needle, size_t size) {
    while (mask != 0) {
        const int bit = __builtin_ctz(mask);
        if (std::memcmp(p + bit + 1, needle + 1, size - 2) == 0)
            return p + bit;
        mask &= mask - 1;
    }
    return nullptr;
}

// Thirty-two places a step (each step tests p .. p + 31, reading up to p + 31 + size - 1);
// the rest as FindPlain does. `size` is 2 or more.
__attribute__((target("avx2"))) const char* FindAvx2(const char* p, const char* end,
                                                     const char* needle, size_t size) {
    const __m256i first = _mm256_set1_epi8(needle[0]);
    const __m256i last = _mm256_set1_epi8(needle[size - 1]);
    for (; end - p >= static_cast<std::ptrdiff_t>(size) + 31; p += 32) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + size - 1));
        const auto mask = static_cast<uint32_t>(_mm256_movemask_epi8(
            _mm256_and_si256(_mm256_cmpeq_epi8(a, first), _mm256_cmpeq_epi8(b, last))));
        if (mask != 0) {
            if (const char* hit = Confirm(p, mask, needle, size))
                return hit;
        }
    }
    return FindPlain(p, end, needle, size);
}

// As KeepHolding, 32 places a step. A row's bytes are read on past its end as far as `limit`
// (the end of the buffer): a row of some dozens of bytes then takes a step or two and no tail.
__attribute__((target("avx2"))) void KeepHoldingAvx2(const char* base, const char* limit,
                                                     const uint32_t* starts, const uint32_t* rows,
                                                     size_t count, const char* needle, size_t size,
                                                     std::vector<uint32_t>& out) {
    const __m256i first = _mm256_set1_epi8(needle[0]);
    const __m256i last = _mm256_set1_epi8(needle[size - 1]);
    // A needle of up to 16 bytes is compared in one step where 16 bytes may be read.
    alignas(16) char padded[16] = {};
    const bool shortNeedle = size <= 16;
    std::memcpy(padded, needle, std::min<size_t>(size, 16));
    const __m128i whole = _mm_load_si128(reinterpret_cast<const __m128i*>(padded));
    const uint32_t wholeMask = shortNeedle ? (1u << size) - 1 : 0;
    for (size_t i = 0; i < count; ++i) {
        const uint32_t row = rows[i];
        const char* p = base + starts[row];
        const char* const end = base + starts[row + 1];
        if (end - p < static_cast<std::ptrdiff_t>(size))
            continue;
        const char* const lastPlace = end - size;
        bool holds = false;
        for (; !holds && p <= lastPlace; p += 32) {
            if (limit - p < static_cast<std::ptrdiff_t>(size) + 31) {
                holds = FindPlain(p, end, needle, size) != nullptr;
                break;
            }
            const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
            const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + size - 1));
            auto mask = static_cast<uint32_t>(_mm256_movemask_epi8(
                _mm256_and_si256(_mm256_cmpeq_epi8(a, first), _mm256_cmpeq_epi8(b, last))));
            if (lastPlace - p < 31)
                mask &= (2u << (lastPlace - p)) - 1;  // no place past the row's last
            for (; mask != 0; mask &= mask - 1) {
                const char* const at = p + __builtin_ctz(mask);
                if (shortNeedle && limit - at >= 16) {
                    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
                    holds =
                        (static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, whole))) &
                         wholeMask) == wholeMask;
                } else {
                    holds = std::memcmp(at, needle, size) == 0;
                }
                if (holds)
                    break;
            }
        }
        if (holds)
            out.push_back(row);
    }
}

// Sixteen places a step, as FindAvx2.
const char* FindSse2(const char* p, const char* end, const char* needle, size_t size) {
    const __m128i first = _mm_set1_epi8(needle[0]);
    const __m128i last = _mm_set1_epi8(needle[size - 1]);
    for (; end - p >= static_cast<std::ptrdiff_t>(size) + 15; p += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + size - 1));
        const auto mask = static_cast<uint32_t>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last))));
        if (mask != 0) {
            if (const char* hit = Confirm(p, mask, needle, size))
                return hit;
        }
    }
    return FindPlain(p, end, needle, size);
}

#endif

const char* Find(const char* p, const char* end, const char* needle, size_t size) {
    if (size == 1 && p < end)
        return static_cast<const char*>(std::memchr(p, needle[0], static_cast<size_t>(end - p)));
#if defined(ZELT_FIND_WIDE)
    if (size >= 2) {
        static const bool avx2 = __builtin_cpu_supports("avx2");
        return avx2 ? FindAvx2(p, end, needle, size) : FindSse2(p, end, needle, size);
    }
#endif
    return FindPlain(p, end, needle, size);
}

// Appends to `out`, in order, the rows of `rows` whose folded bytes [starts[row],
// starts[row + 1]) of the buffer [base, limit) hold the needle (`size` 1 or more).
void KeepHolding(const char* base, const char* limit, const uint32_t* starts, const uint32_t* rows,
                 size_t count, const char* needle, size_t size, std::vector<uint32_t>& out) {
#if defined(ZELT_FIND_WIDE)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (size >= 2 && avx2) {
        KeepHoldingAvx2(base, limit, starts, rows, count, needle, size, out);
        return;
    }
#else
    (void)limit;
#endif
    for (size_t i = 0; i < count; ++i) {
        if (Find(base + starts[rows[i]], base + starts[rows[i] + 1], needle, size) != nullptr)
            out.push_back(rows[i]);
    }
}

}  // namespace

const char* FindBytes(const char* p, const char* end, const char* needle, size_t size) {
    return Find(p, end, needle, size);
}

namespace {

// The folded byte of each UTF-16 unit (see TextSearchIndex::folded_), found once per unit.
class Folder final {
public:
    explicit Folder(std::unordered_map<char32_t, uint8_t>& codeOf)
        : codeOf_(codeOf), byteOf_(0x10000, kUnknown) {}

    uint8_t Byte(char16_t unit) {
        uint16_t& byte = byteOf_[unit];
        if (byte == kUnknown)
            byte = Find(unit);
        return static_cast<uint8_t>(byte);
    }

    // Appends the folded bytes of a field given as UTF-8.
    void Append(QByteArray& out, const char* utf8, int size) {
        const qsizetype at = out.size();
        out.resize(at + size);  // at most one unit per byte
        char* p = out.data() + at;
        const auto* s = reinterpret_cast<const unsigned char*>(utf8);
        qsizetype n = 0;
        if (ForEachUnit(s, size, [&](char16_t unit) {
                p[n++] = static_cast<char>(
                    unit < 0x80 ? (unit >= 'A' && unit <= 'Z' ? unit + 32 : unit) : Byte(unit));
            })) {
            out.resize(at + n);
            return;
        }
        // Text QString mends (stray bytes): its units as it makes them.
        out.resize(at);
        for (const QChar c : QString::fromUtf8(utf8, size))
            out.append(static_cast<char>(Byte(c.unicode())));
    }

private:
    static constexpr uint16_t kUnknown = 0x100;

    uint16_t Find(char16_t unit) {
        if (QChar::isSurrogate(unit))
            return 0x80;
        const char32_t folded = QChar::toCaseFolded(static_cast<char32_t>(unit));
        if (folded < 0x80)
            return static_cast<uint16_t>(folded);
        const auto known = codeOf_.find(folded);
        if (known != codeOf_.end())
            return known->second;
        if (codeOf_.size() >= 127)
            return 0x80;
        const auto code = static_cast<uint8_t>(0x81 + codeOf_.size());
        codeOf_.emplace(folded, code);
        return code;
    }

    std::unordered_map<char32_t, uint8_t>& codeOf_;
    std::vector<uint16_t> byteOf_;
};

}  // namespace

TextSearchIndex::TextSearchIndex(catalogue::Database& database, const QString& sql,
                                 const std::function<void()>& checkStop, const QStringList& values)
    : sql_(sql) {
    uint32_t rows = 0;
    Folder folder(codeOf_);
    database.ReadRows(
        sql, values,
        [&](const QStringList& columns) {
            columns_ = columns;
            item_ = ColumnOf(columns_, QStringLiteral("Item"));
            description_ = ColumnOf(columns_, QStringLiteral("PartDes"));
            type_ = ColumnOf(columns_, QStringLiteral("PT"));
        },
        [&](const catalogue::RowView& row) {
            if (checkStop && (rows & 0xFFF) == 0)
                checkStop();
            uint8_t flags = 0;
            rowStart_.push_back(static_cast<uint32_t>(folded_.size()));
            for (const int column : {item_, description_}) {
                textStart_.push_back(static_cast<uint32_t>(text_.size()));
                const char* data = nullptr;
                int size = 0;
                if (row.Utf8(column, data, size)) {
                    text_.append(data, size);
                    folder.Append(folded_, data, size);
                } else if (row.IsNull(column)) {
                    flags |= column == item_ ? kNullItem : kNullDescription;
                } else {
                    throw std::invalid_argument("a searched field is not text");
                }
                folded_.append(kNoAscii);
            }
            int32_t type = 0;
            if (row.Int32(type_, type)) {
                typeOf_.push_back(type);
            } else {
                typeOf_.push_back(0);
                flags |= kOddType;
                oddTypes_.emplace(rows, row.Value(type_));
            }
            flags_.push_back(flags);
            if (folded_.size() > 0xF0000000 || text_.size() > 0xF0000000)
                throw std::invalid_argument("the search rows exceed 4 GB");
            ++rows;
        });
    rowStart_.push_back(static_cast<uint32_t>(folded_.size()));
    textStart_.push_back(static_cast<uint32_t>(text_.size()));
    // The buffers grew by doubling: give back what they hold beyond the rows.
    text_.squeeze();
    folded_.squeeze();
    textStart_.shrink_to_fit();
    rowStart_.shrink_to_fit();
    typeOf_.shrink_to_fit();
    flags_.shrink_to_fit();
}

bool TextSearchIndex::IsNull(uint32_t row, int field) const {
    return (flags_[row] & (field == 0 ? kNullItem : kNullDescription)) != 0;
}

QString TextSearchIndex::Text(uint32_t row, int field) const {
    const size_t at = 2 * static_cast<size_t>(row) + static_cast<size_t>(field);
    return QString::fromUtf8(text_.constData() + textStart_[at],
                             static_cast<qsizetype>(textStart_[at + 1] - textStart_[at]));
}

std::string_view TextSearchIndex::Utf8(uint32_t row, int field) const {
    const size_t at = 2 * static_cast<size_t>(row) + static_cast<size_t>(field);
    return {text_.constData() + textStart_[at], textStart_[at + 1] - textStart_[at]};
}

catalogue::Variant TextSearchIndex::Field(uint32_t row, int column) const {
    if (column == item_ || column == description_) {
        const int field = column == item_ ? 0 : 1;
        return IsNull(row, field) ? catalogue::Variant::Null()
                                  : catalogue::Variant::Text(Text(row, field));
    }
    if (column == type_) {
        if ((flags_[row] & kOddType) != 0)
            return oddTypes_.at(row);
        return catalogue::Variant::Int32(typeOf_[row]);
    }
    throw std::out_of_range("no such column");
}

size_t TextSearchIndex::MemoryBytes() const {
    return static_cast<size_t>(text_.capacity() + folded_.capacity()) +
           (textStart_.capacity() + rowStart_.capacity() + typeOf_.capacity()) * 4 +
           flags_.capacity() + oddTypes_.size() * 64;
}

// ---- a search -------------------------------------------------------------------------------

TextSearch::TextSearch(std::shared_ptr<const TextSearchIndex> index, const QString& text,
                       const TextSearch* narrowed, const TextSearchWords* words)
    : index_(std::move(index)), found_(std::make_shared<std::vector<uint32_t>>()) {
    // The value travels to the query as UTF-8, so that is the text it looks for.
    text_ = QString::fromUtf8(text.toUtf8());
    // Each character of the text matches a character with the same case folding, so the
    // folded bytes of a run of characters that all have a byte stand in the folded copy
    // wherever the text matches. When every character has one, the rows holding those bytes
    // are the rows that match; otherwise the longest run picks the rows tested in full (every
    // row when the run is too short to narrow them).
    QByteArray run;
    auto endRun = [&] {
        if (run.size() > needle_.size())
            needle_ = run;
        run.clear();
    };
    for (const QChar c : text_) {
        const char32_t folded =
            c.isSurrogate() ? char32_t{0xD800} : QChar::toCaseFolded(char32_t(c.unicode()));
        int byte = -1;
        if (folded < 0x80) {
            byte = static_cast<int>(folded);
        } else if (!c.isSurrogate()) {
            const auto code = index_->codeOf_.find(folded);
            if (code != index_->codeOf_.end())
                byte = code->second;
        }
        if (byte >= 0) {
            run.append(static_cast<char>(byte));
        } else {
            exact_ = false;
            endRun();
        }
    }
    endRun();
    if (!exact_ && needle_.size() < 2 &&
        !(needle_.size() == 1 && static_cast<unsigned char>(needle_.at(0)) > 0x80))
        needle_.clear();
    // The rows holding the needle are those of the words holding it.
    if (words != nullptr && words->Index() == index_ &&
        TextSearchWords::Answers(needle_.constData(), static_cast<size_t>(needle_.size()))) {
        auto rows = std::make_shared<std::vector<uint32_t>>(
            words->Rows(needle_.constData(), static_cast<size_t>(needle_.size())));
        fromWords_ = true;
        if (exact_) {
            found_ = rows;  // the rows found, in order: nothing is left to scan
            next_ = static_cast<uint32_t>(rows->size());
        } else {
            found_->reserve(rows->size());
        }
        candidates_ = std::move(rows);
        candidatesHold_ = true;
        return;
    }
    // A row holding this text holds the narrowed search's text too.
    if (narrowed != nullptr && narrowed->index_ == index_ && narrowed->Done() &&
        text_.contains(narrowed->text_, Qt::CaseInsensitive)) {
        candidates_ = narrowed->found_;
        narrowed_ = true;
    }
}

void TextSearch::Test(uint32_t row, std::vector<uint32_t>& out) const {
    if (exact_) {
        out.push_back(row);
        return;
    }
    for (int field = 0; field < 2; ++field) {
        if (!index_->IsNull(row, field) &&
            index_->Text(row, field).contains(text_, Qt::CaseInsensitive)) {
            out.push_back(row);
            return;
        }
    }
}

bool TextSearch::Continue(uint32_t rows, uint32_t splitRows) {
    const uint32_t end = std::min<uint32_t>(End(), next_ + std::max<uint32_t>(rows, 1));
    if (next_ >= end)
        return Done();
    static const bool twoCores = std::thread::hardware_concurrency() >= 2;
    if (twoCores && end - next_ >= std::max<uint32_t>(splitRows, 2)) {
        // Both halves at once: the second half's finds follow the first's.
        const uint32_t middle = next_ + (end - next_) / 2;
        std::vector<uint32_t> second;
        std::exception_ptr failed;
        std::thread helper([&] {
            try {
                Scan(middle, end, second);
            } catch (...) {
                failed = std::current_exception();
            }
        });
        try {
            Scan(next_, middle, *found_);
        } catch (...) {
            helper.join();
            throw;
        }
        helper.join();
        if (failed)
            std::rethrow_exception(failed);
        found_->insert(found_->end(), second.begin(), second.end());
    } else {
        Scan(next_, end, *found_);
    }
    next_ = end;
    return Done();
}

void TextSearch::Scan(uint32_t from, uint32_t to, std::vector<uint32_t>& out) const {
    const TextSearchIndex& index = *index_;
    if (candidates_) {
        const uint32_t* const rows = candidates_->data() + from;
        const size_t count = to - from;
        if (needle_.isEmpty() || candidatesHold_) {
            for (size_t i = 0; i < count; ++i)
                Test(rows[i], out);
            return;
        }
        const QByteArray& folded = index.folded_;
        const auto keep = [&](std::vector<uint32_t>& holding) {
            KeepHolding(folded.constData(), folded.constData() + folded.size(),
                        index.rowStart_.data(), rows, count, needle_.constData(),
                        static_cast<size_t>(needle_.size()), holding);
        };
        if (exact_) {
            keep(out);
            return;
        }
        std::vector<uint32_t> holding;
        keep(holding);
        for (const uint32_t row : holding)
            Test(row, out);
        return;
    }
    if (needle_.isEmpty()) {
        // An empty text is in every row; a text without a usable run is tested row by row.
        for (uint32_t r = from; r < to; ++r)
            Test(r, out);
        return;
    }
    const char* const base = index.folded_.constData();
    const char* p = base + index.rowStart_[from];
    const char* const stop = base + index.rowStart_[to];
    const auto size = static_cast<size_t>(needle_.size());
    const std::vector<uint32_t>& starts = index.rowStart_;
    // The folded text holds no 0x80 within a match (the needle has none), so no match runs
    // from one row into the next, nor past this stretch.
    uint32_t row = from;  // the row p is in
    while (p < stop) {
        const char* hit = Find(p, stop, needle_.constData(), size);
        if (hit == nullptr)
            break;
        row = StretchHolding(starts, row, to, static_cast<uint32_t>(hit - base));
        Test(row, out);
        ++row;
        p = base + starts[row];
    }
}

std::unique_ptr<catalogue::Recordset> TextSearch::ToRecordset() {
    while (!Continue(1u << 20)) {
    }
    const int width = static_cast<int>(index_->Columns().size());
    std::vector<catalogue::Variant> fields;
    fields.reserve(found_->size() * static_cast<size_t>(width));
    for (const uint32_t row : *found_)
        for (int c = 0; c < width; ++c)
            fields.push_back(index_->Field(row, c));
    return catalogue::Recordset::OfFields(index_->Columns(), std::move(fields));
}

// ---- reading in the background ----------------------------------------------------------------

TextSearchReader::TextSearchReader(std::shared_ptr<catalogue::Workspace> workspace,
                                   QString cataloguePath, QString sql)
    // Should the rows not be had, the search runs its query instead and reports what it meets.
    : read_(std::move(workspace), std::move(cataloguePath),
            [sql = std::move(sql)](catalogue::Database& database,
                                   const std::function<void()>& checkStop) {
                return kept::LoadOrRead(database, sql, checkStop);
            }) {}

}  // namespace finder
