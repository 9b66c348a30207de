/*
 * Converts an old Jet (.mdb) catalogue into a new SQLite catalogue file plus a workgroup file in
 * an output folder. ImportCatalogue checks the source and the folder, then ReadInChild forks a
 * child that runs RunChild, which opens the JetFile and calls WriteCatalogueFile. The parent waits
 * against a deadline and turns the child's exit status and piped message into an ImportError.
 * WriteCatalogueFile uses PlanTables to match each old table against the tables parsed from
 * schema.sql, and CatalogueWriter then writes the schema and every row in one transaction. Only
 * after the child succeeds is the workgroup file written and the folder committed; status 1 means
 * a refusal, 3 an unreadable file.
 */
#include "catalogue/jet/JetImport.h"

#include "catalogue/CatalogueBuilder.h"
#include "catalogue/OldFormat.h"
#include "catalogue/OutputFolder.h"
#include "catalogue/PageCheck.h"
#include "catalogue/SqliteHandles.h"
#include "catalogue/Workgroup.h"
#include "catalogue/jet/JetReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace catalogue::jet {

namespace {

// Money beyond this many ten-thousandths cannot pass through a CURRENCY column of the catalogue
// schema (SQLite keeps it as a double there) and still read back to the same amount.
constexpr int64_t kLargestExactMoney = 1000000000000000LL;
// How a NaN is kept in a number column of the new format.
constexpr const char* kNotANumber = "NaN";

// One column definition from schema.sql: name is the first word, type is the rest of the
// definition, so "price CURRENCY NOT NULL" gives type "CURRENCY NOT NULL".
struct SchemaColumn {
    QString name;
    QString type;
};
struct SchemaTable {
    QString name;
    std::vector<SchemaColumn> columns;
};

// The catalogue tables and their columns, from the text of schema.sql.
std::vector<SchemaTable> CatalogueTables() {
    std::vector<SchemaTable> tables;
    // The body capture cannot cross a ';', so each match is one statement, ending at the last ')'
    // before its semicolon.
    static const QRegularExpression createTable(
        QStringLiteral(R"(CREATE\s+TABLE\s+(\w+)\s*\(([^;]*)\)\s*;)"),
        QRegularExpression::CaseInsensitiveOption);
    auto matches = createTable.globalMatch(SchemaSql());
    while (matches.hasNext()) {
        const auto match = matches.next();
        SchemaTable table{match.captured(1), {}};
        for (const QString& part : match.captured(2).split(QLatin1Char(','))) {
            const QString definition = part.trimmed();
            const qsizetype space = definition.indexOf(QRegularExpression(QStringLiteral("\\s")));
            // After trimming, a part with no whitespace (indexOf gives -1), or an empty part, has
            // no type and is skipped.
            if (space <= 0)
                continue;
            table.columns.push_back({definition.left(space), definition.mid(space).trimmed()});
        }
        tables.push_back(std::move(table));
    }
    return tables;
}

// Passes the byte count explicitly, so the whole std::string is converted rather than stopping at
// a terminating zero.
QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Makes an SQL identifier of any name by doubling inner quotes: a"b becomes "a""b".
QString Quoted(const QString& identifier) {
    QString quoted = identifier;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// Jet and schema names are matched without regard to case everywhere in the planning.
bool SameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Status 1 marks a refusal with a reason; RunChild passes it through its exit status and
// ReadInChild keeps it.
[[noreturn]] void Refuse(const QString& message) {
    throw ImportError(1, message);
}
// Status 3 marks a file that could not be read or a reader that failed.
[[noreturn]] void Unreadable(const QString& message) {
    throw ImportError(3, message);
}

using Connection = SqliteConnection;
using Statement = SqliteStatement;

// Owns the connection to the new catalogue file; every SQLite failure in it becomes a Refuse with
// SQLite's message.
class CatalogueWriter final {
public:
    explicit CatalogueWriter(const QString& target) {
        sqlite3* raw = nullptr;
        const int rc = sqlite3_open_v2(QFile::encodeName(target).constData(), &raw,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, PageCheckVfs());
        // The handle is taken into db_ before the result is checked, so it is closed even when the
        // open or the page check fails and Refuse throws.
        db_.reset(raw);
        // The page check is requested only on an open connection; otherwise the open's own error
        // code is reported.
        const int checked = rc == SQLITE_OK ? RequestPageCheck(raw) : rc;
        if (checked != SQLITE_OK)
            Refuse(QStringLiteral("%1: cannot be created: %2")
                       .arg(target, QString::fromUtf8(sqlite3_errstr(checked))));
        // Without a journal or syncing, a failure midway can leave the file damaged; it is written
        // under the output folder's temporary name, and Commit runs only after the child succeeds.
        Exec(QStringLiteral("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;"));
    }

    void Exec(const QString& sql) {
        // sqlite3_exec allocates the error text; it is copied and freed before Refuse throws, so
        // nothing leaks.
        char* message = nullptr;
        if (sqlite3_exec(db_.get(), sql.toUtf8().constData(), nullptr, nullptr, &message) !=
            SQLITE_OK) {
            const QString text = QString::fromUtf8(message);
            sqlite3_free(message);
            Refuse(QStringLiteral("the new catalogue cannot be written: %1").arg(text));
        }
    }

    Statement Prepare(const QString& sql) {
        sqlite3_stmt* raw = nullptr;
        if (sqlite3_prepare_v2(db_.get(), sql.toUtf8().constData(), -1, &raw, nullptr) != SQLITE_OK)
            Refuse(QStringLiteral("the new catalogue cannot be written: %1")
                       .arg(QString::fromUtf8(sqlite3_errmsg(db_.get()))));
        return Statement(raw);
    }

    // Binds values[i] to parameter i + 1, so the values must come in the order of the INSERT's
    // column list, which is plan.targetColumns.
    void Insert(sqlite3_stmt* insert, const std::vector<JetValue>& values) {
        for (size_t i = 0; i < values.size(); ++i) {
            const JetValue& value = values[i];
            const int index = static_cast<int>(i) + 1;
            switch (value.storage) {
                case JetValue::Storage::Null:
                    sqlite3_bind_null(insert, index);
                    break;
                case JetValue::Storage::Integer:
                    sqlite3_bind_int64(insert, index, value.integer);
                    break;
                case JetValue::Storage::Real:
                    // SQLite would keep a NaN as NULL; the text NaN keeps it, and the column's
                    // declared type tells the engine that it is a number.
                    if (std::isnan(value.real))
                        sqlite3_bind_text(insert, index, kNotANumber, -1, SQLITE_STATIC);
                    else
                        sqlite3_bind_double(insert, index, value.real);
                    break;
                // SQLITE_TRANSIENT makes SQLite copy the bytes, so the row vector may change after
                // the step.
                case JetValue::Storage::Text:
                    sqlite3_bind_text64(insert, index, value.bytes.data(), value.bytes.size(),
                                        SQLITE_TRANSIENT, SQLITE_UTF8);
                    break;
                case JetValue::Storage::Blob:
                    sqlite3_bind_blob64(insert, index, value.bytes.data(), value.bytes.size(),
                                        SQLITE_TRANSIENT);
                    break;
            }
        }
        // The statement is reset and its bindings cleared before rc is checked, so the same
        // prepared INSERT serves the next row.
        const int rc = sqlite3_step(insert);
        sqlite3_reset(insert);
        sqlite3_clear_bindings(insert);
        if (rc != SQLITE_DONE)
            Refuse(QStringLiteral("the new catalogue cannot be written: %1")
                       .arg(QString::fromUtf8(sqlite3_errmsg(db_.get()))));
    }

private:
    Connection db_;
};

// Where the values of one old table go.
struct TablePlan {
    // Points into the vector passed to PlanTables, so that vector must outlive the plan.
    const JetTable* source = nullptr;
    QString target;
    QStringList targetColumns;
    // Parallel to targetColumns and to each row's values; it is true for every column taken from
    // the schema.
    std::vector<bool> exactMoneyOnly;  // a CURRENCY column of the schema: SQLite keeps doubles
    QString create;                    // CREATE TABLE or ALTER TABLE statements, if any
};

// Unless anyTables is set, every schema table must exist in the old file with all its columns.
// Then every old table gets a plan, including tables the schema lacks. When names repeat, the last
// match wins because the loops do not stop early.
std::vector<TablePlan> PlanTables(const std::vector<JetTable>& tables, bool anyTables) {
    const std::vector<SchemaTable> schema = CatalogueTables();
    std::vector<TablePlan> plans;
    for (const SchemaTable& wanted : schema) {
        const JetTable* found = nullptr;
        for (const JetTable& table : tables) {
            if (SameName(FromUtf8(table.name), wanted.name))
                found = &table;
        }
        // With --any the schema checks are skipped entirely, and the first loop does nothing more.
        if (anyTables)
            continue;
        if (found == nullptr)
            Refuse(QStringLiteral("it has no table %1, so it is not a ZELT catalogue (give --any "
                                  "to copy the tables of another file)")
                       .arg(wanted.name));
        for (const SchemaColumn& column : wanted.columns) {
            bool present = false;
            for (const JetColumn& have : found->columns)
                present = present || SameName(FromUtf8(have.name), column.name);
            if (!present)
                Refuse(QStringLiteral("its table %1 has no column %2, so it is not a ZELT "
                                      "catalogue (give --any to copy the tables of another file)")
                           .arg(wanted.name, column.name));
        }
    }
    for (const JetTable& table : tables) {
        TablePlan plan;
        plan.source = &table;
        const QString name = FromUtf8(table.name);
        // SQLite reserves names starting with sqlite_ for itself, so such a table could not be
        // created under its own name.
        if (name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive))
            Refuse(QStringLiteral("its table %1 cannot be kept: names beginning with sqlite_ are "
                                  "reserved in the new format; rename it in the old file first")
                       .arg(name));
        const SchemaTable* catalogueTable = nullptr;
        for (const SchemaTable& wanted : schema) {
            if (SameName(wanted.name, name))
                catalogueTable = &wanted;
        }
        // A known table takes the schema's spelling of its name, because SchemaSql has already
        // created it that way.
        plan.target = catalogueTable != nullptr ? catalogueTable->name : name;
        for (const JetColumn& column : table.columns) {
            // Every column is checked before any definition is built, so a table with one
            // unconvertible column is refused whole.
            if (!column.Convertible())
                Refuse(QStringLiteral("its table %1 has a column %2 of a kind the import cannot "
                                      "carry over exactly (code %3); in Access, change it to a "
                                      "Text or Number column first")
                           .arg(name, FromUtf8(column.name))
                           .arg(column.type));
        }
        QStringList definitions;
        for (const JetColumn& column : table.columns) {
            const QString columnName = FromUtf8(column.name);
            const SchemaColumn* schemaColumn = nullptr;
            if (catalogueTable != nullptr) {
                for (const SchemaColumn& wanted : catalogueTable->columns) {
                    if (SameName(wanted.name, columnName))
                        schemaColumn = &wanted;
                }
            }
            // A schema column already exists from SchemaSql, so it needs no definition, only the
            // schema's spelling of its name.
            if (schemaColumn != nullptr) {
                plan.targetColumns << schemaColumn->name;
                plan.exactMoneyOnly.push_back(true);
                continue;
            }
            plan.targetColumns << columnName;
            plan.exactMoneyOnly.push_back(false);
            const QString definition =
                Quoted(columnName) + QLatin1Char(' ') + FromUtf8(column.DeclaredType());
            // Several ALTER TABLE statements are joined, each ending in ';', and sqlite3_exec runs
            // them in one call.
            if (catalogueTable != nullptr) {
                // A column the catalogue does not use is kept beside the ones it does.
                plan.create += QStringLiteral("ALTER TABLE %1 ADD COLUMN %2;")
                                   .arg(Quoted(plan.target), definition);
            } else {
                definitions << definition;
            }
        }
        // An old table the schema lacks gets a CREATE TABLE with every one of its columns, in
        // source order, matching the row values.
        if (catalogueTable == nullptr)
            plan.create = QStringLiteral("CREATE TABLE %1 (%2);")
                              .arg(Quoted(plan.target), definitions.join(QLatin1String(", ")));
        plans.push_back(std::move(plan));
    }
    return plans;
}

// The child's end of the import: reads the old file and writes the new catalogue file, then
// reports through its exit status and a message on the pipe.
[[noreturn]] void RunChild(const ImportOptions& options, const QString& target, int messageFd,
                           int timeLimit) {
    // Writes the whole message, looping over partial writes; it gives up silently when the pipe
    // fails, since the exit status still reports the outcome.
    auto send = [messageFd](const QString& message) {
        const QByteArray bytes = message.toUtf8();
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = write(messageFd, bytes.constData() + done,
                                    static_cast<size_t>(bytes.size() - done));
            if (n <= 0)
                break;
            done += n;
        }
    };
    // The library writes its own complaints to standard error; ours say it better.
    const int terminal = options.progress && isatty(STDERR_FILENO) ? dup(STDERR_FILENO) : -1;
    const int devNull = open("/dev/null", O_WRONLY);
    if (devNull >= 0)
        dup2(devNull, STDERR_FILENO);
    // SIGALRM's default action ends the child, and ReadInChild reports that signal as a timeout.
    alarm(static_cast<unsigned>(timeLimit) + 1);  // a second guard beside the parent's watchdog
    int status = 0;
    try {
        if (options.readerStarted)
            options.readerStarted();
        JetFile file(QFile::encodeName(options.source).toStdString());
        if (file.IsWorkgroupFile())
            Refuse(WorkgroupNotConvertedMessage(options.source));
        auto lastShown = std::chrono::steady_clock::now();
        bool shown = false;
        ImportProgress progress;
        if (terminal >= 0) {
            // Draws at most once every 200 ms. The line starts with \r to overwrite itself and
            // ends with \033[K to clear what a longer earlier line left.
            progress = [&](const std::string& table, unsigned long done, unsigned long total) {
                const auto now = std::chrono::steady_clock::now();
                if (now - lastShown < std::chrono::milliseconds(200))
                    return;
                lastShown = now;
                shown = true;
                const std::string line = "\rImporting " + table + ": " + std::to_string(done) +
                                         " of " + std::to_string(total) + " rows\033[K";
                [[maybe_unused]] const ssize_t n = write(terminal, line.data(), line.size());
            };
        }
        WriteCatalogueFile(file, target, options.anyTables, progress);
        // The progress line is cleared only if one was drawn.
        if (shown) {
            [[maybe_unused]] const ssize_t n = write(terminal, "\r\033[K", 4);
        }
    } catch (const ImportError& e) {
        send(QString::fromUtf8(e.what()));
        status = e.ExitStatus();
    } catch (const JetError& e) {
        send(QStringLiteral("the file is damaged or unreadable (%1)")
                 .arg(QString::fromUtf8(e.what())));
        status = 3;
    } catch (const std::exception& e) {
        send(QStringLiteral("the file is damaged or unreadable (%1)")
                 .arg(QString::fromUtf8(e.what())));
        status = 3;
    }
    // _exit skips destructors, atexit handlers and stdio flushing, so the child runs none of the
    // parent's cleanup on its way out.
    _exit(status);
}

QString SignalText(int signal) {
    const char* name = strsignal(signal);
    // Falls back to the signal number when strsignal gives no name.
    return name != nullptr ? QString::fromLocal8Bit(name) : QString::number(signal);
}

// Reads the old file into `target` in a child process, waiting at most timeLimit seconds.
void ReadInChild(const ImportOptions& options, OutputFolder& folder, int timeLimit) {
    int fds[2];
    // O_CLOEXEC keeps the pipe from passing to any program a process might execute.
    if (pipe2(fds, O_CLOEXEC) != 0)
        Unreadable(QStringLiteral("cannot start the reader"));
    // Flushing before fork leaves nothing buffered in the child's copies of the stdio buffers.
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        Unreadable(QStringLiteral("cannot start the reader"));
    }
    if (pid == 0) {
        OutputFolder::ForgetInChild();
        close(fds[0]);
        RunChild(options, folder.CatalogueTemp(), fds[1], timeLimit);
    }
    // Tells the folder which process to stop if a signal arrives during the read; the Forget guard
    // clears it on every way out of this function.
    folder.StopOnSignal(pid);
    // The reader is waited for on every way out, so its number is never reused while named.
    struct Forget {
        OutputFolder& folder;
        ~Forget() { folder.StopOnSignal(0); }
    } forget{folder};
    // The parent must close its write end, or read would never see end of file when the child
    // closes its own.
    close(fds[1]);
    QByteArray message;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeLimit);
    bool timedOut = false;
    // Waits for the child's message against one deadline: each poll lasts at most a second, so the
    // deadline is checked again at least once a second.
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) {
            timedOut = true;
            break;
        }
        pollfd poller{fds[0], POLLIN, 0};
        const int ready = poll(&poller, 1, static_cast<int>(std::min<long long>(left, 1000)));
        // EINTR is retried; any other poll error stops reading and moves on to waiting for the
        // child.
        if (ready < 0 && errno != EINTR)
            break;
        // A poll that times out (0) or is interrupted goes back to check the deadline.
        if (ready <= 0)
            continue;
        char buffer[4096];
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;  // the child has finished (or closed its end)
        // Reading goes on past 64 KiB so the child never blocks on a full pipe; only the kept text
        // is capped, at under 64 KiB plus one buffer.
        if (message.size() < 65536)
            message.append(buffer, n);
    }
    close(fds[0]);
    int status = 0;
    if (timedOut) {
        // The child is killed and then reaped with a blocking wait, so it is not left as a zombie.
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        Unreadable(QStringLiteral("the file is damaged or unreadable: reading it did not finish "
                                  "within %1 seconds")
                       .arg(timeLimit));
    }
    // The pipe closes when the child exits; give it the rest of the time limit to do so.
    for (;;) {
        // WNOHANG is polled every 10 ms, so the deadline can still end a child that closed its
        // pipe but has not exited.
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            break;
        if (done < 0 && errno != EINTR)
            Unreadable(QStringLiteral("the reader was lost"));
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            Unreadable(QStringLiteral("the file is damaged or unreadable: reading it did not "
                                      "finish within %1 seconds")
                           .arg(timeLimit));
        }
        usleep(10000);
    }
    if (WIFSIGNALED(status)) {
        // SIGALRM comes from the child's own alarm, so it is reported as a timeout like the
        // parent's.
        if (WTERMSIG(status) == SIGALRM)
            Unreadable(QStringLiteral("the file is damaged or unreadable: reading it did not "
                                      "finish within %1 seconds")
                           .arg(timeLimit));
        Unreadable(QStringLiteral("the file is damaged or unreadable: the reader stopped (%1)")
                       .arg(SignalText(WTERMSIG(status))));
    }
    // A status that is neither a normal exit nor a signal is treated as 3.
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 3;
    // For example, exit 1 with the text "no table X" stays a refusal with that text, while exit 1
    // with no text, or exit 2 with text, becomes status 3.
    if (code != 0) {
        const QString text = QString::fromUtf8(message).trimmed();
        // A refusal always comes with its reason; a bare status is a reader that died.
        throw ImportError(
            code == 1 && !text.isEmpty() ? 1 : 3,
            text.isEmpty() ? QStringLiteral("the file is damaged or unreadable") : text);
    }
}

}  // namespace

// Plans are made before the file is opened, so a refusal in planning creates nothing. The schema
// comes first, then every table's extra statements and rows, all in one BEGIN...COMMIT.
void WriteCatalogueFile(JetFile& file, const QString& target, bool anyTables,
                        const ImportProgress& progress) {
    const std::vector<TablePlan> plans = PlanTables(file.Tables(), anyTables);
    CatalogueWriter writer(target);
    writer.Exec(SchemaSql());
    writer.Exec(QStringLiteral("BEGIN;"));
    for (const TablePlan& plan : plans) {
        // Runs after the schema, so ALTER TABLE finds the schema table to extend.
        if (!plan.create.isEmpty())
            writer.Exec(plan.create);
        QStringList columns;
        QStringList marks;
        for (const QString& column : plan.targetColumns) {
            columns << Quoted(column);
            marks << QStringLiteral("?");
        }
        Statement insert =
            writer.Prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3);")
                               .arg(Quoted(plan.target), columns.join(QLatin1String(", ")),
                                    marks.join(QLatin1String(", "))));
        const JetTable& table = *plan.source;
        unsigned long rows = 0;
        file.ReadRows(table, [&](const std::vector<JetValue>& values) {
            for (size_t i = 0; i < values.size(); ++i) {
                const JetValue& value = values[i];
                // Money is held in ten-thousandths; in a schema column an amount beyond plus or
                // minus 10^15 is refused, so 10^15 passes and 10^15 + 1 stops the import. Extra
                // columns keep their own declared type and are not checked.
                if (value.money && plan.exactMoneyOnly[i] &&
                    (value.integer > kLargestExactMoney || value.integer < -kLargestExactMoney))
                    Refuse(QStringLiteral("table %1, column %2: the amount %3 is too large to be "
                                          "kept exactly")
                               .arg(plan.target, plan.targetColumns[static_cast<qsizetype>(i)],
                                    FromUtf8(value.bytes)));
            }
            writer.Insert(insert.get(), values);
            ++rows;
            // The total given to progress is the row count the old file records for the table.
            if (progress)
                progress(table.name, rows, table.rowCount);
        });
    }
    writer.Exec(QStringLiteral("COMMIT;"));
}

// Checks from cheapest to costliest: existence, readability, a workgroup suffix, the header bytes
// and then the Jet format. Only then are the folder and account prepared, the read run in a child,
// and the workgroup file written before the folder is committed.
void ImportCatalogue(const ImportOptions& options) {
    const QFileInfo source(options.source);
    if (!source.exists())
        Refuse(QStringLiteral("%1: no such file").arg(options.source));
    if (!source.isFile() || !source.isReadable())
        Refuse(QStringLiteral("%1: cannot be read").arg(options.source));
    if (source.suffix().compare(QLatin1String("mdw"), Qt::CaseInsensitive) == 0)
        Refuse(WorkgroupNotConvertedMessage(options.source));
    {
        QFile file(options.source);
        if (!file.open(QIODevice::ReadOnly))
            Refuse(
                QStringLiteral("%1: cannot be read: %2").arg(options.source, file.errorString()));
        // Nineteen bytes cover both signatures: the 16-byte SQLite header with its terminating
        // zero, and the 15-character ACE text starting at offset 4.
        const QByteArray header = file.read(19);
        if (header.startsWith(QByteArray("SQLite format 3", 16)))
            Refuse(QStringLiteral("%1 is in the new format already; copy it into a data folder as "
                                  "%2 instead")
                       .arg(options.source, QLatin1String(kCatalogueFileName)));
        // Newer files can hold kinds of values (attachments, multiple values, calculated
        // columns) that would not come through whole; Access itself converts them knowingly.
        if (header.mid(4) == "Standard ACE DB")
            Refuse(QStringLiteral("%1 is an Access 2007 or later file (.accdb); the import reads "
                                  "the older .mdb format (Jet 3 and Jet 4), so that every value "
                                  "comes through exactly. In Access, save it as an Access "
                                  "2002-2003 database (.mdb) and import that")
                       .arg(options.source));
    }
    // A file that passed the earlier checks but is not Jet is reported as unreadable (status 3)
    // rather than refused.
    if (!IsOldFormatFile(options.source))
        Unreadable(QStringLiteral("%1 is not an Access (Jet) database file").arg(options.source));

    // The old file's folder is never written to: the new files go to a folder of their own.
    const QFileInfo outInfo(options.outDir);
    // Applies only when the output folder already exists; canonical paths resolve symbolic links
    // and relative paths before comparing.
    if (outInfo.isDir() && outInfo.canonicalFilePath() == source.canonicalPath())
        Refuse(QStringLiteral("%1 is the old file's own folder; give a new folder, so that the old "
                              "file stays as it is")
                   .arg(options.outDir));
    // Held in an optional so that a construction failure can become a Refuse while the folder
    // stays usable in the later catch.
    std::optional<OutputFolder> folder;
    try {
        folder.emplace(options.outDir, options.force);
    } catch (const std::runtime_error& e) {
        Refuse(QString::fromUtf8(e.what()));
    }
    // The account is fetched before the long read, so a missing account fails before any work is
    // done.
    Account account;
    try {
        account = RequiredAccount();
    } catch (const std::runtime_error& e) {
        Refuse(QString::fromUtf8(e.what()));
    }

    int timeLimit = options.timeLimitSeconds;
    if (timeLimit <= 0)
        timeLimit = 30 + static_cast<int>(std::min<qint64>(source.size() >> 20, 1 << 20) * 2);
    try {
        ReadInChild(options, *folder, timeLimit);
        try {
            // The workgroup file goes to its temporary name, and Commit comes only after both new
            // files exist.
            WriteWorkgroupFile(folder->WorkgroupTemp(), account.userName, account.password);
            folder->Commit();
        } catch (const Interrupted&) {
            throw;
        } catch (const std::exception& e) {
            Refuse(QString::fromUtf8(e.what()));
        }
    } catch (...) {
        // What failed after a signal removed the files (the reader killed, the workgroup file
        // gone) failed because of it.
        folder->ThrowIfInterrupted();
        throw;
    }
}

}  // namespace catalogue::jet
