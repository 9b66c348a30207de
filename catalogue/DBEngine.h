#pragma once

#include "catalogue/EngineError.h"
#include "catalogue/Recordset.h"
#include "catalogue/Variant.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace catalogue {

class RowView;
class ResultCache;
class PinnedFile;
class Workspace;

// The error of a catalogue replaced or written over while it was read: what was read may mix two
// issues, so the work is given up and done again.
EngineError CatalogueReplacedError(const QString& path);

// The open catalogue file (read-only).
class Database final {
public:
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Runs a query written in the old engine's dialect (translated for SQLite). Values typed by
    // the user or taken from the catalogue are never joined into the text: the text carries `?`
    // where a value goes and the values are bound in order. A parameter inside a Like pattern is
    // written `Like '*' & ? & '*'`, and it is found literally, letter case ignored.
    std::unique_ptr<Recordset> OpenRecordset(const QString& sql, int type = dbOpenDynaset,
                                             const QStringList& parameters = {});
    // Runs a query as OpenRecordset does and hands each row to `row` as it is stepped, keeping
    // none; the column names come first. An exception from `row` stops the query and passes on.
    void ReadRows(const QString& sql, const QStringList& parameters,
                  const std::function<void(const QStringList& columns)>& columns,
                  const std::function<void(const RowView& row)>& row);
    const QString& Name() const { return path_; }
    // The file this connection reads, held open: asks whether it was written over or replaced.
    const std::shared_ptr<const PinnedFile>& File() const { return file_; }
    // The log-on that opened it: another connection on the same file is opened through it.
    std::shared_ptr<Workspace> OwnerWorkspace() const { return workspace_.lock(); }
    // From now on OpenRecordset keeps its results in `cache` and answers from it the queries it
    // holds (with the same values), also those another connection ran.
    void ShareResults(std::shared_ptr<ResultCache> cache) { results_ = std::move(cache); }

    // Queries the engine could not run (a damaged file, an unknown collation): how many so far,
    // and the last one's error. Callers that turn a failed query into an empty list or a message
    // box go on as the window does; a command compares the count before and after its work, so
    // that damage still ends it with an error.
    int FailureCount() const { return failureCount_; }
    const std::optional<EngineError>& LastFailure() const { return lastFailure_; }

private:
    friend class Workspace;
    friend class RowView;
    struct PreparedQuery;  // a prepared statement with its column names and value kinds
    Database(sqlite3* db, QString path, std::shared_ptr<const PinnedFile> file);
    PreparedQuery& Prepare(const QString& sql);
    [[noreturn]] void Failed(int code);
    sqlite3* db_;
    QString path_;
    std::shared_ptr<const PinnedFile> file_;
    std::weak_ptr<Workspace> workspace_;
    std::unordered_map<QString, std::unique_ptr<PreparedQuery>> prepared_;
    int failureCount_ = 0;
    std::optional<EngineError> lastFailure_;
    std::shared_ptr<ResultCache> results_;
};

// The current row of a query as Database::ReadRows steps through it, for readers that keep
// values in a form of their own. Valid only during the call that hands it out.
class RowView final {
public:
    int ColumnCount() const;
    // The value as OpenRecordset would hold it.
    Variant Value(int column) const;
    // A value of a text column stored as text, as UTF-8 (valid until the next row); false for
    // any other value.
    bool Utf8(int column, const char*& data, int& size) const;
    // Whether the value is Null.
    bool IsNull(int column) const;
    // The value when Value() would give it as a 32-bit whole number; false otherwise.
    bool Int32(int column, int32_t& value) const;

private:
    friend class Database;
    RowView(sqlite3_stmt* stmt, const Database::PreparedQuery& query)
        : stmt_(stmt), query_(query) {}
    sqlite3_stmt* stmt_;
    const Database::PreparedQuery& query_;
};

// A logged-on session of the engine.
class Workspace final : public std::enable_shared_from_this<Workspace> {
public:
    const QString& Name() const { return name_; }
    const QString& UserName() const { return userName_; }
    // Opens the catalogue read-only; 3024 missing, 3343 not a catalogue, 3045 locked.
    //
    // The connections a workspace has open on one path at the same time read the same file:
    // the first open holds the file it found for as long as a connection on it is open, and a
    // later one that finds another file under the name (a new issue renamed into place) or the
    // held file written over fails with 3197 instead of answering from a second issue. A new
    // issue is read through a new workspace, or once the old connections are closed. Safe to
    // call from several threads at once.
    std::shared_ptr<Database> OpenDatabase(const QString& path);
    // The file the workspace holds for the path, while a connection on it is open.
    std::shared_ptr<const PinnedFile> HeldFile(const QString& path) const;

private:
    friend class DBEngine;
    Workspace(QString name, QString userName)
        : name_(std::move(name)), userName_(std::move(userName)) {}
    QString name_;
    QString userName_;
    mutable std::mutex filesMutex_;
    std::vector<std::weak_ptr<const PinnedFile>> files_;
};

// The single engine object.
class DBEngine final {
public:
    static DBEngine& Instance();

    QString SystemDB;  // path of the workgroup file; set before the first workspace

    // Verifies the account against the workgroup file SystemDB: 3028 when the file is missing,
    // unreadable or holds no accounts, 3029 when name or password is refused.
    std::shared_ptr<Workspace> CreateWorkspace(const QString& name, const QString& userName,
                                               const QString& password);
    std::vector<std::shared_ptr<Workspace>> Workspaces;
    // Looks a workspace up by name (letter case ignored); 3265 when there is none.
    std::shared_ptr<Workspace> WorkspaceNamed(const QString& name) const;

private:
    DBEngine() = default;
};

}  // namespace catalogue
