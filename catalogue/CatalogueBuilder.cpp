#include "catalogue/CatalogueBuilder.h"

#include "catalogue/OutputFolder.h"
#include "catalogue/SqliteHandles.h"
#include "catalogue/Workgroup.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace catalogue {

namespace {

using Connection = SqliteConnection;
using Statement = SqliteStatement;

[[noreturn]] void Refuse(const QString& message) {
    throw std::runtime_error(message.toStdString());
}

// Skips blanks and comments so that a statement's line is that of its first word.
const char* SkipBlanksAndComments(const char* p, const char* end) {
    for (;;) {
        while (p < end && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n' || *p == '\f'))
            ++p;
        if (end - p >= 2 && p[0] == '-' && p[1] == '-') {
            while (p < end && *p != '\n')
                ++p;
            continue;
        }
        if (end - p >= 2 && p[0] == '/' && p[1] == '*') {
            const char* close = p + 2;
            while (end - close >= 2 && !(close[0] == '*' && close[1] == '/'))
                ++close;
            p = end - close >= 2 ? close + 2 : end;
            continue;
        }
        return p;
    }
}

int LineAt(const char* begin, const char* p) {
    int line = 1;
    for (const char* q = begin; q < p; ++q)
        if (*q == '\n')
            ++line;
    return line;
}

// Pragmas a data file may use: those an SQL dump writes and those that only report. Any other
// may set where files go or how they are written, or lift the schema's protection.
bool PragmaAllowed(const char* name, const char* argument) {
    static const char* const kSettings[] = {
        "foreign_keys",      "defer_foreign_keys", "recursive_triggers", "ignore_check_constraints",
        "user_version",      "application_id",     "encoding",           "case_sensitive_like",
        "legacy_alter_table"};
    static const char* const kReports[] = {
        "table_info",      "table_xinfo",     "table_list",       "index_list",
        "index_info",      "index_xinfo",     "foreign_key_list", "foreign_key_check",
        "integrity_check", "quick_check",     "collation_list",   "function_list",
        "pragma_list",     "compile_options", "schema_version",   "page_count",
        "page_size",       "freelist_count",  "data_version"};
    if (name == nullptr)
        return false;
    for (const char* allowed : kSettings)
        if (qstricmp(name, allowed) == 0)
            return true;
    // schema_version given a value would damage the schema.
    for (const char* allowed : kReports)
        if (qstricmp(name, allowed) == 0)
            return argument == nullptr || qstricmp(name, "schema_version") != 0;
    return false;
}

// Refuses what would reach outside the catalogue being built: ATTACH and DETACH (an attached
// file is created wherever its name points), pragmas other than the allowed ones, and loading
// extensions. The reason is kept for the error message.
int DataFileAuthorizer(void* reason, int action, const char* first, const char* second, const char*,
                       const char*) {
    auto refuse = [reason](const QString& why) {
        *static_cast<QString*>(reason) = why;
        return SQLITE_DENY;
    };
    switch (action) {
        case SQLITE_ATTACH:
        case SQLITE_DETACH:
            return refuse(QStringLiteral("%1 is not allowed in a data file: it would reach files "
                                         "outside the catalogue")
                              .arg(action == SQLITE_ATTACH ? QStringLiteral("ATTACH")
                                                           : QStringLiteral("DETACH")));
        case SQLITE_PRAGMA:
            if (!PragmaAllowed(first, second)) {
                return refuse(QStringLiteral("PRAGMA %1 is not allowed in a data file")
                                  .arg(QString::fromUtf8(first)));
            }
            return SQLITE_OK;
        case SQLITE_FUNCTION:
            if (second != nullptr && qstricmp(second, "load_extension") == 0)
                return refuse(QStringLiteral("loading extensions is not allowed in a data file"));
            return SQLITE_OK;
        default:
            return SQLITE_OK;
    }
}

// True for a statement that begins with the given keyword.
bool BeginsWith(const char* p, const char* end, const char* word) {
    const qsizetype n = static_cast<qsizetype>(std::strlen(word));
    return end - p >= n && qstrnicmp(p, word, static_cast<size_t>(n)) == 0 &&
           (end - p == n || !(std::isalnum(static_cast<unsigned char>(p[n])) || p[n] == '_'));
}

// True for BEGIN, COMMIT and END statements: the build runs as one transaction of its own, so
// those of a data file (an SQL dump has them) are left out.
bool IsTransactionControl(const char* p, const char* end) {
    for (const char* word : {"BEGIN", "COMMIT", "END"}) {
        if (BeginsWith(p, end, word))
            return true;
    }
    return false;
}

// Runs every statement of one SQL text; a failure names the file and the line.
// refusal is where the authorizer put its reason for a statement it refused.
void RunScript(sqlite3* db, const QByteArray& script, const QString& fileName,
               bool skipTransactionControl = true, QString* refusal = nullptr) {
    const char* const begin = script.constData();
    const char* const end = begin + script.size();
    const char* p = begin;
    for (;;) {
        p = SkipBlanksAndComments(p, end);
        if (p >= end)
            return;
        // VACUUM INTO writes a copy wherever its name points, and no data file needs VACUUM.
        if (refusal != nullptr && BeginsWith(p, end, "VACUUM")) {
            Refuse(QStringLiteral("%1:%2: VACUUM is not allowed in a data file")
                       .arg(fileName)
                       .arg(LineAt(begin, p)));
        }
        sqlite3_stmt* raw = nullptr;
        const char* tail = nullptr;
        // The text ends in a NUL (QByteArray keeps one), so SQLite need not copy the rest.
        const int rc = sqlite3_prepare_v2(db, p, -1, &raw, &tail);
        Statement stmt(raw);
        if (rc != SQLITE_OK) {
            const int offset = sqlite3_error_offset(db);
            const char* at = offset >= 0 && offset < end - p ? p + offset : p;
            Refuse(QStringLiteral("%1:%2: %3")
                       .arg(fileName)
                       .arg(LineAt(begin, at))
                       .arg(refusal != nullptr && !refusal->isEmpty()
                                ? *refusal
                                : QString::fromUtf8(sqlite3_errmsg(db))));
        }
        if (stmt && !(skipTransactionControl && IsTransactionControl(p, end))) {
            int step;
            while ((step = sqlite3_step(stmt.get())) == SQLITE_ROW) {
            }
            if (step != SQLITE_DONE) {
                Refuse(QStringLiteral("%1:%2: %3")
                           .arg(fileName)
                           .arg(LineAt(begin, p))
                           .arg(QString::fromUtf8(sqlite3_errmsg(db))));
            }
        }
        if (tail == nullptr || tail == p) {
            if (p < end)
                Refuse(QStringLiteral("%1:%2: unreadable text (a NUL character)")
                           .arg(fileName)
                           .arg(LineAt(begin, p)));
            return;
        }
        p = tail;
    }
}

void BuildInto(OutputFolder& folder, const QStringList& sqlFiles) {
    const Account account = RequiredAccount();

    // Read every file first, so that a missing one fails before any work.
    std::vector<std::pair<QString, QByteArray>> scripts;
    scripts.emplace_back(QStringLiteral("schema.sql"), SchemaSql().toUtf8());
    for (const QString& name : sqlFiles) {
        QFile file(name);
        if (!file.open(QIODevice::ReadOnly))
            Refuse(QStringLiteral("%1: cannot be read: %2").arg(name, file.errorString()));
        scripts.emplace_back(name, file.readAll());
    }

    {
        const Connection db = folder.OpenCatalogueTemp();
        RunScript(db.get(), "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN;",
                  QStringLiteral("(setup)"), false);
        // The data files may only build this catalogue.
        QString refusal;
        sqlite3_db_config(db.get(), SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        sqlite3_db_config(db.get(), SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
        sqlite3_set_authorizer(db.get(), DataFileAuthorizer, &refusal);
        for (const auto& [name, text] : scripts)
            RunScript(db.get(), text, name, true, &refusal);
        if (sqlite3_get_autocommit(db.get()) == 0)
            RunScript(db.get(), "COMMIT;", QStringLiteral("(commit)"), false);
    }
    WriteWorkgroupFile(folder.WorkgroupTemp(), account.userName, account.password);
    folder.Commit();
}

}  // namespace

void BuildDataFolder(const QString& outDir, const QStringList& sqlFiles, bool force) {
    OutputFolder folder(outDir, force);
    try {
        BuildInto(folder, sqlFiles);
    } catch (...) {
        folder.ThrowIfInterrupted();  // what failed, failed because the files were removed
        throw;
    }
}

}  // namespace catalogue
