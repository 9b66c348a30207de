#pragma once

#include "catalogue/DBEngine.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace finder {

// The rows of one text search for a caller that searches once and lists every row (the command
// line), read sooner than the search query gives them: most of that query's time is its sort.
// The rows are read from the same query without its sort, in the order of its plan, and sorted
// here. SQLite's sorter, on one thread, keeps rows whose sort keys tie in the order the plan gave
// them (its helper threads would not), so a stable sort by the type and the description (Null
// first, then text compared byte by byte with the letters A to Z taken as a to z, a shorter text
// before a longer one that starts with it) gives the query's order, as long as both queries run the
// same plan.
//
// Read gives nothing (and the caller runs the query) when that cannot be promised: SQLite may
// sort with helper threads, the plans differ, a type is not a whole number, a description is not
// text or holds a zero byte, or a part number is neither text nor Null.
class SingleSearchRows final {
public:
    // The rows for `text` (bound twice, as the search query binds it). Throws
    // catalogue::EngineError as the query does.
    static std::unique_ptr<SingleSearchRows> Read(catalogue::Database& database,
                                                  const QString& text);

    size_t Count() const { return order_.size(); }
    // The i-th row in the query's order: its part number and description as UTF-8 (Null as
    // empty) and its type as the lists write it.
    struct Row {
        std::string_view item, description, type;
    };
    Row At(size_t i) const;

private:
    SingleSearchRows() = default;
    std::string_view Field(uint32_t row, int field) const;

    std::string text_;               // each row's part number and description, back to back
    std::vector<uint32_t> starts_;   // 2 * row: part number, 2 * row + 1: description; end last
    std::vector<int32_t> typeOf_;    // each row's type
    std::vector<uint8_t> nullDesc_;  // 1 where the description is Null
    std::vector<uint32_t> order_;    // the rows in the query's order
    // The type codes as the lists write them, for the types the rows hold.
    std::vector<std::pair<int32_t, QByteArray>> typeTexts_;
};

// A product list's row (ProductLine) made straight from UTF-8 fields, appended to `out` in
// UTF-8; false, appending nothing, when a field is text that QString would mend (or a byte order
// mark), or the cut at the description's width would part a surrogate pair: ProductLine then
// makes it.
bool AppendProductLine(std::string_view part, std::string_view description, std::string_view type,
                       QByteArray& out);

// A product list's UTF-8 row read back as the finder reads its rows back: the first three of the
// line's tab-separated fields (empty when it has fewer), each without the spaces that pad it.
struct ProductFieldsUtf8 {
    std::string_view part, description, type;
};
ProductFieldsUtf8 ProductFieldsOf(std::string_view line);

// Whether a product list cuts this description (valid UTF-8) to its width: the list then offers
// the whole description apart.
bool DescriptionIsCut(std::string_view utf8);

class TextSearch;

// The fields of an in-memory search's rows as its list makes its lines from them: the part
// number and description as UTF-8 (Null as empty), the type as the lists write it.
class SearchRowFields final {
public:
    explicit SearchRowFields(const TextSearch& search) : search_(search) {}
    size_t Count() const;
    // The i-th row found.
    void Get(size_t i, std::string_view& item, std::string_view& description,
             std::string_view& type);

private:
    const TextSearch& search_;
    std::vector<std::pair<int32_t, QByteArray>> wholeTypes_;  // the types' texts made so far
    QByteArray oddType_;
};

}  // namespace finder
