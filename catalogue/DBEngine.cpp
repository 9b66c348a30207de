/*
 * Opens SQLite catalogue files read-only behind a Jet-style engine and turns their rows into
 * Variant values. Workspace::OpenDatabase checks the file's header and state, pins the file, opens
 * it immutable, checks the required tables, registers the Jet functions and confirms the path
 * still leads to the pinned file before it hands out a Database. Database::Prepare translates Jet
 * SQL and caches the prepared statement with a value kind for each result column, taken from the
 * column's declared type. OpenRecordset and ReadRows bind parameters through BoundStatement; the
 * first collects every field, optionally into a shared ResultCache, while the second streams rows
 * through a RowView. Fail turns SQLite result codes into EngineError numbers, and DBEngine is one
 * process-wide instance that keeps workspaces by name.
 */
#include "catalogue/DBEngine.h"

#include "catalogue/DatabaseFile.h"
#include "catalogue/JetDialect.h"
#include "catalogue/OldFormat.h"
#include "catalogue/PageCheck.h"
#include "catalogue/ResultCache.h"
#include "catalogue/SqliteHandles.h"
#include "catalogue/Workgroup.h"

#include <sqlite3.h>

#include <QFileInfo>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

namespace catalogue {

namespace {

using Connection = SqliteConnection;
using Statement = SqliteStatement;

// The value kind a column hands out, from its declared type; Storage follows the stored value.
enum class ColumnKind { Storage, Text, Int16, Int32, Double, Currency, Bool, Date };

// The first substring that matches decides the kind, so the order of the tests matters: "SMALLINT"
// is tested before "INT", which it contains, while "BIGINT" falls to Int32, "VARCHAR(50)" gives
// Text and "DATETIME" gives Date.
ColumnKind KindOfDeclaredType(const char* declared) {
    // An expression column has no declared type, so its values follow their storage class.
    if (declared == nullptr)
        return ColumnKind::Storage;
    const QByteArray type = QByteArray(declared).toUpper();
    if (type.contains("CHAR") || type.contains("TEXT") || type.contains("CLOB") ||
        type.contains("MEMO"))
        return ColumnKind::Text;
    if (type.contains("SMALLINT"))
        return ColumnKind::Int16;
    if (type.contains("CURRENCY") || type.contains("MONEY"))
        return ColumnKind::Currency;
    if (type.contains("BOOL") || type.contains("YESNO") || type == "BIT")
        return ColumnKind::Bool;
    if (type.contains("DATE") || type.contains("TIME"))
        return ColumnKind::Date;
    if (type.contains("INT"))
        return ColumnKind::Int32;
    if (type.contains("DOUBLE") || type.contains("REAL") || type.contains("FLOA") ||
        type.contains("SINGLE") || type.contains("NUMERIC") || type.contains("DECIMAL"))
        return ColumnKind::Double;
    return ColumnKind::Storage;
}

// sqlite3_column_text is called before sqlite3_column_bytes, so the byte count is that of the
// UTF-8 text just produced. A NULL column gives an empty string.
QString ColumnText(sqlite3_stmt* stmt, int i) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
    return QString::fromUtf8(text, sqlite3_column_bytes(stmt, i));
}

// Values outside the 32-bit range become a Double, so 3000000000 gives Double 3e9; doubles hold
// every integer exactly up to 2^53.
Variant WholeNumber(sqlite3_int64 value) {
    if (value >= std::numeric_limits<int32_t>::min() &&
        value <= std::numeric_limits<int32_t>::max())
        return Variant::Int32(static_cast<int32_t>(value));
    return Variant::Double(static_cast<double>(value));
}

// Exact ten-thousandths of a decimal text such as "-12.3456"; false when it is no such number.
bool ParseCurrencyText(const QString& text, int64_t& result) {
    const QString t = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t.at(i) == QLatin1Char('-') || t.at(i) == QLatin1Char('+'))) {
        negative = t.at(i) == QLatin1Char('-');
        ++i;
    }
    int64_t whole = 0;
    int digits = 0;
    for (; i < t.size() && t.at(i).isDigit(); ++i, ++digits) {
        // Stopping once whole passes the largest money whole part keeps whole * 10 + digit far
        // below the int64 limit; any value that large is refused further down anyway.
        if (whole > 922337203685477LL)
            return false;
        whole = whole * 10 + t.at(i).digitValue();
    }
    int64_t fraction = 0;
    int fractionDigits = 0;
    if (i < t.size() && t.at(i) == QLatin1Char('.')) {
        for (++i; i < t.size() && t.at(i).isDigit(); ++i) {
            // Only four decimals are kept and the fifth rounds them; later digits are ignored. For
            // example "1.23456" gives 12346 ten-thousandths, and "1.99995" gives fraction 10000,
            // which still sums correctly to 20000.
            if (fractionDigits < 4) {
                fraction = fraction * 10 + t.at(i).digitValue();
                ++fractionDigits;
            } else if (fractionDigits == 4) {
                if (t.at(i).digitValue() >= 5)
                    ++fraction;  // rounds the fifth decimal
                ++fractionDigits;
            }
        }
    }
    // Trailing characters are refused, and so is text with no digits at all such as "-" or ".".
    // "12." and ".5" are accepted.
    if (i != t.size() || (digits == 0 && fractionDigits == 0))
        return false;
    while (fractionDigits < 4) {
        fraction *= 10;
        ++fractionDigits;
    }
    // Money spans -922337203685477.5808 to 922337203685477.5807: build the magnitude unsigned
    // so that the most negative amount is read without overflow.
    constexpr uint64_t kMaxWhole = 922337203685477ULL;
    if (static_cast<uint64_t>(whole) > kMaxWhole)
        return false;
    const uint64_t magnitude =
        static_cast<uint64_t>(whole) * 10000U + static_cast<uint64_t>(fraction);
    // A negative amount may reach one step further than a positive one: a magnitude of
    // 9223372036854775808 becomes INT64_MIN through the unsigned negation below.
    const uint64_t limit = static_cast<uint64_t>(INT64_MAX) + (negative ? 1U : 0U);
    if (magnitude > limit)
        return false;
    result = negative ? static_cast<int64_t>(0U - magnitude) : static_cast<int64_t>(magnitude);
    return true;
}

// SQLite keeps a NaN as NULL, so a number column holds it as the text NaN.
bool IsNotANumber(sqlite3_stmt* stmt, int i) {
    // Exactly three bytes are compared, case-sensitive, so "nan" or " NaN" stay text.
    return sqlite3_column_type(stmt, i) == SQLITE_TEXT && sqlite3_column_bytes(stmt, i) == 3 &&
           std::memcmp(sqlite3_column_text(stmt, i), "NaN", 3) == 0;
}

// NULL gives Null whatever the kind. Each kind converts values whose storage class fits it; any
// other value comes back as Text, so a stray value in a typed column still reaches the caller.
Variant ReadColumn(sqlite3_stmt* stmt, int i, ColumnKind kind) {
    const int storage = sqlite3_column_type(stmt, i);
    if (storage == SQLITE_NULL)
        return Variant::Null();
    switch (kind) {
        case ColumnKind::Text:
            return Variant::Text(ColumnText(stmt, i));
        case ColumnKind::Int16:
        case ColumnKind::Int32:
            if (storage == SQLITE_INTEGER) {
                const sqlite3_int64 value = sqlite3_column_int64(stmt, i);
                // A SMALLINT value outside the 16-bit range, such as 40000, is widened to Int32
                // instead.
                if (kind == ColumnKind::Int16 && value >= -32768 && value <= 32767)
                    return Variant::Int16(static_cast<int16_t>(value));
                return WholeNumber(value);
            }
            if (storage == SQLITE_FLOAT)
                return Variant::Double(sqlite3_column_double(stmt, i));
            return Variant::Text(ColumnText(stmt, i));
        case ColumnKind::Double:
            if (storage == SQLITE_INTEGER || storage == SQLITE_FLOAT)
                return Variant::Double(sqlite3_column_double(stmt, i));
            if (IsNotANumber(stmt, i))
                return Variant::Double(std::numeric_limits<double>::quiet_NaN());
            return Variant::Text(ColumnText(stmt, i));
        case ColumnKind::Currency:
            if (storage == SQLITE_INTEGER) {
                const sqlite3_int64 value = sqlite3_column_int64(stmt, i);
                // Whole amounts are scaled into ten-thousandths, so 12 gives Currency 120000. The
                // exclusive bounds keep the product inside int64; larger values become a Double.
                if (value > -922337203685477LL && value < 922337203685477LL)
                    return Variant::Currency(value * 10000);
                return Variant::Double(static_cast<double>(value));
            }
            if (storage == SQLITE_FLOAT) {
                const double value = sqlite3_column_double(stmt, i);
                // Below 9.2e14, value * 10000 stays under 9.2e18, short of INT64_MAX, so llround
                // cannot overflow. For example 1.23456 gives llround(12345.6) = 12346.
                if (std::isfinite(value) && std::fabs(value) < 9.2e14)
                    return Variant::Currency(std::llround(value * 10000.0));
                return Variant::Double(value);
            }
            {
                // Text is parsed exactly, with no binary rounding. Text that is not a decimal
                // number stays text.
                const QString text = ColumnText(stmt, i);
                int64_t amount = 0;
                if (ParseCurrencyText(text, amount))
                    return Variant::Currency(amount);
                return Variant::Text(text);
            }
        case ColumnKind::Bool:
            if (storage == SQLITE_INTEGER)
                return Variant::Bool(sqlite3_column_int64(stmt, i) != 0);
            if (storage == SQLITE_FLOAT)
                return Variant::Bool(sqlite3_column_double(stmt, i) != 0.0);
            return Variant::Text(ColumnText(stmt, i));
        case ColumnKind::Date:
            // NaN is tested first because it is stored as text and would otherwise become a Date.
            if (IsNotANumber(stmt, i))
                return Variant::Double(std::numeric_limits<double>::quiet_NaN());
            if (storage == SQLITE_TEXT)
                return Variant::Date(ColumnText(stmt, i));
            if (storage == SQLITE_INTEGER)
                return WholeNumber(sqlite3_column_int64(stmt, i));
            if (storage == SQLITE_FLOAT)
                return Variant::Double(sqlite3_column_double(stmt, i));
            return Variant::Text(ColumnText(stmt, i));
        case ColumnKind::Storage:
            break;
    }
    // Storage kind follows the stored value. The default case covers TEXT and BLOB, both read as
    // UTF-8 text.
    switch (storage) {
        case SQLITE_INTEGER:
            return WholeNumber(sqlite3_column_int64(stmt, i));
        case SQLITE_FLOAT:
            return Variant::Double(sqlite3_column_double(stmt, i));
        default:
            return Variant::Text(ColumnText(stmt, i));
    }
}

// An engine error from an SQLite result code.
[[noreturn]] void Fail(int code, sqlite3* db, const QString& path) {
    // A page whose checksum is wrong fails the read that met it: the file is damaged there.
    const std::optional<std::uint32_t> damagedPage = TakeDamagedPage();
    // The damaged-page note is taken on every failure, so an old one cannot label a later error.
    // It changes the message only for I/O and corruption codes. The mask drops extended codes, so
    // SQLITE_IOERR_READ (266) gives 266 & 0xff = 10, which is SQLITE_IOERR.
    if (damagedPage && ((code & 0xff) == SQLITE_IOERR || (code & 0xff) == SQLITE_CORRUPT)) {
        throw EngineError(err::UnrecognisedFormat,
                          QStringLiteral("Unrecognized database format '%1': the catalogue is "
                                         "damaged: page %2 does not match its checksum. Install "
                                         "a good copy of the catalogue again.")
                              .arg(path)
                              .arg(*damagedPage));
    }
    // db is null when opening failed, so the generic text for the code is used instead.
    const QString message =
        QString::fromUtf8(db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(code));
    switch (code & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            throw EngineError(err::FileLocked,
                              QStringLiteral("Could not use '%1'; file already in use.").arg(path));
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            throw EngineError(err::UnrecognisedFormat,
                              QStringLiteral("Unrecognized database format '%1'.").arg(path));
        default:
            // Every other code is reported as a syntax error carrying SQLite's own message.
            throw EngineError(err::SyntaxError, message);
    }
}

// One run of a prepared statement: the values bound to its `?` in order (3061 when their number
// differs, before anything is bound), and the statement reset with its values cleared when the
// run ends, however it ends, so that it is ready for the next.
class BoundStatement final {
public:
    // A wrong count in either direction throws TooFewParameters before anything is bound. SQLite
    // numbers parameters from 1, so list item i goes to index i + 1. SQLITE_TRANSIENT makes SQLite
    // copy each value before the local QByteArray goes away.
    BoundStatement(sqlite3_stmt* stmt, const QStringList& parameters) : stmt_(stmt) {
        const int expected = sqlite3_bind_parameter_count(stmt);
        if (parameters.size() != expected) {
            throw EngineError(err::TooFewParameters,
                              QStringLiteral("Too few parameters. Expected %1.").arg(expected));
        }
        for (int i = 0; i < expected; ++i) {
            const QByteArray value = parameters.at(i).toUtf8();
            sqlite3_bind_text(stmt, i + 1, value.constData(), static_cast<int>(value.size()),
                              SQLITE_TRANSIENT);
        }
    }
    // Resetting lets the cached statement run again, and clearing the bindings keeps this run's
    // values out of the next one.
    ~BoundStatement() {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
    BoundStatement(const BoundStatement&) = delete;
    BoundStatement& operator=(const BoundStatement&) = delete;

    sqlite3_stmt* get() const { return stmt_; }

private:
    sqlite3_stmt* stmt_;
};

// The tables and columns every catalogue has; a file without them is no catalogue.
struct RequiredTable {
    const char* name;
    std::initializer_list<const char*> columns;
};
// Columns are matched case-insensitively, and extra columns are allowed.
const RequiredTable kRequiredTables[] = {
    {"ObPartsCat", {"ItemBase", "ProdType", "Cat", "Sort"}},
    {"ObParts", {"Item", "ItemBase", "Description", "P_Sell", "Sq", "BoxStock", "ProdGrp"}},
    {"CatIn", {"Item", "FunGrp", "Title"}},
    {"CatFun", {"Item", "FunGrp", "Title"}},
    {"CatOut", {"Item", "FunGrp", "Title"}},
    {"CatProdSearchTilles", {"FunGrp", "Title", "Typ"}},
    {"ObPartsExtention",
     {"Item", "SWRec", "Menu", "Switch", "SwitchDigits", "SWValue", "SWCode", "Grp", "Ns", "Nv",
      "Nw"}},
    {"obPartsOptions",
     {"SWCode", "Typ", "SWHeading", "SWDesc", "AddPrice", "Hed1", "Hed2", "Hed3", "Cal1", "Cal2",
      "Cal3", "Helper"}},
};

void CheckCatalogueTables(sqlite3* db, const QString& path) {
    for (const RequiredTable& table : kRequiredTables) {
        const QByteArray sql = QByteArray("PRAGMA table_info(") + table.name + ")";
        sqlite3_stmt* raw = nullptr;
        const int rc = sqlite3_prepare_v2(db, sql.constData(), -1, &raw, nullptr);
        Statement stmt(raw);
        if (rc != SQLITE_OK)
            Fail(rc, db, path);
        QStringList present;
        int step;
        while ((step = sqlite3_step(stmt.get())) == SQLITE_ROW)
            present << ColumnText(stmt.get(), 1);
        if (step != SQLITE_DONE)
            Fail(step, db, path);
        if (present.isEmpty()) {
            throw EngineError(err::UnrecognisedFormat,
                              QStringLiteral("Unrecognized database format '%1': the table %2 is "
                                             "missing.")
                                  .arg(path, QLatin1String(table.name)));
        }
        // A view or a virtual table would run code of the file's author on every query (a
        // recursive view never ends): only a plain table holds catalogue rows.
        QString kind;
        if (const int kindRc = SchemaObjectKind(db, table.name, kind); kindRc != SQLITE_OK)
            Fail(kindRc, db, path);
        if (kind != QLatin1String("table")) {
            throw EngineError(err::UnrecognisedFormat,
                              QStringLiteral("Unrecognized database format '%1': %2 is a %3, not "
                                             "a table.")
                                  .arg(path, QLatin1String(table.name),
                                       kind.isEmpty() ? QStringLiteral("temporary object") : kind));
        }
        for (const char* column : table.columns) {
            if (!present.contains(QLatin1String(column), Qt::CaseInsensitive)) {
                throw EngineError(err::UnrecognisedFormat,
                                  QStringLiteral("Unrecognized database format '%1': the table %2 "
                                                 "has no column %3.")
                                      .arg(path, QLatin1String(table.name), QLatin1String(column)));
            }
        }
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Database

struct Database::PreparedQuery {
    // names and kinds follow the statement's result columns in order, and kinds decide how each
    // value is read.
    Statement stmt;
    QStringList names;
    std::vector<ColumnKind> kinds;
};

// The Database owns the connection; file_ keeps the pinned file alive for as long as the Database
// lives.
Database::Database(sqlite3* db, QString path, std::shared_ptr<const PinnedFile> file)
    : db_(db), path_(std::move(path)), file_(std::move(file)) {}

Database::~Database() {
    prepared_.clear();  // statements go before their connection
    sqlite3_close_v2(db_);
}

// The failure is counted and remembered before it is rethrown. Prepare and OpenRecordset report
// through here; ReadRows calls Fail directly, so its failures are not counted.
void Database::Failed(int code) {
    try {
        Fail(code, db_, path_);
    } catch (const EngineError& error) {
        ++failureCount_;
        lastFailure_ = error;
        throw;
    }
}

// The cache key is the untranslated Jet text, so a hit skips translation and preparing.
Database::PreparedQuery& Database::Prepare(const QString& sql) {
    const auto found = prepared_.find(sql);
    if (found != prepared_.end())
        return *found->second;

    const QByteArray text = TranslateJetSql(sql).toUtf8();
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v3(db_, text.constData(), static_cast<int>(text.size()),
                                      SQLITE_PREPARE_PERSISTENT, &raw, &tail);
    Statement stmt(raw);
    // stmt already owns raw, so the statement is finalized when an error is thrown.
    if (rc != SQLITE_OK)
        Failed(rc);
    // No statement results when the text holds only blanks or comments.
    if (!stmt)
        throw EngineError(err::SyntaxError, QStringLiteral("The query is empty."));
    // After the first statement only spaces and semicolons may follow, so "SELECT 1; SELECT 2" is
    // refused.
    for (const char* p = tail; p != nullptr && *p != '\0'; ++p) {
        if (!QChar::isSpace(static_cast<unsigned char>(*p)) && *p != ';') {
            throw EngineError(err::SyntaxError,
                              QStringLiteral("Characters found after end of SQL statement."));
        }
    }
    // Any statement that could write is refused here, before it is ever stepped.
    if (!sqlite3_stmt_readonly(stmt.get())) {
        throw EngineError(err::SyntaxError,
                          QStringLiteral("The catalogue is opened for reading only."));
    }
    auto query = std::make_unique<PreparedQuery>();
    const int columns = sqlite3_column_count(stmt.get());
    query->kinds.reserve(static_cast<size_t>(columns));
    for (int i = 0; i < columns; ++i) {
        query->names << QString::fromUtf8(sqlite3_column_name(stmt.get(), i));
        query->kinds.push_back(KindOfDeclaredType(sqlite3_column_decltype(stmt.get(), i)));
    }
    query->stmt = std::move(stmt);
    // At 64 entries the whole cache is dropped, not just the oldest entry, so the new query
    // becomes the only one held.
    if (prepared_.size() >= 64)
        prepared_.clear();  // texts with values joined in vary endlessly
    return *prepared_.emplace(sql, std::move(query)).first->second;
}

std::unique_ptr<Recordset> Database::OpenRecordset(const QString& sql, int type,
                                                   const QStringList& parameters) {
    // Only the dynaset and snapshot types are accepted.
    if (type != dbOpenDynaset && type != dbOpenSnapshot)
        throw EngineError(err::InvalidArgument, QStringLiteral("Invalid argument."));
    QString cacheKey;
    if (results_) {
        cacheKey = ResultCache::Key(sql, parameters);
        // A cache hit returns the shared fields without touching SQLite or binding the parameters.
        if (auto kept = results_->Find(cacheKey))
            return Recordset::OfSharedFields(std::move(kept->columns), std::move(kept->fields));
    }
    PreparedQuery& query = Prepare(sql);
    // bound lives until the function returns, so the statement is reset after its rows are read,
    // and also when a step fails and throws.
    const BoundStatement bound(query.stmt.get(), parameters);
    sqlite3_stmt* stmt = bound.get();

    const int columns = static_cast<int>(query.kinds.size());
    // Fields are stored row after row, so row r, column c sits at r * columns + c.
    std::vector<Variant> fields;
    // A text equal to the one above it in its column shares that text: sorted results repeat
    // titles and part numbers row after row, and each copy would cost a conversion and memory.
    std::vector<std::string> lastText(static_cast<size_t>(columns));
    // SIZE_MAX marks a column that has had no text yet.
    std::vector<size_t> lastField(static_cast<size_t>(columns), SIZE_MAX);
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        for (int i = 0; i < columns; ++i) {
            const auto c = static_cast<size_t>(i);
            if (query.kinds[c] == ColumnKind::Text && sqlite3_column_type(stmt, i) == SQLITE_TEXT) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
                const auto size = static_cast<size_t>(sqlite3_column_bytes(stmt, i));
                // Only the value directly above in the same column is compared. Rows "A","A","B"
                // convert A once, but "A","B","A" convert it twice.
                if (lastField[c] != SIZE_MAX && lastText[c].size() == size &&
                    std::memcmp(lastText[c].data(), text, size) == 0) {
                    Variant same = fields[lastField[c]];
                    fields.push_back(std::move(same));
                } else {
                    lastText[c].assign(text, size);
                    fields.push_back(
                        Variant::Text(QString::fromUtf8(text, static_cast<qsizetype>(size))));
                }
                // Updated in both branches, so the next row compares with this row's text.
                lastField[c] = fields.size() - 1;
                continue;
            }
            // Non-text kinds, and text columns holding another storage class, go through
            // ReadColumn.
            fields.push_back(ReadColumn(stmt, i, query.kinds[c]));
        }
    }
    if (rc != SQLITE_DONE)
        Failed(rc);
    if (!results_)
        return Recordset::OfFields(query.names, std::move(fields));
    // The same shared vector goes to the cache and to the recordset, stored under the key computed
    // before preparing.
    auto shared = std::make_shared<const std::vector<Variant>>(std::move(fields));
    results_->Keep(cacheKey, {query.names, shared});
    return Recordset::OfSharedFields(query.names, std::move(shared));
}

// Streams rows without collecting them and without the result cache. columns is called once,
// before the first step. The RowView reads the statement's current row, so it is valid only inside
// the row callback.
void Database::ReadRows(const QString& sql, const QStringList& parameters,
                        const std::function<void(const QStringList& columns)>& columns,
                        const std::function<void(const RowView& row)>& row) {
    PreparedQuery& query = Prepare(sql);
    const BoundStatement bound(query.stmt.get(), parameters);
    sqlite3_stmt* stmt = bound.get();
    columns(query.names);
    const RowView view(stmt, query);
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
        row(view);
    if (rc != SQLITE_DONE)
        Fail(rc, db_, path_);
}

// ---------------------------------------------------------------------------------------------
// RowView

int RowView::ColumnCount() const {
    // The count comes from the prepared query, not from the statement.
    return static_cast<int>(query_.kinds.size());
}

Variant RowView::Value(int column) const {
    // at() throws std::out_of_range for a column index outside the result.
    return ReadColumn(stmt_, column, query_.kinds.at(static_cast<size_t>(column)));
}

// Succeeds only for a Text column holding TEXT. data points into SQLite's buffer, which is valid
// until the next step or reset.
bool RowView::Utf8(int column, const char*& data, int& size) const {
    if (query_.kinds.at(static_cast<size_t>(column)) != ColumnKind::Text ||
        sqlite3_column_type(stmt_, column) != SQLITE_TEXT)
        return false;
    data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    size = sqlite3_column_bytes(stmt_, column);
    return true;
}

bool RowView::IsNull(int column) const {
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

bool RowView::Int32(int column, int32_t& value) const {
    const ColumnKind kind = query_.kinds.at(static_cast<size_t>(column));
    // Only Int32 columns holding an INTEGER qualify; Int16 and Storage columns return false even
    // when they hold a small integer.
    if (kind != ColumnKind::Int32 || sqlite3_column_type(stmt_, column) != SQLITE_INTEGER)
        return false;
    const sqlite3_int64 whole = sqlite3_column_int64(stmt_, column);
    if (whole < std::numeric_limits<int32_t>::min() || whole > std::numeric_limits<int32_t>::max())
        return false;
    value = static_cast<int32_t>(whole);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Workspace and engine

EngineError CatalogueReplacedError(const QString& path) {
    return EngineError(err::CatalogueReplaced,
                       QStringLiteral("The catalogue '%1' was replaced while it was being read; "
                                      "run again.")
                           .arg(path));
}

// Paths are compared in absolute form. Entries whose file has already been released are skipped.
std::shared_ptr<const PinnedFile> Workspace::HeldFile(const QString& path) const {
    const QString key = QFileInfo(path).absoluteFilePath();
    const std::lock_guard<std::mutex> lock(filesMutex_);
    for (const auto& held : files_) {
        if (auto file = held.lock(); file && file->Path() == key)
            return file;
    }
    return nullptr;
}

std::shared_ptr<Database> Workspace::OpenDatabase(const QString& path) {
    const QString key = QFileInfo(path).absoluteFilePath();
    // The first open of a path decides which file the workspace reads: the lock keeps two
    // threads opening it at once from holding two different files.
    std::unique_lock<std::mutex> firstOpen(filesMutex_);
    // Entries whose databases are all gone are dropped, so their path counts as a first open
    // again.
    std::erase_if(files_,
                  [](const std::weak_ptr<const PinnedFile>& file) { return file.expired(); });
    std::shared_ptr<const PinnedFile> held;
    for (const auto& file : files_) {
        if (auto open = file.lock(); open && open->Path() == key)
            held = std::move(open);
    }
    // A later open releases the lock before any file I/O, and succeeds only while the path still
    // names the same file as the first open.
    if (held) {
        firstOpen.unlock();
        const std::optional<FileIdentity> now = IdentityOfPath(key);
        if (!now || *now != held->Identity())
            throw CatalogueReplacedError(path);
    }
    QByteArray header;
    // 100 bytes is the size of the SQLite file header checked below.
    const DatabaseFileProblem problem = InspectDatabaseFile(path, 100, header);
    switch (problem.kind) {
        case DatabaseFileProblem::None:
            break;
        case DatabaseFileProblem::Missing:
            throw EngineError(err::FileNotFound,
                              QStringLiteral("Could not find file '%1'.").arg(path));
        case DatabaseFileProblem::NotRegularFile:
            throw EngineError(
                err::CannotOpen,
                QStringLiteral("Could not open '%1': it is not a regular file.").arg(path));
        case DatabaseFileProblem::Unreadable:
            throw EngineError(
                err::CannotOpen,
                QStringLiteral("Could not open '%1': you need permission to read it.").arg(path));
        case DatabaseFileProblem::PendingChanges:
            throw EngineError(
                err::FileLocked,
                QStringLiteral("Could not use '%1'; the catalogue is being changed or was not "
                               "closed cleanly (%2 beside it holds changes not yet written into "
                               "it). Close the program that changes it, or open the file once "
                               "with sqlite3 to finish or undo the change, and try again.")
                    .arg(path, problem.reason));
    }
    if (IsOldFormatFile(path))
        throw EngineError(err::UnrecognisedFormat, OldFormatMessage(path));
    // The 16-byte literal includes its closing NUL, which the SQLite header carries.
    if (header.size() < 100 || !header.startsWith(QByteArrayLiteral("SQLite format 3\0"))) {
        throw EngineError(err::UnrecognisedFormat,
                          QStringLiteral("Unrecognized database format '%1'.").arg(path));
    }

    // For a first open, the lock is held across every attempt, so concurrent first opens of one
    // path take turns.
    for (int attempt = 1;; ++attempt) {
        std::shared_ptr<const PinnedFile> file = held;
        if (!file) {
            // A new pin is made only for a first open; a later open reuses the held file.
            auto pinned = std::make_shared<PinnedFile>(key);
            if (!pinned->IsOpen()) {
                throw EngineError(err::CannotOpen,
                                  QStringLiteral("Could not open '%1'.").arg(path));
            }
            file = std::move(pinned);
        }
        // Read-only and immutable: SQLite takes no locks and writes nothing, not even a journal.
        sqlite3* raw = nullptr;
        const int rc = OpenImmutable(path, &raw);
        Connection connection(raw);
        if (rc != SQLITE_OK)
            Fail(rc == SQLITE_CANTOPEN ? SQLITE_NOTADB : rc, nullptr, path);
        // Pages are read into the engine's own small cache, not through a memory map: a map
        // keeps every page a session has touched resident (about 100 MB of a 100,000-part
        // catalogue) for no gain the benchmarks could measure.
        CheckCatalogueTables(connection.get(), path);
        RegisterJetFunctions(connection.get());
        // SQLite opened the name, not the held descriptor: the name must still lead to the held
        // file, unchanged, after SQLite opened it and read its schema; then both read one file.
        const std::optional<FileIdentity> now = IdentityOfPath(key);
        // Only the first open adds the file to files_; later opens already found it there.
        if (now && *now == file->Identity() && !file->ChangedInPlace()) {
            if (!held)
                files_.push_back(file);
            auto database =
                std::shared_ptr<Database>(new Database(connection.release(), path, file));
            // The link back is weak, so a Database does not keep its workspace alive.
            database->workspace_ = weak_from_this();
            return database;
        }
        // A first open that met a new issue going into place opens that one (twice at most);
        // a later open never reads another file than the first one did.
        if (held || attempt == 3)
            throw CatalogueReplacedError(path);
    }
}

DBEngine& DBEngine::Instance() {
    // A function-local static is created once, and C++11 makes its initialization thread-safe.
    static DBEngine engine;
    return engine;
}

std::shared_ptr<Workspace> DBEngine::CreateWorkspace(const QString& name, const QString& userName,
                                                     const QString& password) {
    // The account is checked before the workspace list changes, so a failed log-on leaves the
    // existing workspaces in place.
    VerifyWorkgroupAccount(SystemDB, userName, password);
    auto workspace = std::shared_ptr<Workspace>(new Workspace(name, userName));
    // A new log-on under a name in use replaces the old one, so the name finds the newest.
    std::erase_if(Workspaces, [&](const std::shared_ptr<Workspace>& w) {
        return w->Name().compare(name, Qt::CaseInsensitive) == 0;
    });
    Workspaces.push_back(workspace);
    return workspace;
}

std::shared_ptr<Workspace> DBEngine::WorkspaceNamed(const QString& name) const {
    // Names match case-insensitively and the first match is returned; with no match, ItemNotFound
    // is thrown.
    for (const auto& workspace : Workspaces)
        if (workspace->Name().compare(name, Qt::CaseInsensitive) == 0)
            return workspace;
    throw EngineError(err::ItemNotFound, QStringLiteral("Item not found in this collection."));
}

}  // namespace catalogue
