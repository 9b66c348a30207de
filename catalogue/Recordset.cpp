#include "catalogue/Recordset.h"

#include "catalogue/EngineError.h"
#include "catalogue/FindCriteria.h"

#include <cmath>

namespace catalogue {

namespace {

[[noreturn]] void NoCurrentRecord() {
    throw EngineError(err::NoCurrentRecord, QStringLiteral("No current record."));
}

}  // namespace

Recordset::Recordset(QStringList columnNames, std::vector<std::vector<Variant>> rows)
    : columns_(std::move(columnNames)), rowCount_(static_cast<long>(rows.size())) {
    std::vector<Variant> fields;
    fields.reserve(rows.size() * static_cast<size_t>(columns_.size()));
    for (std::vector<Variant>& row : rows) {
        row.resize(static_cast<size_t>(columns_.size()));
        for (Variant& value : row)
            fields.push_back(std::move(value));
    }
    fields_ = std::make_shared<const std::vector<Variant>>(std::move(fields));
    if (columns_.isEmpty() && rowCount_ > 0) {
        // Rows without fields: counted through the chosen rows.
        chosen_.assign(static_cast<size_t>(rowCount_), 0);
    }
}

Recordset::Recordset(QStringList columnNames, std::vector<Variant> fields, long rowCount)
    : columns_(std::move(columnNames)),
      fields_(std::make_shared<const std::vector<Variant>>(std::move(fields))),
      rowCount_(rowCount) {}

std::unique_ptr<Recordset> Recordset::OfFields(QStringList columnNames,
                                               std::vector<Variant> fields) {
    const auto width = static_cast<size_t>(columnNames.size());
    const long rows = width == 0 ? 0 : static_cast<long>(fields.size() / width);
    return std::unique_ptr<Recordset>(
        new Recordset(std::move(columnNames), std::move(fields), rows));
}

std::unique_ptr<Recordset> Recordset::OfSharedFields(
    QStringList columnNames, std::shared_ptr<const std::vector<Variant>> fields) {
    const auto width = static_cast<size_t>(columnNames.size());
    auto recordset = std::unique_ptr<Recordset>(
        new Recordset(std::move(columnNames), std::vector<Variant>{}, 0));
    if (fields) {
        recordset->rowCount_ = width == 0 ? 0 : static_cast<long>(fields->size() / width);
        recordset->fields_ = std::move(fields);
    }
    return recordset;
}

Recordset::Recordset(QStringList columnNames, std::shared_ptr<const std::vector<Variant>> fields,
                     std::vector<uint32_t> rows)
    : columns_(std::move(columnNames)),
      fields_(std::move(fields)),
      chosen_(std::move(rows)),
      rowCount_(static_cast<long>(chosen_.size())) {
    if (!fields_)
        fields_ = std::make_shared<const std::vector<Variant>>();
}

void Recordset::CheckOpen() const {
    if (closed_)
        throw EngineError(err::ObjectInvalid, QStringLiteral("Object invalid or no longer set."));
}

bool Recordset::EOF_() const {
    CheckOpen();
    return pos_ >= RowCount();
}

bool Recordset::BOF() const {
    CheckOpen();
    return pos_ < 0 || rowCount_ == 0;
}

void Recordset::MoveFirst() {
    CheckOpen();
    if (rowCount_ == 0)
        NoCurrentRecord();
    pos_ = 0;
}

void Recordset::MoveLast() {
    CheckOpen();
    if (rowCount_ == 0)
        NoCurrentRecord();
    pos_ = RowCount() - 1;
}

void Recordset::MoveNext() {
    if (EOF_())
        NoCurrentRecord();
    ++pos_;
}

void Recordset::MovePrevious() {
    if (BOF())
        NoCurrentRecord();
    --pos_;
}

long Recordset::RecordCount() const {
    CheckOpen();
    return RowCount();
}

int Recordset::ColumnIndex(const QString& name) const {
    // Letter case is folded unit by unit, so only names of the same length can be equal.
    for (int i = 0; i < columns_.size(); ++i)
        if (columns_.at(i).size() == name.size() &&
            columns_.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool Recordset::HasField(const QString& name) const {
    return ColumnIndex(name) >= 0;
}

const Variant& Recordset::Fields(const QString& name) const {
    CheckOpen();
    if (pos_ < 0 || pos_ >= RowCount())
        NoCurrentRecord();
    const int index = ColumnIndex(name);
    if (index < 0)
        throw EngineError(err::ItemNotFound, QStringLiteral("Item not found in this collection."));
    return Cell(pos_, static_cast<size_t>(index));
}

void Recordset::FindFirst(const QString& criteria) {
    Find(criteria, 0);
}

void Recordset::FindNext(const QString& criteria) {
    CheckOpen();
    Find(criteria, pos_ < 0 ? 0 : pos_ + 1);
}

namespace {

// The criteria texts a thread has read: the wizard finds its records by the same few texts over
// and over. Bounded; emptied when full.
const FindCriteria& ParsedCriteria(const QString& text) {
    thread_local std::unordered_map<QString, FindCriteria> parsed;
    const auto found = parsed.find(text);
    if (found != parsed.end())
        return found->second;
    FindCriteria criteria = ParseFindCriteria(text);  // throws for a text it cannot read
    if (parsed.size() >= 4096)
        parsed.clear();
    return parsed.emplace(text, std::move(criteria)).first->second;
}

}  // namespace

void Recordset::Find(const QString& criteria, long from) {
    CheckOpen();
    const FindCriteria& parsed = ParsedCriteria(criteria);
    std::vector<int> indexes;
    indexes.reserve(parsed.terms.size());
    for (const Comparison& term : parsed.terms) {
        const int index = ColumnIndex(term.column);
        if (index < 0) {
            throw EngineError(err::UnknownName,
                              QStringLiteral("The engine does not recognize '%1' as a valid field "
                                             "name or expression.")
                                  .arg(term.column));
        }
        indexes.push_back(index);
    }
    std::vector<TermTest> tests(parsed.terms.begin(), parsed.terms.end());
    double wanted = 0;
    long found = -1;
    if (tests.size() == 1 && tests[0].EqualsNumber(wanted) &&
        FindNumber(indexes[0], wanted, std::max(from, 0L), found)) {
        noMatch_ = found < 0;
        if (found >= 0)
            pos_ = found;
        return;
    }
    for (long row = std::max(from, 0L); row < RowCount(); ++row) {
        bool all = true;
        for (size_t t = 0; t < indexes.size() && all; ++t)
            all = tests[t](Cell(row, static_cast<size_t>(indexes[t])));
        if (all) {
            pos_ = row;
            noMatch_ = false;
            return;
        }
    }
    noMatch_ = true;
}

bool Recordset::FindNumber(int column, double wanted, long from, long& row) {
    // The index answers finds from the first row; it is made at the second such find.
    if (from != 0 || std::isnan(wanted))
        return false;
    NumberIndex& index = numberIndexes_[column];
    if (!index.built && ++index.finds < 2)
        return false;
    if (!index.built) {
        for (long r = 0; r < RowCount(); ++r) {
            double number = 0;
            if (!FieldNumber(Cell(r, static_cast<size_t>(column)), number))
                continue;
            if (std::isnan(number)) {
                if (index.firstNaN < 0)
                    index.firstNaN = r;
            } else {
                index.firstRow.emplace(number, r);  // the first row keeps its place
            }
        }
        index.built = true;
    }
    const auto found = index.firstRow.find(wanted);
    row = found != index.firstRow.end() ? found->second : -1;
    if (index.firstNaN >= 0 && (row < 0 || index.firstNaN < row))
        row = index.firstNaN;
    return true;
}

void Recordset::Close() {
    closed_ = true;
    fields_ = std::make_shared<const std::vector<Variant>>();
    numberIndexes_.clear();
    chosen_.clear();
    chosen_.shrink_to_fit();
    rowCount_ = 0;
}

}  // namespace catalogue
