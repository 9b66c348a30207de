#include "catalogue/CatalogueBuilder.h"

#include "catalogue/OutputFolder.h"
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

struct ConnectionCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Connection = std::unique_ptr<sqlite3, ConnectionCloser>;

struct StatementFinalizer {
    void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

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

// True for BEGIN, COMMIT and END statements: the build runs as one transaction of its own, so
// those of a data file (an SQL dump has them) are left out.
bool IsTransactionControl(const char* p, const char* end) {
    for (const char* word : {"BEGIN", "COMMIT", "END"}) {
        const qsizetype n = static_cast<qsizetype>(std::strlen(word));
        if (end - p >= n && qstrnicmp(p, word, static_cast<size_t>(n)) == 0 &&
            (end - p == n || !(std::isalnum(static_cast<unsigned char>(p[n])) || p[n] == '_')))
            return true;
    }
    return false;
}

// Runs every statement of one SQL text; a failure names the file and the line.
void RunScript(sqlite3* db, const QByteArray& script, const QString& fileName,
               bool skipTransactionControl = true) {
    const char* const begin = script.constData();
    const char* const end = begin + script.size();
    const char* p = begin;
    for (;;) {
        p = SkipBlanksAndComments(p, end);
        if (p >= end)
            return;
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
                       .arg(QString::fromUtf8(sqlite3_errmsg(db))));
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

}  // namespace

void BuildDataFolder(const QString& outDir, const QStringList& sqlFiles, bool force) {
    OutputFolder folder(outDir, force);
    const Account account = SettingsAccount();
    if (account.userName.isEmpty())
        Refuse(
            QStringLiteral("no workgroup account is set (zelt.ini beside the program, or "
                           "ZELT_WORKGROUP_USER and ZELT_WORKGROUP_PASSWORD)"));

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
        sqlite3* raw = nullptr;
        const int rc = sqlite3_open_v2(QFile::encodeName(folder.CatalogueTemp()).constData(), &raw,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        Connection db(raw);
        if (rc != SQLITE_OK)
            Refuse(QStringLiteral("%1: cannot be created: %2")
                       .arg(folder.CataloguePath(), QString::fromUtf8(sqlite3_errstr(rc))));
        RunScript(db.get(), "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN;",
                  QStringLiteral("(setup)"), false);
        for (const auto& [name, text] : scripts)
            RunScript(db.get(), text, name);
        if (sqlite3_get_autocommit(db.get()) == 0)
            RunScript(db.get(), "COMMIT;", QStringLiteral("(commit)"), false);
    }
    WriteWorkgroupFile(folder.WorkgroupTemp(), account.userName, account.password);
    folder.Commit();
}

}  // namespace catalogue
