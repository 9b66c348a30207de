#pragma once

#include "catalogue/Variant.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace catalogue {

struct FindCriteria;

// A column name spelled in the program's source, read over and over (the wizard reads a
// product's fields record after record): each recordset looks it up once and keeps the index.
// Made once, as a constant that lives as long as the program.
class FieldName final {
public:
    explicit FieldName(const char* name);
    FieldName(const FieldName&) = delete;
    FieldName& operator=(const FieldName&) = delete;
    QLatin1StringView Name() const { return name_; }
    // Numbers the names from 0 as they are made: a recordset's slot for the name.
    size_t Id() const { return id_; }

private:
    QLatin1StringView name_;
    size_t id_;
};

enum RecordsetType { dbOpenDynaset = 2, dbOpenSnapshot = 4 };

// The rows of one query with a current row. Rows arrive in the query's ORDER BY order and are
// walked in that order. Both recordset types are read-only here; the program never writes.
class Recordset final {
public:
    Recordset(QStringList columnNames, std::vector<std::vector<Variant>> rows);
    // The rows as one run of fields, row after row (as many per row as there are columns).
    static std::unique_ptr<Recordset> OfFields(QStringList columnNames,
                                               std::vector<Variant> fields);
    // All rows of shared fields (laid out as above), in order.
    static std::unique_ptr<Recordset> OfSharedFields(
        QStringList columnNames, std::shared_ptr<const std::vector<Variant>> fields);
    // Chosen rows of shared fields (laid out as above), in the order given: several recordsets
    // can show rows of one result without copying them.
    Recordset(QStringList columnNames, std::shared_ptr<const std::vector<Variant>> fields,
              std::vector<uint32_t> rows);
    Recordset(const Recordset&) = delete;
    Recordset& operator=(const Recordset&) = delete;

    bool EOF_() const;    // past the last row (also true for an empty result)
    bool BOF() const;     // before the first row
    void MoveFirst();     // 3021 on an empty result
    void MoveLast();      // 3021 on an empty result
    void MoveNext();      // 3021 when already at EOF
    void MovePrevious();  // 3021 when already at BOF
    long RecordCount() const;

    // Field of the current row by column name or alias, letter case ignored.
    // 3021 without a current row, 3265 for an unknown name.
    const Variant& Fields(const QString& name) const;
    const Variant& Fields(QLatin1StringView name) const;
    const Variant& Fields(const FieldName& name) const {
        // The common case inline: the name was looked up before, and there is a current row.
        const size_t id = name.Id();
        const int column = id < resolved_.size() ? resolved_[id] : kUnresolved;
        if (column >= 0 && !closed_ && pos_ >= 0 && pos_ < rowCount_)
            return Cell(pos_, static_cast<size_t>(column));
        return FieldAt(ColumnIndex(name));
    }
    bool HasField(const QString& name) const;
    const QStringList& ColumnNames() const { return columns_; }

    // Find a row satisfying criteria such as "SWRec = 12" or "Switch = 3 And Typ = 'ZZZ' ".
    // FindFirst searches from the first row, FindNext from the row after the current one.
    // Without a match NoMatch() is true and the current row stays where it was.
    // A criteria text that cannot be read raises 3077.
    void FindFirst(const QString& criteria);
    void FindNext(const QString& criteria);
    bool NoMatch() const { return noMatch_; }
    // As FindFirst("column = number"), without reading a criteria text.
    void FindFirstNumber(const QString& column, double number);
    void FindFirstNumber(const FieldName& column, double number);

    void Close();  // later use raises 3420 ("Object invalid or no longer set.")

    // Position for callers that need to remember and restore the cursor: -1 is BOF,
    // RowCount() is EOF.
    long AbsolutePosition() const { return pos_; }
    long RowCount() const { return rowCount_; }

private:
    Recordset(QStringList columnNames, std::vector<Variant> fields, long rowCount);
    int ColumnIndex(QStringView name) const;
    int ColumnIndex(QLatin1StringView name) const;
    int ColumnIndex(const FieldName& name) const;  // looked up once
    template <typename Name>
    int FindColumn(Name name) const;
    // Each column by a slot of its name (see NameSlot): found without comparing every name.
    void IndexNames();
    // Field `index` of the current row; the errors of Fields (3265 for -1).
    const Variant& FieldAt(int index) const;
    void CheckOpen() const;
    void Find(const QString& criteria, long from);
    // FindFirstNumber through the number index of the column at `index` (-1: no column has
    // the name); false when that cannot answer.
    bool FoundNumber(int index, double number);
    // FindFirstNumber row by row, as Find reads "column = number".
    void FindEqual(const QString& column, double number);
    void Find(const FindCriteria& criteria, long from);

    const Variant& Cell(long row, size_t column) const {
        const size_t r =
            chosen_.empty() ? static_cast<size_t>(row) : chosen_[static_cast<size_t>(row)];
        return (*fields_)[r * static_cast<size_t>(columns_.size()) + column];
    }

    QStringList columns_;
    static constexpr int8_t kNoColumn = -1;
    static constexpr int8_t kManyColumns = -2;  // several columns: compared in order
    std::array<int8_t, 64> nameSlots_{};
    // The column of each FieldName asked for (by its Id), kUnresolved until asked.
    static constexpr int kUnresolved = -2;
    mutable std::vector<int> resolved_;
    std::shared_ptr<const std::vector<Variant>> fields_;
    std::vector<uint32_t> chosen_;  // the rows shown, when not all of fields_ in order
    // The first row holding each number, of a column found by "column = number" more than
    // once (the wizard finds its records by number over and over); NaN rows apart, since they
    // satisfy every such find.
    struct NumberIndex {
        int finds = 0;
        bool built = false;
        std::unordered_map<double, long> firstRow;
        // In place of firstRow when every number is a whole number from 0 to a few times the
        // row count (record numbers): the first row of each, -1 for none.
        std::vector<long> firstRowOf;
        bool dense = false;
        long firstNaN = -1;
    };
    std::unordered_map<int, NumberIndex> numberIndexes_;
    // The first row from `from` on satisfying "column = wanted", or -1; through the index when
    // the column has one (or gets one now). False when the index cannot answer.
    bool FindNumber(int column, double wanted, long from, long& row);
    long rowCount_ = 0;
    long pos_ = 0;
    bool noMatch_ = false;
    bool closed_ = false;
};

}  // namespace catalogue
