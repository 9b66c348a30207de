#include "catalogue/jet/JetReader.h"

#include "catalogue/jet/JetValues.h"

// glib first: mdbtools.h includes it inside its extern "C" block.
#include <glib.h>
#include <mdbtools.h>

#include <cstring>

namespace catalogue::jet {

namespace {

// The largest memo or OLE value accepted; the old engine's own limit is 1 GB.
constexpr size_t kMaxLongValue = size_t{1} << 30;
// Room for one page of a long value and then some: the library copies a page row at a time.
constexpr size_t kLongValueChunk = 4 * MDB_PGSIZE;

uint32_t Le32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

std::string BoundedName(const char* name) {
    return std::string(name, strnlen(name, MDB_MAX_OBJ_NAME));
}

MdbColumn* ColumnAt(MdbTableDef* table, unsigned i) {
    return static_cast<MdbColumn*>(g_ptr_array_index(table->columns, i));
}

[[noreturn]] void Damaged(const JetTable& table, const std::string& what) {
    throw JetError("table " + table.name + ": " + what);
}

// The library reads a long value into the column's bind buffer; this lends it ours for one read.
class LongValueBuffer final {
public:
    explicit LongValueBuffer(MdbColumn* column) : column_(column), chunk_(kLongValueChunk) {
        saved_ = column_->bind_ptr;
        column_->bind_ptr = chunk_.data();
    }
    ~LongValueBuffer() { column_->bind_ptr = saved_; }
    LongValueBuffer(const LongValueBuffer&) = delete;
    LongValueBuffer& operator=(const LongValueBuffer&) = delete;
    const char* Data() const { return chunk_.data(); }

private:
    MdbColumn* column_;
    std::vector<char> chunk_;
    void* saved_ = nullptr;
};

}  // namespace

struct JetFile::Impl {
    MdbHandle* mdb = nullptr;
    std::vector<MdbTableDef*> definitions;  // parallel to tables_

    ~Impl() {
        for (MdbTableDef* definition : definitions)
            mdb_free_tabledef(definition);
        if (mdb != nullptr)
            mdb_close(mdb);
    }

    bool IsJet3() const { return mdb->f->jet_version == MDB_VER_JET3; }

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

    // The bytes of a memo or OLE value: 12 bytes in the row give its length and where it lies
    // (in the row itself, on one other page, or on a chain of pages).
    std::string LongValue(const JetTable& table, MdbColumn* column, const MdbField& field) const {
        if (field.siz < MDB_MEMO_OVERHEAD)
            Damaged(table, "a memo field is too short");
        unsigned char header[MDB_MEMO_OVERHEAD];
        std::memcpy(header, field.value, MDB_MEMO_OVERHEAD);
        const uint32_t word = Le32(header);
        const size_t length = word & 0x3FFFFFFFu;
        if (length > kMaxLongValue)
            Damaged(table, "a memo states an impossible length");
        column->cur_value_start = field.start;
        column->cur_value_len = field.siz;
        LongValueBuffer buffer(column);
        std::string value;
        value.reserve(std::min(length, size_t{64} << 20));
        size_t got = mdb_ole_read(mdb, column, header, kLongValueChunk);
        if (got > kLongValueChunk)
            Damaged(table, "a memo page is damaged");
        value.append(buffer.Data(), got);
        if ((word & 0xC0000000u) == 0) {  // a chain of pages
            while (value.size() < length) {
                got = mdb_ole_read_next(mdb, column, header);
                if (got == 0)
                    break;
                if (got > kLongValueChunk)
                    Damaged(table, "a memo page is damaged");
                value.append(buffer.Data(), got);
            }
        }
        if (value.size() != length)
            Damaged(table, "a memo is cut short or runs on");
        return value;
    }

    JetValue Value(const JetTable& table, const JetColumn& column, MdbColumn* mdbColumn,
                   const MdbField& field) const {
        JetValue value;
        const auto kind = static_cast<JetKind>(column.type);
        if (kind == JetKind::YesNo) {  // held in the null mask: a set bit is Yes
            value.storage = JetValue::Storage::Integer;
            value.integer = field.is_null ? 0 : -1;
            return value;
        }
        if (field.is_null)
            return value;
        const auto* bytes = static_cast<const unsigned char*>(field.value);
        const auto size = static_cast<size_t>(field.siz);
        const auto* page = mdb->pg_buf;
        if (field.siz < 0 || bytes < page || bytes + size > page + MDB_PGSIZE)
            Damaged(table, "a row points outside its page");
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
            case JetKind::Complex:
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
                const std::string raw = LongValue(table, mdbColumn, field);
                value.storage = JetValue::Storage::Text;
                value.bytes = Text(reinterpret_cast<const unsigned char*>(raw.data()), raw.size());
                return value;
            }
            case JetKind::OleObject:
                value.storage = JetValue::Storage::Blob;
                value.bytes = LongValue(table, mdbColumn, field);
                return value;
            case JetKind::Binary:
                break;
        }
        value.storage = JetValue::Storage::Blob;
        value.bytes.assign(reinterpret_cast<const char*>(bytes), size);
        return value;
    }
};

std::string JetColumn::DeclaredType() const {
    switch (static_cast<JetKind>(type)) {
        case JetKind::YesNo:
            return "BOOLEAN";
        case JetKind::Byte:
            return "TINYINT";
        case JetKind::Integer:
            return "SMALLINT";
        case JetKind::Long:
        case JetKind::Complex:
            return "INTEGER";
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
    if (mdb_read_catalog(mdb, MDB_TABLE) == nullptr)
        throw JetError("its table list is unreadable");
    for (unsigned i = 0; i < mdb->num_catalog; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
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
    mdb_rewind_table(definition);
    std::vector<MdbField> fields(MDB_MAX_COLS + 1);
    std::vector<JetValue> values(table.columns.size());
    while (mdb_fetch_row(definition)) {
        // The row just fetched lies on the current page; crack it again for its raw fields.
        int start = 0;
        size_t length = 0;
        if (definition->cur_row == 0 ||
            mdb_find_row(mdb, static_cast<int>(definition->cur_row) - 1, &start, &length) != 0 ||
            start < 0 || static_cast<size_t>(start) + length > MDB_PGSIZE)
            Damaged(table, "a row cannot be found on its page");
        const int count = mdb_crack_row(definition, start, length, fields.data());
        if (count != static_cast<int>(table.columns.size()))
            Damaged(table, "a row does not have the table's columns");
        for (size_t c = 0; c < table.columns.size(); ++c) {
            MdbColumn* mdbColumn = ColumnAt(definition, static_cast<unsigned>(c));
            values[c] = impl_->Value(table, table.columns[c], mdbColumn, fields[c]);
        }
        onRow(values);
    }
}

}  // namespace catalogue::jet
