#pragma once

// Reads the user tables of a file in the old Access (Jet 3/4) format through mdbtools, opened
// read-only. Values come from the raw bytes of each row, never from the library's text forms,
// so numbers are exact and independent of the locale. Rows are found on the table's pages as
// the old engine leaves them after years of editing: deleted rows skipped, records that grew
// followed to where they were moved, rows written before a column was added read with that
// column Null. Every length, offset and page number in the file is checked before use; a file
// that does not hold together (cut short, a pointer past its end or outside its page) raises
// JetError.

#include "errors/Error.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace catalogue::jet {

// A file that does not hold together: exit 3, as a damaged catalogue.
class JetError : public errors::Error {
public:
    explicit JetError(const std::string& message)
        : errors::Error(message, errors::kExitCatalogue, errors::kHttpInternal) {}
};

// The kinds of the old engine's columns (its own type codes).
enum class JetKind {
    YesNo = 0x01,
    Byte = 0x02,
    Integer = 0x03,
    Long = 0x04,
    Currency = 0x05,
    Single = 0x06,
    Double = 0x07,
    DateTime = 0x08,
    Binary = 0x09,
    Text = 0x0a,
    OleObject = 0x0b,
    Memo = 0x0c,
    ReplicationId = 0x0f,
    Decimal = 0x10,
    Complex = 0x12,  // attachments and multi-valued fields of newer files: a key only
};

struct JetColumn {
    std::string name;   // UTF-8
    int type = 0;       // a JetKind code (others are copied as bytes)
    int size = 0;       // bytes of a fixed column or the declared text size in bytes
    int precision = 0;  // Decimal only
    int scale = 0;      // Decimal only

    // False for kinds whose values cannot be carried over exactly: attachments and
    // multi-valued fields of newer files (the row holds only a key into the file's hidden
    // tables) and kinds this reader does not know. The import refuses such a column rather than
    // lose its values.
    bool Convertible() const;

    // The declared type of the column in a copied table, named after the old kind, e.g.
    // "TEXT(20) COLLATE NOCASE", "SMALLINT", "DOUBLE BLOB", "DECIMAL BLOB(18,4)". Kinds that
    // must stay bit-exact (Single, Double, Currency, Decimal) get SQLite's BLOB affinity, which
    // stores a value exactly as it is bound (-0.0 stays -0.0, money and decimals stay as text).
    std::string DeclaredType() const;
};

struct JetTable {
    std::string name;  // UTF-8
    std::vector<JetColumn> columns;
    // As the table definition states it: the engine does not keep it exact, so it serves for
    // progress only; the rows on the table's pages are the truth.
    unsigned long rowCount = 0;
};

// One field value, ready to be bound to SQLite.
struct JetValue {
    enum class Storage { Null, Integer, Real, Text, Blob };
    Storage storage = Storage::Null;
    int64_t integer = 0;  // Integer; for money also the amount in ten-thousandths
    double real = 0.0;
    std::string bytes;   // Text (UTF-8) or Blob
    bool money = false;  // a Currency value: bytes holds its exact decimal text
};

class JetFile final {
public:
    // Opens the file read-only and reads its table list; JetError when that fails.
    explicit JetFile(const std::string& path);
    ~JetFile();
    JetFile(const JetFile&) = delete;
    JetFile& operator=(const JetFile&) = delete;

    const std::vector<JetTable>& Tables() const { return tables_; }

    // True for a workgroup file (the old engine's accounts, no tables of its own).
    bool IsWorkgroupFile() const { return workgroup_ && tables_.empty(); }

    // Calls onRow with the values of each row of the table, in the order of its columns.
    void ReadRows(const JetTable& table,
                  const std::function<void(const std::vector<JetValue>&)>& onRow);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::vector<JetTable> tables_;
    bool workgroup_ = false;
};

}  // namespace catalogue::jet
