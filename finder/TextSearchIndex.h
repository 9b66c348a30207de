#pragma once

#include "catalogue/DBEngine.h"
#include "finder/BackgroundRead.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

namespace finder {

// The text search answered in memory. The search query is run once per catalogue with an empty
// text, which every part number and description contains, so it gives every row the other
// conditions allow, in the query's order. A search then keeps the rows whose part number or
// description contains the typed text under the same test as the query's Like (literally, letter
// case ignored), in that order: the rows and their order are those the query gives for the text.
// The catalogue is read-only while it is open, so the rows stay valid.
//
// The rows are held compactly: the part numbers and descriptions in one buffer of UTF-8 text,
// their case foldings in one buffer of bytes, and offsets into both; the product type as a
// number. A large catalogue holds about a million of them.
class TextSearchWords;

class TextSearchIndex final {
public:
    // Runs the search query (its two values empty) on `database`; `checkStop` runs now and then
    // and may throw to stop the reading. Throws catalogue::EngineError, and
    // std::invalid_argument when the rows are of kinds the search cannot test. With `values`,
    // the query runs with them: the rows are then those it gives for that text (a single
    // search's, held compactly).
    TextSearchIndex(catalogue::Database& database, const QString& sql,
                    const std::function<void()>& checkStop = {},
                    const QStringList& values = {QString(), QString()});
    TextSearchIndex(const TextSearchIndex&) = delete;
    TextSearchIndex& operator=(const TextSearchIndex&) = delete;

    const QString& Sql() const { return sql_; }
    uint32_t RowCount() const { return static_cast<uint32_t>(typeOf_.size()); }
    const QStringList& Columns() const { return columns_; }
    // A row's field as the query gives it (column index of Columns()).
    catalogue::Variant Field(uint32_t row, int column) const;
    // The part number and description of a row (Null as empty text).
    QString Item(uint32_t row) const { return Text(row, 0); }
    QString Description(uint32_t row) const { return Text(row, 1); }
    // The same as the query gave them, in UTF-8 (Null as empty).
    std::string_view ItemUtf8(uint32_t row) const { return Utf8(row, 0); }
    std::string_view DescriptionUtf8(uint32_t row) const { return Utf8(row, 1); }
    // The bytes held, for the memory report.
    size_t MemoryBytes() const;

private:
    friend class TextSearch;
    friend struct KeptIndexAccess;  // writes the rows to disk and maps them back
    friend class TextSearchWords;   // indexes the folded text's runs
    TextSearchIndex() = default;
    QString Text(uint32_t row, int field) const;
    std::string_view Utf8(uint32_t row, int field) const;
    bool IsNull(uint32_t row, int field) const;

    QString sql_;
    QStringList columns_;
    int item_ = -1, description_ = -1, type_ = -1;  // column indexes
    // Each row's part number and description, as UTF-8, back to back; text_ starts at
    // textStart_[2 * row] (the part number) and textStart_[2 * row + 1] (the description).
    QByteArray text_;
    std::vector<uint32_t> textStart_;
    // Each row's part number and description with every character folded as the
    // case-insensitive test folds it, one byte per UTF-16 unit, each field followed by 0x80. A
    // unit folding to ASCII is that byte; one folding to any other character is a byte of its
    // own from 0x81 up (one per folded character, for the first 127 such characters the rows
    // hold), or else 0x80. rowStart_ indexes it, one past the end last.
    QByteArray folded_;
    std::vector<uint32_t> rowStart_;
    std::vector<int32_t> typeOf_;  // the product type, when it is a whole number
    std::vector<uint8_t> flags_;   // kNullItem, kNullDescription, kOddType
    std::unordered_map<uint32_t, catalogue::Variant> oddTypes_;  // types of other kinds
    // The byte of each folded character beyond ASCII that has one (see folded_).
    std::unordered_map<char32_t, uint8_t> codeOf_;
    // What text_ and folded_ stand in when they are a kept file's bytes mapped into memory.
    std::shared_ptr<const void> mapping_;
};

// One search over the rows of an index: the rows whose part number or description contains the
// text, in the query's order, found a slice of rows at a time so that a long scan can let other
// work run between slices.
class TextSearch final {
public:
    // `narrowed`: a finished search of the same index whose text the new one contains (letter
    // case ignored), such as the text before the last keystroke: only its rows can hold the
    // new text, so only they are scanned. Ignored when it is no such search.
    // `words`: the words of the same index: the rows holding the text are those of the words
    // holding it (ahead of a narrowed search's rows). Ignored when they are of another index,
    // or the text holds a space.
    TextSearch(std::shared_ptr<const TextSearchIndex> index, const QString& text,
               const TextSearch* narrowed = nullptr, const TextSearchWords* words = nullptr);
    const QString& Text() const { return text_; }
    // Whether only the rows of a narrowed search are scanned.
    bool Narrowed() const { return narrowed_; }
    // Whether the rows holding the text were found from the words.
    bool FromWords() const { return fromWords_; }

    // The shortest stretch of rows worth scanning in two halves at once; no stretch is split.
    static constexpr uint32_t kSplitRows = 16384;
    static constexpr uint32_t kNoSplit = UINT32_MAX;
    // Scans on over at most `rows` more rows of the index; true when the scan is complete. A
    // stretch of `splitRows` or more is split in two halves scanned at once, the second on a
    // thread of its own (on a machine of two cores or more), and their finds joined in order.
    bool Continue(uint32_t rows, uint32_t splitRows = kNoSplit);
    bool Done() const { return next_ >= End(); }
    // The rows found so far, in order.
    const std::vector<uint32_t>& Found() const { return *found_; }
    const TextSearchIndex& Index() const { return *index_; }
    // The whole search (scanned to the end) as a recordset of the query's columns.
    std::unique_ptr<catalogue::Recordset> ToRecordset();

private:
    // Scans the rows (or candidates) [from, to) and appends the matching rows to `out`, in
    // order. Reads the index and the search only, so two scans of one search may run at once.
    void Scan(uint32_t from, uint32_t to, std::vector<uint32_t>& out) const;
    void Test(uint32_t row, std::vector<uint32_t>& out) const;
    uint32_t End() const {
        return candidates_ ? static_cast<uint32_t>(candidates_->size()) : index_->RowCount();
    }

    std::shared_ptr<const TextSearchIndex> index_;
    QString text_;  // as the query receives it
    // The folded bytes every matching row holds: all of the text when exact_, else the longest
    // run of the text's characters that have a byte (rows holding it are then tested in full).
    QByteArray needle_;
    bool exact_ = true;
    // When narrowed or from words: the rows to scan (the narrowed search's finds, or the rows
    // holding the needle), else every row.
    std::shared_ptr<const std::vector<uint32_t>> candidates_;
    bool narrowed_ = false;
    bool fromWords_ = false;
    // The candidates are known to hold the needle.
    bool candidatesHold_ = false;
    uint32_t next_ = 0;  // the first row (or candidate) not scanned yet
    std::shared_ptr<std::vector<uint32_t>> found_;
};

// Reads the rows of the text search in the background: a thread of its own opens the catalogue
// file again (read-only, through a connection of its own) and builds the index, while the
// window goes on. Destroying the reader stops the read and waits for the thread.
class TextSearchReader final {
public:
    TextSearchReader(std::shared_ptr<catalogue::Workspace> workspace, QString cataloguePath,
                     QString sql);

    // True once the read has ended, with the rows or without them.
    bool Finished() const { return read_.Finished(); }
    // Waits for the end of the read.
    void Wait() { read_.Wait(); }
    // The rows once Finished(); null when the read failed (the search then runs its query).
    std::shared_ptr<const TextSearchIndex> Rows() const { return read_.Result(); }

private:
    BackgroundRead<TextSearchIndex> read_;
};

}  // namespace finder
