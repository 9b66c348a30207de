#include "finder/SingleSearch.h"

#include "finder/FinderQueries.h"
#include "finder/TextSearchIndex.h"
#include "finder/Utf8Units.h"
#include "finder/qsgInternal.h"
#include "startup/modsqg.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>

namespace finder {

namespace {

// The steps of the plan SQLite runs `sql` by, as EXPLAIN QUERY PLAN words them.
QStringList PlanOf(catalogue::Database& database, const QString& sql, const QStringList& values) {
    QStringList steps;
    int detail = -1;
    database.ReadRows(
        QStringLiteral("EXPLAIN QUERY PLAN ") + sql, values,
        [&](const QStringList& columns) { detail = static_cast<int>(columns.indexOf("detail")); },
        [&](const catalogue::RowView& row) {
            if (detail < 0)
                throw std::invalid_argument("no plan");
            steps << row.Value(detail).ToText();
        });
    return steps;
}

// Whether SQLite sorts on this thread alone: its sorter's helper threads hand tied rows back in
// another order than the plan gave them.
bool SortsOnOneThread(catalogue::Database& database) {
    QString threads;
    database.ReadRows(
        QStringLiteral("SELECT * FROM pragma_threads"), {}, [](const QStringList&) {},
        [&](const catalogue::RowView& row) { threads = row.Value(0).ToText(); });
    return threads == QLatin1String("0");
}

// Whether the sorted query reads its rows as the unsorted one does and sorts all of them after.
bool SamePlanSorted(catalogue::Database& database, const QStringList& values) {
    const QStringList sorted = PlanOf(database, TextSearchSql(), values);
    const QStringList unsorted = PlanOf(database, TextSearchUnsortedSql(), values);
    static const QString sortStep = QStringLiteral("USE TEMP B-TREE FOR ORDER BY");
    return !unsorted.isEmpty() && sorted.size() == unsorted.size() + 1 &&
           sorted.last() == sortStep && sorted.mid(0, unsorted.size()) == unsorted;
}

// SQLite's NOCASE collation: the letters A to Z compare as a to z, every other byte as itself.
inline unsigned char FoldAscii(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c;
}

// Eight folded bytes of a text from `depth` on, the first one highest, zeros past its end: two
// texts without zero bytes that are alike before `depth` compare as these keys do when they
// differ; when they are alike and hold a zero, the texts are alike.
uint64_t KeyAt(const char* s, size_t size, size_t depth) {
    if constexpr (std::endian::native == std::endian::little) {
        if (depth + 8 <= size) {
            uint64_t x;
            std::memcpy(&x, s + depth, 8);
            // A to Z (bytes below 0x80 from 0x41 to 0x5A) take 0x20 more.
            const uint64_t low = x & 0x7F7F7F7F7F7F7F7Fu;
            const uint64_t upper = (low + 0x3F3F3F3F3F3F3F3Fu) & ~(low + 0x2525252525252525u) & ~x &
                                   0x8080808080808080u;
            return __builtin_bswap64(x | (upper >> 2));
        }
    }
    uint64_t key = 0;
    for (size_t i = depth; i < depth + 8; ++i)
        key = (key << 8) | (i < size ? FoldAscii(static_cast<unsigned char>(s[i])) : 0u);
    return key;
}

bool HoldsZeroByte(uint64_t key) {
    return ((key - 0x0101010101010101u) & ~key & 0x8080808080808080u) != 0;
}

struct SortEntry {
    uint64_t key[2];   // KeyAt the depth being sorted and eight bytes on (0 for Null)
    int64_t group;     // the type, then Null before text
    const char* text;  // the description
    uint32_t size;     // its bytes
    uint32_t row;      // the plan's order, which ties keep
};

bool EntryLess(const SortEntry& a, const SortEntry& b) {
    if (a.group != b.group)
        return a.group < b.group;
    if (a.key[0] != b.key[0])
        return a.key[0] < b.key[0];
    if (a.key[1] != b.key[1])
        return a.key[1] < b.key[1];
    return a.row < b.row;
}

void SetKeys(SortEntry& e, size_t depth) {
    e.key[0] = KeyAt(e.text, e.size, depth);
    e.key[1] = KeyAt(e.text, e.size, depth + 8);
}

// Sorts the entries sixteen bytes of their descriptions at a time: by the keys at depth 0, then
// each run of equal keys that has not reached the end of its texts by the next sixteen bytes,
// and so on. Rows whose descriptions end alike stay in the plan's order.
void SortEntries(std::vector<SortEntry>& entries) {
    struct Part {
        size_t begin, end, depth;  // entries alike before depth, sorted by the keys at depth
    };
    std::vector<Part> parts{{0, entries.size(), 0}};
    while (!parts.empty()) {
        const Part part = parts.back();
        parts.pop_back();
        const auto begin = entries.begin() + static_cast<std::ptrdiff_t>(part.begin);
        const auto end = entries.begin() + static_cast<std::ptrdiff_t>(part.end);
        for (auto e = begin; e != end; ++e)
            SetKeys(*e, part.depth);
        std::sort(begin, end, EntryLess);
        for (auto run = begin; run != end;) {
            auto next = run + 1;
            while (next != end && next->group == run->group && next->key[0] == run->key[0] &&
                   next->key[1] == run->key[1])
                ++next;
            if (next - run > 1 && !HoldsZeroByte(run->key[0]) && !HoldsZeroByte(run->key[1]))
                parts.push_back({static_cast<size_t>(run - entries.begin()),
                                 static_cast<size_t>(next - entries.begin()), part.depth + 16});
            run = next;
        }
    }
}

}  // namespace

std::unique_ptr<SingleSearchRows> SingleSearchRows::Read(catalogue::Database& database,
                                                         const QString& text) {
    const QStringList values{text, text};
    if (!SortsOnOneThread(database) || !SamePlanSorted(database, values))
        return nullptr;
    std::unique_ptr<SingleSearchRows> rows(new SingleSearchRows);
    int item = -1, description = -1, type = -1;
    bool usable = true;
    struct Unusable {};
    try {
        database.ReadRows(
            TextSearchUnsortedSql(), values,
            [&](const QStringList& columns) {
                item = static_cast<int>(columns.indexOf(QStringLiteral("Item")));
                description = static_cast<int>(columns.indexOf(QStringLiteral("PartDes")));
                type = static_cast<int>(columns.indexOf(QStringLiteral("PT")));
                if (item < 0 || description < 0 || type < 0)
                    throw Unusable{};
            },
            [&](const catalogue::RowView& row) {
                int32_t code = 0;
                if (!row.Int32(type, code))
                    throw Unusable{};
                const char* data = nullptr;
                int size = 0;
                rows->starts_.push_back(static_cast<uint32_t>(rows->text_.size()));
                if (row.Utf8(item, data, size))
                    rows->text_.append(data, static_cast<size_t>(size));
                else if (!row.IsNull(item))
                    throw Unusable{};
                rows->starts_.push_back(static_cast<uint32_t>(rows->text_.size()));
                uint8_t null = 0;
                if (row.Utf8(description, data, size)) {
                    if (std::memchr(data, 0, static_cast<size_t>(size)) != nullptr)
                        throw Unusable{};  // the collation stops at a zero byte
                    rows->text_.append(data, static_cast<size_t>(size));
                } else if (row.IsNull(description)) {
                    null = 1;
                } else {
                    throw Unusable{};
                }
                if (rows->text_.size() > 0xF0000000u)
                    throw Unusable{};
                rows->typeOf_.push_back(code);
                rows->nullDesc_.push_back(null);
            });
    } catch (const Unusable&) {
        usable = false;
    }
    if (!usable)
        return nullptr;
    rows->starts_.push_back(static_cast<uint32_t>(rows->text_.size()));

    const auto count = static_cast<uint32_t>(rows->typeOf_.size());
    std::vector<SortEntry> entries(count);
    for (uint32_t r = 0; r < count; ++r) {
        const bool null = rows->nullDesc_[r] != 0;
        const std::string_view d = rows->Field(r, 1);
        // A Null description reads as empty text, and its group keeps it before them.
        entries[r] = {{0, 0},
                      int64_t{rows->typeOf_[r]} * 2 + (null ? 0 : 1),
                      d.data(),
                      static_cast<uint32_t>(d.size()),
                      r};
    }
    SortEntries(entries);
    rows->order_.reserve(count);
    for (const SortEntry& e : entries) {
        rows->order_.push_back(e.row);
        const int32_t code = rows->typeOf_[e.row];
        if (std::none_of(rows->typeTexts_.begin(), rows->typeTexts_.end(),
                         [&](const auto& t) { return t.first == code; }))
            rows->typeTexts_.emplace_back(
                code, modsqg::FieldToText(catalogue::Variant::Int32(code)).toUtf8());
    }
    return rows;
}

std::string_view SingleSearchRows::Field(uint32_t row, int field) const {
    const size_t at = 2 * static_cast<size_t>(row) + static_cast<size_t>(field);
    return {text_.data() + starts_[at], starts_[at + 1] - starts_[at]};
}

SingleSearchRows::Row SingleSearchRows::At(size_t i) const {
    const uint32_t row = order_[i];
    const int32_t code = typeOf_[row];
    std::string_view type;
    for (const auto& [c, t] : typeTexts_) {
        if (c == code) {
            type = std::string_view(t.constData(), static_cast<size_t>(t.size()));
            break;
        }
    }
    return {Field(row, 0), Field(row, 1), type};
}

namespace {

bool IsAscii(std::string_view s) {
    uint64_t high = 0;
    size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        uint64_t x;
        std::memcpy(&x, s.data() + i, 8);
        high |= x;
    }
    for (; i < s.size(); ++i)
        high |= static_cast<unsigned char>(s[i]);
    return (high & 0x8080808080808080u) == 0;
}

}  // namespace

bool AppendProductLine(std::string_view part, std::string_view description, std::string_view type,
                       QByteArray& out) {
    auto valid = [](std::string_view s) {
        return IsAscii(s) || ForEachUnit(reinterpret_cast<const unsigned char*>(s.data()),
                                         static_cast<int>(s.size()), [](char16_t) {});
    };
    if (!valid(part) || !valid(type))
        return false;
    const bool ascii = IsAscii(description);
    if (!ascii && !valid(description))
        return false;
    // The description's first detail::kDescriptionWidth UTF-16 units (a character beyond the basic
    // plane takes two), and how many there are.
    const auto* d = reinterpret_cast<const unsigned char*>(description.data());
    size_t cut = description.size();
    int units = 0;
    if (ascii) {
        cut = std::min<size_t>(description.size(), detail::kDescriptionWidth);
        units = static_cast<int>(cut);
    }
    for (size_t i = ascii ? description.size() : 0; i < description.size();) {
        const unsigned char c = d[i];
        const size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        const int width = length == 4 ? 2 : 1;
        if (units + width > detail::kDescriptionWidth) {
            if (units < detail::kDescriptionWidth)
                return false;  // the cut parts a surrogate pair
            cut = i;
            break;
        }
        units += width;
        i += length;
    }
    const size_t pad = static_cast<size_t>(std::max(0, detail::kDescriptionWidth - units));
    const qsizetype start = out.size();
    out.resize(start + static_cast<qsizetype>(part.size() + cut + pad + type.size() + 3));
    char* p = out.data() + start;
    auto put = [&](const char* bytes, size_t size) {
        if (size > 0)
            std::memcpy(p, bytes, size);
        p += size;
    };
    put(part.data(), part.size());
    *p++ = '\t';
    put(description.data(), cut);
    std::memset(p, ' ', pad);
    p += pad;
    *p++ = '\t';
    put(type.data(), type.size());
    *p = '\t';
    return true;
}

ProductFieldsUtf8 ProductFieldsOf(std::string_view line) {
    std::string_view fields[3];
    std::string_view rest = line;
    for (std::string_view& field : fields) {
        const size_t tab = rest.find('\t');
        std::string_view text = rest.substr(0, tab);
        while (!text.empty() && text.back() == ' ')
            text.remove_suffix(1);
        field = text;
        if (tab == std::string_view::npos)
            break;
        rest.remove_prefix(tab + 1);
    }
    return {fields[0], fields[1], fields[2]};
}

bool DescriptionIsCut(std::string_view utf8) {
    constexpr auto width = static_cast<size_t>(detail::kDescriptionWidth);
    if (utf8.size() <= width)
        return false;  // no more units than bytes
    size_t units = 0;
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        // Each character's first byte counts; one of four bytes counts twice (a surrogate pair).
        units += static_cast<size_t>((byte & 0xC0) != 0x80) + static_cast<size_t>(byte >= 0xF0);
    }
    return units > width;
}

size_t SearchRowFields::Count() const {
    return search_.Found().size();
}

void SearchRowFields::Get(size_t i, std::string_view& item, std::string_view& description,
                          std::string_view& type) {
    const TextSearchIndex& index = search_.Index();
    const uint32_t row = search_.Found()[i];
    item = index.ItemUtf8(row);
    description = index.DescriptionUtf8(row);
    const catalogue::Variant value = index.Field(row, 2);
    const QByteArray* text = nullptr;
    if (value.kind() == catalogue::Variant::Kind::Int32) {
        const auto code = static_cast<int32_t>(value.ToDouble());
        for (const auto& [c, t] : wholeTypes_)
            if (c == code)
                text = &t;
        if (text == nullptr)
            text = &wholeTypes_.emplace_back(code, modsqg::FieldToText(value).toUtf8()).second;
    } else {
        oddType_ = modsqg::FieldToText(value).toUtf8();
        text = &oddType_;
    }
    type = std::string_view(text->constData(), static_cast<size_t>(text->size()));
}

}  // namespace finder
