#include "catalogue/jet/JetReader.h"

#include "catalogue/jet/JetValues.h"

// glib first: mdbtools.h includes it inside its extern "C" block.
#include <glib.h>
#include <mdbtools.h>

#include <sys/stat.h>

#include <cstring>

namespace catalogue::jet {

namespace {

// The largest memo or OLE value accepted; the old engine's own limit is 1 GB.
constexpr size_t kMaxLongValue = size_t{1} << 30;
// Flags in a page's row-offset entry, above the offset itself. A deleted row is skipped; so is
// the new place of a record that grew when edited, which is reached through the pointer the
// engine left in the record's old place (a row-offset entry with the overflow flag).
constexpr unsigned kDeletedRow = 0x8000;
constexpr unsigned kOverflowRow = 0x4000;
constexpr unsigned kRowOffsetMask = 0x1FFF;
// A moved record is found within this many steps of pointers.
constexpr int kMaxOverflowSteps = 16;
constexpr unsigned char kDataPage = 0x01;
constexpr unsigned char kMapPage = 0x05;

uint32_t Le32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
unsigned Le16(const unsigned char* p) {
    return static_cast<unsigned>(p[0]) | static_cast<unsigned>(p[1]) << 8;
}

// Where a row lies on its page: [start, end).
struct RowSpan {
    size_t start = 0;
    size_t end = 0;
};

std::string BoundedName(const char* name) {
    return std::string(name, strnlen(name, MDB_MAX_OBJ_NAME));
}

MdbColumn* ColumnAt(MdbTableDef* table, unsigned i) {
    return static_cast<MdbColumn*>(g_ptr_array_index(table->columns, i));
}

[[noreturn]] void Damaged(const JetTable& table, const std::string& what) {
    throw JetError("table " + table.name + ": " + what);
}

}  // namespace

struct JetFile::Impl {
    MdbHandle* mdb = nullptr;
    std::vector<MdbTableDef*> definitions;  // parallel to tables_
    uint32_t pageCount = 0;
    std::vector<unsigned char> longValuePage;  // a page of a memo or OLE value

    ~Impl() {
        for (MdbTableDef* definition : definitions)
            mdb_free_tabledef(definition);
        if (mdb != nullptr)
            mdb_close(mdb);
    }

    bool IsJet3() const { return mdb->f->jet_version == MDB_VER_JET3; }
    size_t PageSize() const { return static_cast<size_t>(mdb->fmt->pg_size); }

    // Reads a page into the library's page buffer, where it cracks rows; false past the end.
    bool ReadPage(uint32_t page) const {
        return page < pageCount && mdb_read_pg(mdb, page) == mdb->fmt->pg_size;
    }

    bool IsDataPageOf(const MdbTableDef* definition) const {
        return mdb->pg_buf[0] == kDataPage && Le32(mdb->pg_buf + 4) == definition->entry->table_pg;
    }

    // The rows on a page and their row-offset entries, checked against the page's size.
    static unsigned RowCount(const JetTable& table, const unsigned char* page, size_t pageSize,
                             size_t countOffset) {
        const unsigned rows = Le16(page + countOffset);
        if (countOffset + 2 + 2 * size_t{rows} > pageSize)
            Damaged(table, "a page states more rows than it can hold");
        return rows;
    }
    static unsigned RowEntry(const unsigned char* page, size_t countOffset, unsigned row) {
        return Le16(page + countOffset + 2 + 2 * size_t{row});
    }
    // Where row `row` of a page lies: from its offset (flags masked) to the offset of the row
    // before it (rows are stored from the end of the page towards its start).
    static RowSpan RowBounds(const JetTable& table, const unsigned char* page, size_t pageSize,
                             size_t countOffset, unsigned rows, unsigned row) {
        RowSpan span;
        span.start = RowEntry(page, countOffset, row) & kRowOffsetMask;
        span.end = row == 0 ? pageSize : (RowEntry(page, countOffset, row - 1) & kRowOffsetMask);
        if (span.start < countOffset + 2 + 2 * size_t{rows} || span.start >= span.end ||
            span.end > pageSize)
            Damaged(table, "a row points outside its page");
        return span;
    }

    // The data pages of a table, from its page map. A page the map names past the end of the
    // file means the file was cut short.
    std::vector<uint32_t> DataPages(const JetTable& table, MdbTableDef* definition) const {
        // A map of type 1 lists the pages that hold the actual bitmaps; each must be there, or
        // the library would end the table early without a word.
        const unsigned char* map = definition->usage_map;
        const size_t mapSize = definition->map_sz;
        // The library leaves no map at all for a map row of no length: nothing says where the
        // table's rows are.
        if (map == nullptr || mapSize == 0)
            Damaged(table, "its page map is missing");
        if (map[0] == 1) {
            for (size_t at = 1; at + 4 <= mapSize; at += 4) {
                const uint32_t mapPage = Le32(map + at);
                if (mapPage == 0)
                    continue;
                if (mapPage >= pageCount)
                    Damaged(table,
                            "its page map lies past the end of the file (the file is cut "
                            "short)");
                if (mdb_read_alt_pg(mdb, mapPage) != mdb->fmt->pg_size ||
                    mdb->alt_pg_buf[0] != kMapPage)
                    Damaged(table, "its page map is damaged");
            }
        }
        std::vector<uint32_t> pages;
        guint32 page = 0;
        for (;;) {
            const gint32 next = mdb_map_find_next(mdb, definition->usage_map,
                                                  static_cast<unsigned>(definition->map_sz), page);
            if (next < 0) {  // a map the library cannot read: look at every page
                pages.clear();
                for (uint32_t p = 1; p < pageCount; ++p)
                    pages.push_back(p);
                return pages;
            }
            if (next == 0)
                return pages;
            if (static_cast<guint32>(next) <= page || pages.size() >= pageCount)
                Damaged(table, "its page map is damaged");
            if (static_cast<guint32>(next) >= pageCount)
                Damaged(table, "its rows lie past the end of the file (the file is cut short)");
            page = static_cast<guint32>(next);
            pages.push_back(page);
        }
    }

    // The engine's own table list (the table defined on page 2) is read by the library, which
    // ends a table early without a word when its pages are missing: check them first. The
    // engine trusts the rows on the pages, not the count the definition states (which it does
    // not keep exact), and so does this check.
    void CheckTableList() {
        MdbCatalogEntry entry{};
        entry.mdb = mdb;
        entry.object_type = MDB_TABLE;
        entry.table_pg = 2;
        std::strcpy(entry.object_name, "MSysObjects");
        JetTable table;
        table.name = "of the table list";
        std::unique_ptr<MdbTableDef, void (*)(MdbTableDef*)> definition(
            pageCount > 2 ? mdb_read_table(&entry) : nullptr, mdb_free_tabledef);
        if (!definition)
            throw JetError("its table list is unreadable");
        const size_t pageSize = PageSize();
        const size_t countOffset = mdb->fmt->row_count_offset;
        for (const uint32_t page : DataPages(table, definition.get())) {
            if (!ReadPage(page))
                Damaged(table, "a page cannot be read");
            if (IsDataPageOf(definition.get()))
                RowCount(table, mdb->pg_buf, pageSize, countOffset);
        }
    }

    // Text of the code page of a Jet 3 file, converted by the library.
    std::string Jet3Text(const unsigned char* bytes, size_t length) const {
        std::vector<char> out(length * 4 + 16);
        const int written = mdb_unicode2ascii(mdb, reinterpret_cast<const char*>(bytes), length,
                                              out.data(), out.size());
        const size_t size = written > 0 ? std::min(static_cast<size_t>(written), out.size()) : 0;
        return std::string(out.data(), strnlen(out.data(), size));
    }

    std::string Text(const unsigned char* bytes, size_t length) const {
        return IsJet3() ? Jet3Text(bytes, length) : Jet4TextToUtf8(bytes, length);
    }

    // Copies row `pageRow` (page number << 8 | row) of a memo's pages into `out`; the page
    // buffer of the table being read is left as it is.
    void LongValueRow(const JetTable& table, uint32_t pageRow, std::string& out) {
        const uint32_t page = pageRow >> 8;
        const unsigned row = pageRow & 0xFF;
        if (page == 0 || page >= pageCount)
            Damaged(table, "a memo points past the end of the file (the file is cut short)");
        if (mdb_read_alt_pg(mdb, page) != mdb->fmt->pg_size)
            Damaged(table, "a memo page cannot be read");
        const size_t pageSize = PageSize();
        longValuePage.assign(mdb->alt_pg_buf, mdb->alt_pg_buf + pageSize);
        const unsigned char* bytes = longValuePage.data();
        const size_t countOffset = mdb->fmt->row_count_offset;
        const unsigned rows = RowCount(table, bytes, pageSize, countOffset);
        if (row >= rows || (RowEntry(bytes, countOffset, row) & kDeletedRow) != 0)
            Damaged(table, "a memo points to a row that is not there");
        const RowSpan span = RowBounds(table, bytes, pageSize, countOffset, rows, row);
        out.assign(reinterpret_cast<const char*>(bytes + span.start), span.end - span.start);
    }

    // The bytes of a memo or OLE value: 12 bytes in the row give its length and where it lies
    // (in the row itself, in one row of another page, or in a chain of such rows, each starting
    // with the place of the next).
    std::string LongValue(const JetTable& table, const MdbField& field) {
        if (field.siz < MDB_MEMO_OVERHEAD)
            Damaged(table, "a memo field is too short");
        const auto* header = static_cast<const unsigned char*>(field.value);
        const uint32_t word = Le32(header);
        const size_t length = word & 0x3FFFFFFFu;
        if (length > kMaxLongValue)
            Damaged(table, "a memo states an impossible length");
        std::string value;
        if ((word & 0x80000000u) != 0) {  // in the row
            value.assign(reinterpret_cast<const char*>(header) + MDB_MEMO_OVERHEAD,
                         static_cast<size_t>(field.siz) - MDB_MEMO_OVERHEAD);
        } else if ((word & 0x40000000u) != 0) {  // one row elsewhere
            LongValueRow(table, Le32(header + 4), value);
        } else {
            value.reserve(std::min(length, size_t{64} << 20));
            uint32_t next = Le32(header + 4);
            std::string row;
            while (next != 0 && value.size() < length) {
                LongValueRow(table, next, row);
                if (row.size() <= 4)
                    Damaged(table, "a memo page is damaged");
                next = Le32(reinterpret_cast<const unsigned char*>(row.data()));
                value.append(row, 4);
                if (value.size() > length)
                    break;
            }
        }
        if (value.size() != length)
            Damaged(table, "a memo is cut short or runs on");
        return value;
    }

    // The value of one field of a row cracked on the page buffer. `rowColumns` is the number
    // of columns the row was written with: a column added to the table since holds Null there.
    JetValue Value(const JetTable& table, const JetColumn& column, const MdbColumn* mdbColumn,
                   const MdbField& field, int rowColumns, RowSpan row) {
        JetValue value;
        const auto kind = static_cast<JetKind>(column.type);
        if (kind == JetKind::YesNo) {  // held in the null mask: a set bit is Yes
            value.storage = JetValue::Storage::Integer;
            value.integer = field.is_null || mdbColumn->row_col_num >= rowColumns ? 0 : -1;
            return value;
        }
        if (field.is_null || field.value == nullptr)
            return value;
        const auto* bytes = static_cast<const unsigned char*>(field.value);
        const auto size = static_cast<size_t>(field.siz);
        const unsigned char* page = mdb->pg_buf;
        if (field.siz < 0 || bytes < page + row.start || bytes + size > page + row.end)
            Damaged(table, "a value lies outside its row");
        auto need = [&](size_t wanted) {
            if (size != wanted)
                Damaged(table, "column " + column.name + " has a value of the wrong size");
        };
        switch (kind) {
            case JetKind::YesNo:
                break;
            case JetKind::Byte:
                need(1);
                value.storage = JetValue::Storage::Integer;
                value.integer = bytes[0];
                return value;
            case JetKind::Integer:
                need(2);
                value.storage = JetValue::Storage::Integer;
                value.integer = static_cast<int16_t>(bytes[0] | bytes[1] << 8);
                return value;
            case JetKind::Long:
                need(4);
                value.storage = JetValue::Storage::Integer;
                value.integer = static_cast<int32_t>(Le32(bytes));
                return value;
            case JetKind::Currency: {
                need(8);
                const uint64_t raw = static_cast<uint64_t>(Le32(bytes)) |
                                     static_cast<uint64_t>(Le32(bytes + 4)) << 32;
                value.storage = JetValue::Storage::Text;
                value.money = true;
                value.integer = static_cast<int64_t>(raw);
                value.bytes = CurrencyText(value.integer);
                return value;
            }
            case JetKind::Single: {
                need(4);
                const uint32_t raw = Le32(bytes);
                float single = 0;
                static_assert(sizeof single == sizeof raw);
                std::memcpy(&single, &raw, sizeof single);
                value.storage = JetValue::Storage::Real;
                value.real = static_cast<double>(single);
                return value;
            }
            case JetKind::Double:
            case JetKind::DateTime: {
                need(8);
                const uint64_t raw = static_cast<uint64_t>(Le32(bytes)) |
                                     static_cast<uint64_t>(Le32(bytes + 4)) << 32;
                double number = 0;
                std::memcpy(&number, &raw, sizeof number);
                value.storage = JetValue::Storage::Real;
                value.real = number;
                // A date outside the old engine's range stays the number it is.
                if (kind == JetKind::DateTime && DateText(number, value.bytes))
                    value.storage = JetValue::Storage::Text;
                return value;
            }
            case JetKind::Decimal:
                need(17);
                value.storage = JetValue::Storage::Text;
                value.bytes = DecimalText(bytes, column.scale);
                return value;
            case JetKind::ReplicationId:
                need(16);
                value.storage = JetValue::Storage::Text;
                value.bytes = GuidText(bytes);
                return value;
            case JetKind::Text:
                value.storage = JetValue::Storage::Text;
                value.bytes = Text(bytes, size);
                return value;
            case JetKind::Memo: {
                const std::string raw = LongValue(table, field);
                value.storage = JetValue::Storage::Text;
                value.bytes = Text(reinterpret_cast<const unsigned char*>(raw.data()), raw.size());
                return value;
            }
            case JetKind::OleObject:
                value.storage = JetValue::Storage::Blob;
                value.bytes = LongValue(table, field);
                return value;
            case JetKind::Binary:
            case JetKind::Complex:
                break;
        }
        value.storage = JetValue::Storage::Blob;
        value.bytes.assign(reinterpret_cast<const char*>(bytes), size);
        return value;
    }
};

bool JetColumn::Convertible() const {
    switch (static_cast<JetKind>(type)) {
        case JetKind::YesNo:
        case JetKind::Byte:
        case JetKind::Integer:
        case JetKind::Long:
        case JetKind::Currency:
        case JetKind::Single:
        case JetKind::Double:
        case JetKind::DateTime:
        case JetKind::Binary:
        case JetKind::Text:
        case JetKind::OleObject:
        case JetKind::Memo:
        case JetKind::ReplicationId:
        case JetKind::Decimal:
            return true;
        case JetKind::Complex:
            break;
    }
    return false;
}

std::string JetColumn::DeclaredType() const {
    switch (static_cast<JetKind>(type)) {
        case JetKind::YesNo:
            return "BOOLEAN";
        case JetKind::Byte:
            return "TINYINT";
        case JetKind::Integer:
            return "SMALLINT";
        case JetKind::Long:
            return "INTEGER";
        case JetKind::Complex:
            break;
        case JetKind::Currency:
            return "CURRENCY BLOB";
        case JetKind::Single:
            return "SINGLE BLOB";
        case JetKind::Double:
            return "DOUBLE BLOB";
        case JetKind::DateTime:
            return "DATETIME";
        case JetKind::Decimal:
            return "DECIMAL BLOB(" + std::to_string(precision) + "," + std::to_string(scale) + ")";
        case JetKind::ReplicationId:
            return "GUID";
        case JetKind::Text:
            return "TEXT(" + std::to_string(size) + ") COLLATE NOCASE";
        case JetKind::Memo:
            return "LONGTEXT COLLATE NOCASE";
        case JetKind::OleObject:
            return "LONGBINARY";
        case JetKind::Binary:
            return "BINARY(" + std::to_string(size) + ")";
    }
    return "BLOB";
}

JetFile::JetFile(const std::string& path) : impl_(std::make_unique<Impl>()) {
    impl_->mdb = mdb_open(path.c_str(), MDB_NOFLAGS);
    if (impl_->mdb == nullptr)
        throw JetError("not readable as an Access (Jet) file");
    MdbHandle* mdb = impl_->mdb;
    struct stat status {};
    if (fstat(fileno(mdb->f->stream), &status) != 0 || !S_ISREG(status.st_mode))
        throw JetError("not readable as an Access (Jet) file");
    const auto pageSize = static_cast<off_t>(impl_->PageSize());
    if (pageSize <= 0 || status.st_size % pageSize != 0)
        throw JetError("the file is cut short: it does not end on a whole page");
    if (status.st_size / pageSize > off_t{UINT32_MAX})
        throw JetError("the file is too large");
    impl_->pageCount = static_cast<uint32_t>(status.st_size / pageSize);
    impl_->CheckTableList();
    if (mdb_read_catalog(mdb, MDB_TABLE) == nullptr)
        throw JetError("its table list is unreadable");
    for (unsigned i = 0; i < mdb->num_catalog; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        if (entry != nullptr && mdb_is_system_table(entry) &&
            g_ascii_strcasecmp(BoundedName(entry->object_name).c_str(), "MSysAccounts") == 0)
            workgroup_ = true;
        if (entry == nullptr || !mdb_is_user_table(entry))
            continue;
        JetTable table;
        table.name = BoundedName(entry->object_name);
        if (table.name.empty())
            throw JetError("the table list is damaged");
        for (const JetTable& other : tables_) {
            if (g_ascii_strcasecmp(other.name.c_str(), table.name.c_str()) == 0)
                throw JetError("the table list is damaged");
        }
        MdbTableDef* definition = mdb_read_table(entry);
        if (definition == nullptr)
            throw JetError("table " + table.name + " is unreadable");
        impl_->definitions.push_back(definition);
        if (mdb_read_columns(definition) == nullptr || definition->columns == nullptr ||
            definition->columns->len != definition->num_cols || definition->num_cols == 0 ||
            definition->num_cols > MDB_MAX_COLS)
            throw JetError("the columns of table " + table.name + " are unreadable");
        table.rowCount = definition->num_rows;
        for (unsigned c = 0; c < definition->num_cols; ++c) {
            MdbColumn* mdbColumn = ColumnAt(definition, c);
            JetColumn column;
            column.name = BoundedName(mdbColumn->name);
            column.type = mdbColumn->col_type;
            column.size = mdbColumn->col_size;
            if (column.type == static_cast<int>(JetKind::Text) && !impl_->IsJet3())
                column.size /= 2;  // two bytes a character
            if (column.type == static_cast<int>(JetKind::Decimal)) {
                // The library keeps the number of decimals in col_prec and the total number of
                // digits in col_scale, and converts by them; so do we.
                column.scale = mdbColumn->col_prec;
                column.precision = mdbColumn->col_scale;
                if (column.scale < 0 || column.scale > 28)
                    throw JetError("column " + column.name + " of table " + table.name +
                                   " has an impossible number of decimals");
            }
            for (const JetColumn& other : table.columns) {
                if (g_ascii_strcasecmp(other.name.c_str(), column.name.c_str()) == 0)
                    throw JetError("the column names of table " + table.name + " are damaged");
            }
            if (column.name.empty())
                throw JetError("the column names of table " + table.name + " are damaged");
            table.columns.push_back(std::move(column));
        }
        tables_.push_back(std::move(table));
    }
}

JetFile::~JetFile() = default;

void JetFile::ReadRows(const JetTable& table,
                       const std::function<void(const std::vector<JetValue>&)>& onRow) {
    const auto index = static_cast<size_t>(&table - tables_.data());
    if (index >= tables_.size())
        throw JetError("no such table: " + table.name);
    MdbTableDef* definition = impl_->definitions[index];
    MdbHandle* mdb = impl_->mdb;
    const size_t pageSize = impl_->PageSize();
    const size_t countOffset = mdb->fmt->row_count_offset;
    std::vector<MdbField> fields(MDB_MAX_COLS + 1);
    std::vector<JetValue> values(table.columns.size());

    // Cracks the row at `span` of the page buffer and hands its values on.
    auto deliver = [&](RowSpan span) {
        const int rowColumns = mdb_crack_row(definition, static_cast<int>(span.start),
                                             span.end - span.start, fields.data());
        if (rowColumns <= 0)
            Damaged(table, "a row cannot be read");
        for (size_t c = 0; c < table.columns.size(); ++c) {
            const MdbColumn* mdbColumn = ColumnAt(definition, static_cast<unsigned>(c));
            values[c] =
                impl_->Value(table, table.columns[c], mdbColumn, fields[c], rowColumns, span);
        }
        onRow(values);
    };
    // A record moved away when it grew: its old place holds the row number and the page of the
    // new one (which may have moved again).
    auto followMoved = [&](uint32_t page, RowSpan pointer) {
        for (int step = 0; step < kMaxOverflowSteps; ++step) {
            if (pointer.end - pointer.start < 4)
                Damaged(table, "the pointer to a moved row is damaged");
            const unsigned char* p = mdb->pg_buf + pointer.start;
            const unsigned row = p[0];
            const uint32_t target = Le32(p) >> 8;
            if (!impl_->ReadPage(target) || !impl_->IsDataPageOf(definition))
                Damaged(table, "a moved row cannot be found");
            const unsigned rows = Impl::RowCount(table, mdb->pg_buf, pageSize, countOffset);
            if (row >= rows)
                Damaged(table, "a moved row cannot be found");
            const RowSpan span =
                Impl::RowBounds(table, mdb->pg_buf, pageSize, countOffset, rows, row);
            if ((Impl::RowEntry(mdb->pg_buf, countOffset, row) & kOverflowRow) == 0) {
                deliver(span);
                if (!impl_->ReadPage(page))
                    Damaged(table, "a page cannot be read");
                return;
            }
            pointer = span;
        }
        Damaged(table, "a moved row cannot be found");
    };

    // Every row on the table's pages is read or the file is refused: a row is never skipped.
    unsigned long read = 0;
    for (const uint32_t page : impl_->DataPages(table, definition)) {
        if (!impl_->ReadPage(page))
            Damaged(table, "a page cannot be read");
        if (!impl_->IsDataPageOf(definition))
            continue;
        const unsigned rows = Impl::RowCount(table, mdb->pg_buf, pageSize, countOffset);
        for (unsigned row = 0; row < rows; ++row) {
            const unsigned entry = Impl::RowEntry(mdb->pg_buf, countOffset, row);
            if ((entry & kDeletedRow) != 0)
                continue;
            const RowSpan span =
                Impl::RowBounds(table, mdb->pg_buf, pageSize, countOffset, rows, row);
            if ((entry & kOverflowRow) != 0)
                followMoved(page, span);
            else
                deliver(span);
            ++read;
        }
    }
    // The count in the table's definition is not kept exact by the engine: more rows on the
    // pages than it states is a stale count, and the pages are the truth. Fewer means pages that
    // could not be reached (a page map cut off or damaged).
    if (read < table.rowCount)
        Damaged(table, "it holds " + std::to_string(table.rowCount) + " rows, but only " +
                           std::to_string(read) + " could be read");
}

}  // namespace catalogue::jet
