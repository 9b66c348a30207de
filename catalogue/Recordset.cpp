/*
 * Holds a query's rows as one flat run of fields, row after row, which several recordsets may
 * share, each seeing either all rows in order or a list of chosen row numbers, and walks a
 * current-row cursor over them. Column names are found with letter case ignored, through a 64-slot
 * table of name slots built by IndexNames; each FieldName's column is cached by its Id in
 * resolved_. Finds parse and cache the criteria text per thread, resolve every term's column, then
 * either answer "column = number" from a per-column number index or test the rows in order. Close
 * drops the rows, and every later checked call then raises 3420.
 */
#include "catalogue/Recordset.h"

#include "catalogue/EngineError.h"
#include "catalogue/FindCriteria.h"

#include <atomic>
#include <cmath>
#include <cstring>

namespace catalogue {

namespace {

[[noreturn]] void NoCurrentRecord() {
    throw EngineError(err::NoCurrentRecord, QStringLiteral("No current record."));
}

// Gives each FieldName the next Id from 0. fetch_add keeps names made on different threads from
// sharing an Id. Ids size every recordset's resolved_, so they must stay few.
std::atomic<size_t> fieldNames{0};

}  // namespace

// QLatin1StringView only views the characters, so `name` must live as long as the FieldName.
FieldName::FieldName(const char* name)
    : name_(name, static_cast<qsizetype>(std::strlen(name))), id_(fieldNames.fetch_add(1)) {}

Recordset::Recordset(QStringList columnNames, std::vector<std::vector<Variant>> rows)
    : columns_(std::move(columnNames)), rowCount_(static_cast<long>(rows.size())) {
    std::vector<Variant> fields;
    fields.reserve(rows.size() * static_cast<size_t>(columns_.size()));
    for (std::vector<Variant>& row : rows) {
        // Pads short rows with default Variants and cuts long ones to the column count, so that
        // field (row * width + column) holds.
        row.resize(static_cast<size_t>(columns_.size()));
        for (Variant& value : row)
            fields.push_back(std::move(value));
    }
    fields_ = std::make_shared<const std::vector<Variant>>(std::move(fields));
    if (columns_.isEmpty() && rowCount_ > 0) {
        // Rows without fields: counted through the chosen rows.
        chosen_.assign(static_cast<size_t>(rowCount_), 0);
    }
    IndexNames();
}

Recordset::Recordset(QStringList columnNames, std::vector<Variant> fields, long rowCount)
    : columns_(std::move(columnNames)),
      fields_(std::make_shared<const std::vector<Variant>>(std::move(fields))),
      rowCount_(rowCount) {
    IndexNames();
}

// Integer division drops an incomplete last row: 7 fields over 3 columns give 2 rows, and the
// seventh field is never read. With no columns there are no rows.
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
    // Without fields, the recordset keeps its own empty run and 0 rows.
    if (fields) {
        recordset->rowCount_ = width == 0 ? 0 : static_cast<long>(fields->size() / width);
        recordset->fields_ = std::move(fields);
    }
    return recordset;
}

// Each chosen number is a row of `fields`, and the row count is the number of chosen rows. A null
// `fields` becomes an empty run, so fields_ is never null.
Recordset::Recordset(QStringList columnNames, std::shared_ptr<const std::vector<Variant>> fields,
                     std::vector<uint32_t> rows)
    : columns_(std::move(columnNames)),
      fields_(std::move(fields)),
      chosen_(std::move(rows)),
      rowCount_(static_cast<long>(chosen_.size())) {
    if (!fields_)
        fields_ = std::make_shared<const std::vector<Variant>>();
    IndexNames();
}

void Recordset::CheckOpen() const {
    if (closed_)
        throw EngineError(err::ObjectInvalid, QStringLiteral("Object invalid or no longer set."));
}

// The cursor starts at 0, so an empty result is at EOF and at BOF at once.
bool Recordset::EOF_() const {
    CheckOpen();
    return pos_ >= RowCount();
}

bool Recordset::BOF() const {
    CheckOpen();
    // pos_ is -1 only after MovePrevious from the first row.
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
    // From the last row this reaches RowCount(), which is EOF; the next MoveNext raises 3021.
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

namespace {

// Whether a column's name is `name`, letter case ignored as QString::compare ignores it. Names
// are ASCII as a rule: compared unit by unit, folding A-Z; a name with any other unit goes to
// QString's own comparison.
template <typename Name>
bool SameName(const QString& column, Name name) {
    if (column.size() != name.size())
        return false;
    const QChar* c = column.constData();
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t a = c[i].unicode();
        const char16_t b = QChar(name[i]).unicode();
        if (a == b)
            continue;
        // The first differing pair that is not ASCII hands the whole pair of names to QString;
        // otherwise only A-Z are folded, e.g. 'S' and 's' both become 0x73.
        if (a >= 0x80 || b >= 0x80)
            return column.compare(name, Qt::CaseInsensitive) == 0;
        const auto lower = [](char16_t u) {
            return u >= u'A' && u <= u'Z' ? static_cast<char16_t>(u + 32) : u;
        };
        if (lower(a) != lower(b))
            return false;
    }
    return true;
}

// The slot of a name of `size` units with these first and last units, the same for every
// spelling of it; -1 when one of them is no ASCII character (whose case QString may fold to
// ASCII: such names are compared with every column).
template <typename Name>
int NameSlot(Name name) {
    // The empty name always takes slot 0.
    if (name.isEmpty())
        return 0;
    const char16_t first = QChar(name.front()).unicode();
    const char16_t last = QChar(name.back()).unicode();
    if (first >= 0x80 || last >= 0x80)
        return -1;
    const auto lower = [](char16_t u) { return u >= u'A' && u <= u'Z' ? u + 32 : u + 0; };
    // E.g. "Typ" and "TYP": 3 * 31 + 't' (116) * 7 + 'p' (112) = 1017, and 1017 % 64 = 57.
    return static_cast<int>(
        (static_cast<size_t>(name.size()) * 31 + lower(first) * 7 + lower(last)) % 64);
}

}  // namespace

void Recordset::IndexNames() {
    nameSlots_.fill(kNoColumn);
    for (int i = 0; i < columns_.size(); ++i) {
        const int slot = NameSlot(QStringView(columns_.at(i)));
        // Slots hold an int8_t, so column 128 and up cannot be stored. A name that has no slot
        // makes every slot "many", so every lookup then scans all columns.
        if (slot < 0 || i > 127) {
            nameSlots_.fill(kManyColumns);  // compared one by one, always
            return;
        }
        auto& held = nameSlots_[static_cast<size_t>(slot)];
        // A second column in an occupied slot turns that slot into "many".
        held = held == kNoColumn ? static_cast<int8_t>(i) : kManyColumns;
    }
}

template <typename Name>
int Recordset::FindColumn(Name name) const {
    // A column whose name is the one asked for has its slot: the slot's one column, if any, is
    // the only candidate; a slot of several is searched in order.
    const int slot = NameSlot(name);
    if (slot >= 0) {
        const int8_t held = nameSlots_[static_cast<size_t>(slot)];
        // Every column's name was slotted with case folded the same way, so an empty slot means no
        // column has this name.
        if (held == kNoColumn)
            return -1;
        if (held != kManyColumns)
            return SameName(columns_.at(held), name) ? held : -1;
    }
    // Reached for names without a slot and for crowded slots. With duplicate names the first
    // column wins.
    for (int i = 0; i < columns_.size(); ++i)
        if (SameName(columns_.at(i), name))
            return i;
    return -1;
}

int Recordset::ColumnIndex(QStringView name) const {
    return FindColumn(name);
}

int Recordset::ColumnIndex(QLatin1StringView name) const {
    return FindColumn(name);
}

bool Recordset::HasField(const QString& name) const {
    return ColumnIndex(QStringView(name)) >= 0;
}

const Variant& Recordset::Fields(const QString& name) const {
    return FieldAt(ColumnIndex(QStringView(name)));
}

const Variant& Recordset::Fields(QLatin1StringView name) const {
    return FieldAt(ColumnIndex(name));
}

int Recordset::ColumnIndex(const FieldName& name) const {
    const size_t id = name.Id();
    // Grows to id + 1, filling with kUnresolved (-2) so that -1 can be cached as "no such column".
    if (id >= resolved_.size())
        resolved_.resize(id + 1, kUnresolved);
    int& column = resolved_[id];
    // The result, -1 included, is kept: the name is looked up once in each recordset.
    if (column == kUnresolved)
        column = ColumnIndex(name.Name());
    return column;
}

const Variant& Recordset::FieldAt(int index) const {
    CheckOpen();
    // The current row is checked before the name, so an unknown name at EOF raises 3021, not 3265.
    if (pos_ < 0 || pos_ >= RowCount())
        NoCurrentRecord();
    if (index < 0)
        throw EngineError(err::ItemNotFound, QStringLiteral("Item not found in this collection."));
    return Cell(pos_, static_cast<size_t>(index));
}

void Recordset::FindFirst(const QString& criteria) {
    Find(criteria, 0);
}

void Recordset::FindNext(const QString& criteria) {
    CheckOpen();
    // At BOF the search starts at row 0.
    Find(criteria, pos_ < 0 ? 0 : pos_ + 1);
}

namespace {

// The criteria texts a thread has read: the wizard finds its records by the same few texts over
// and over. Bounded; emptied when full.
const FindCriteria& ParsedCriteria(const QString& text) {
    // thread_local: each thread has its own map, with no lock. The reference returned stays valid
    // until a later call on this thread clears the map, and Find uses it before then.
    thread_local std::unordered_map<QString, FindCriteria> parsed;
    const auto found = parsed.find(text);
    if (found != parsed.end())
        return found->second;
    // Parsed before storing, so a text that throws is never kept.
    FindCriteria criteria = ParseFindCriteria(text);  // throws for a text it cannot read
    if (parsed.size() >= 4096)
        parsed.clear();
    return parsed.emplace(text, std::move(criteria)).first->second;
}

}  // namespace

void Recordset::FindFirstNumber(const QString& column, double number) {
    CheckOpen();
    if (!FoundNumber(ColumnIndex(QStringView(column)), number))
        FindEqual(column, number);
}

void Recordset::FindFirstNumber(const FieldName& column, double number) {
    CheckOpen();
    if (!FoundNumber(ColumnIndex(column), number))
        FindEqual(QString(column.Name()), number);
}

bool Recordset::FoundNumber(int index, double number) {
    // Through the column's index when it has one, as Find goes for such a criteria.
    long found = -1;
    if (index < 0 || !FindNumber(index, number, 0, found))
        return false;
    // Without a match the current row stays where it was.
    noMatch_ = found < 0;
    if (found >= 0)
        pos_ = found;
    return true;
}

void Recordset::FindEqual(const QString& column, double number) {
    FindCriteria criteria;
    criteria.terms.push_back(Comparison{column, QStringLiteral("="), Variant::Double(number)});
    Find(criteria, 0);
}

void Recordset::Find(const QString& criteria, long from) {
    CheckOpen();
    Find(ParsedCriteria(criteria), from);
}

void Recordset::Find(const FindCriteria& parsed, long from) {
    std::vector<int> indexes;
    indexes.reserve(parsed.terms.size());
    // Every column is resolved before any row is tested, so an unknown name throws even on an
    // empty result.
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
    // Only a single "= number" term can use the index. FindNext from a current row starts after
    // row 0, so FindNumber declines and the rows are scanned.
    if (tests.size() == 1 && tests[0].EqualsNumber(wanted) &&
        FindNumber(indexes[0], wanted, std::max(from, 0L), found)) {
        noMatch_ = found < 0;
        if (found >= 0)
            pos_ = found;
        return;
    }
    for (long row = std::max(from, 0L); row < RowCount(); ++row) {
        bool all = true;
        // Stops at the first term that fails for the row.
        for (size_t t = 0; t < indexes.size() && all; ++t)
            all = tests[t](Cell(row, static_cast<size_t>(indexes[t])));
        if (all) {
            pos_ = row;
            noMatch_ = false;
            return;
        }
    }
    // pos_ is left as it was.
    noMatch_ = true;
}

bool Recordset::FindNumber(int column, double wanted, long from, long& row) {
    // The index answers finds from the first row; it is made at the second such find.
    if (from != 0 || std::isnan(wanted))
        return false;
    NumberIndex& index = numberIndexes_[column];
    // The first find from row 0 only counts and lets the scan answer; the second builds the index.
    if (!index.built && ++index.finds < 2)
        return false;
    if (!index.built) {
        std::vector<std::pair<double, long>> numbers;
        numbers.reserve(static_cast<size_t>(RowCount()));
        // E.g. 100 rows give 464: if every number is whole and in [0, 464), a vector of 464 first
        // rows replaces the hash map.
        const double denseLimit = 4.0 * static_cast<double>(RowCount()) + 64;
        index.dense = true;
        for (long r = 0; r < RowCount(); ++r) {
            double number = 0;
            // Cells with no number are left out of the index.
            if (!FieldNumber(Cell(r, static_cast<size_t>(column)), number))
                continue;
            // Only the first NaN row is kept, since it satisfies every wanted number.
            if (std::isnan(number)) {
                if (index.firstNaN < 0)
                    index.firstNaN = r;
                continue;
            }
            numbers.emplace_back(number, r);
            index.dense =
                index.dense && number >= 0 && number < denseLimit && number == std::trunc(number);
        }
        if (index.dense) {
            index.firstRowOf.assign(static_cast<size_t>(denseLimit), -1);
            for (const auto& [number, r] : numbers) {
                long& first = index.firstRowOf[static_cast<size_t>(number)];
                // Rows are visited upward, so the first row set is the lowest.
                if (first < 0)
                    first = r;  // the first row keeps its place
            }
        } else {
            index.firstRow.reserve(numbers.size());
            for (const auto& [number, r] : numbers)
                index.firstRow.emplace(number, r);  // the first row keeps its place
        }
        index.built = true;
    }
    if (index.dense) {
        // E.g. wanted 3.5: trunc gives 3, which is not 3.5, so no row.
        const bool held = wanted >= 0 && wanted < static_cast<double>(index.firstRowOf.size()) &&
                          wanted == std::trunc(wanted);
        row = held ? index.firstRowOf[static_cast<size_t>(wanted)] : -1;
    } else {
        const auto found = index.firstRow.find(wanted);
        row = found != index.firstRow.end() ? found->second : -1;
    }
    // An earlier NaN row wins: a number first at row 10 and a NaN at row 4 give row 4.
    if (index.firstNaN >= 0 && (row < 0 || index.firstNaN < row))
        row = index.firstNaN;
    // True even for -1: the index answered "no match".
    return true;
}

void Recordset::Close() {
    closed_ = true;
    // Drops only this recordset's share of the fields; other recordsets that share them keep them.
    fields_ = std::make_shared<const std::vector<Variant>>();
    numberIndexes_.clear();
    chosen_.clear();
    chosen_.shrink_to_fit();
    rowCount_ = 0;
}

}  // namespace catalogue
