/*
 * Opens catalogue files read-only through SQLite and tells whether the file being read is still
 * the one first opened. A file's identity combines its device, inode, size and modification time
 * with the change counter read from its header. PinnedFile keeps a descriptor open from
 * construction and compares that identity now against then; Replaced also checks what the path
 * itself names. InspectDatabaseFile checks the path and reports a log or journal beside it that
 * holds changes not yet in the file.
 */
#include "catalogue/DatabaseFile.h"

#include "catalogue/PageCheck.h"
#include "catalogue/SqliteHandles.h"

#include <sqlite3.h>

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace catalogue {

namespace {

// The file beside path that holds changes not yet in it, or an empty text.
QString PendingChangesFile(const QString& path) {
    const QFileInfo log(path + QStringLiteral("-wal"));
    // A log that is not a regular file counts as pending; an empty one is ignored.
    if (log.exists() && (!log.isFile() || log.size() > 0))
        return log.filePath();
    const QFileInfo journal(path + QStringLiteral("-journal"));
    if (journal.exists()) {
        // A journal that is not a regular file counts as pending; an empty regular journal does
        // not.
        if (!journal.isFile())
            return journal.filePath();
        if (journal.size() > 0) {
            // SQLite rolls a journal back unless its header was blanked out when the transaction
            // ended; one that cannot be read cannot be judged and counts as hot.
            QFile file(journal.filePath());
            if (!file.open(QIODevice::ReadOnly))
                return journal.filePath();
            const QByteArray first = file.read(1);
            if (first.size() != 1 || first.at(0) != '\0')
                return journal.filePath();
        }
    }
    return QString();
}

FileIdentity IdentityOfStat(const struct stat& info) {
    FileIdentity identity;
    identity.device = static_cast<std::uint64_t>(info.st_dev);
    identity.inode = static_cast<std::uint64_t>(info.st_ino);
    identity.size = static_cast<std::int64_t>(info.st_size);
    // Nanoseconds since the epoch: 5 seconds and 20 nanoseconds give 5000000020.
    identity.modifiedNs =
        static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    return identity;
}

std::optional<FileIdentity> IdentityOfDescriptor(int fd) {
    struct stat info {};
    if (fstat(fd, &info) != 0)
        return std::nullopt;
    FileIdentity identity = IdentityOfStat(info);
    unsigned char counter[4] = {};
    // Four big-endian bytes at offset 24: 00 00 01 02 give 258. On a short read the counter keeps
    // its default.
    if (pread(fd, counter, sizeof counter, 24) == static_cast<ssize_t>(sizeof counter)) {
        identity.changeCounter = (std::uint32_t{counter[0]} << 24) |
                                 (std::uint32_t{counter[1]} << 16) |
                                 (std::uint32_t{counter[2]} << 8) | std::uint32_t{counter[3]};
    }
    return identity;
}

int OpenForReading(const QString& path) {
    // Non-blocking, so that a pipe put in the file's place cannot hold the caller.
    return ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
}

}  // namespace

std::optional<FileIdentity> IdentityOfPath(const QString& path) {
    const int fd = OpenForReading(path);
    if (fd < 0)
        return std::nullopt;
    std::optional<FileIdentity> identity = IdentityOfDescriptor(fd);
    ::close(fd);
    return identity;
}

// If the open or the fstat fails, fd_ stays -1, so Now gives nothing and ChangedInPlace always
// reports a change.
PinnedFile::PinnedFile(const QString& path) : path_(path), fd_(OpenForReading(path)) {
    if (fd_ < 0)
        return;
    if (const auto identity = IdentityOfDescriptor(fd_)) {
        identity_ = *identity;
    } else {
        ::close(fd_);
        fd_ = -1;
    }
}

PinnedFile::~PinnedFile() {
    if (fd_ >= 0)
        ::close(fd_);
}

std::optional<FileIdentity> PinnedFile::Now() const {
    if (fd_ < 0)
        return std::nullopt;
    return IdentityOfDescriptor(fd_);
}

bool PinnedFile::ChangedInPlace() const {
    const std::optional<FileIdentity> now = Now();
    // Any differing field counts, so a write that only changes the modification time is still a
    // change.
    return !now || *now != identity_;
}

bool PinnedFile::Replaced() const {
    if (ChangedInPlace())
        return true;
    struct stat info {};
    // stat follows links, so a link pointed at another file also counts as a replacement.
    if (stat(QFile::encodeName(path_).constData(), &info) != 0)
        return true;  // gone: whatever comes next is another file
    return !IdentityOfStat(info).SameFile(identity_);
}

DatabaseFileProblem InspectDatabaseFile(const QString& path, qint64 headerBytes,
                                        QByteArray& header) {
    header.clear();
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists() || info.isDir())
        return {DatabaseFileProblem::Missing, QString()};
    if (!info.isFile())
        return {DatabaseFileProblem::NotRegularFile, QString()};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {DatabaseFileProblem::Unreadable, file.errorString()};
    header = file.read(headerBytes);
    file.close();
    // SQLite keeps its log and journal beside the file a link leads to.
    const QString canonical = info.canonicalFilePath();
    const QString pending =
        PendingChangesFile(canonical.isEmpty() ? info.absoluteFilePath() : canonical);
    if (!pending.isEmpty())
        return {DatabaseFileProblem::PendingChanges, QFileInfo(pending).fileName()};
    return {};
}

int OpenImmutable(const QString& path, sqlite3** db) {
    // Percent-encoding everything but slashes keeps a '?' or '#' in a file name from ending the
    // path part of the URI.
    const QByteArray uri = QByteArrayLiteral("file:") +
                           QUrl::toPercentEncoding(QFileInfo(path).absoluteFilePath(), "/") +
                           QByteArrayLiteral("?mode=ro&immutable=1");
    return sqlite3_open_v2(uri.constData(), db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI,
                           PageCheckVfs());
}

// Returns an SQLite result code. kind stays empty when no schema object has that name, matched
// without regard to letter case. A virtual table is stored as type table and is told apart only by
// its CREATE text, spaces collapsed and upper-cased.
int SchemaObjectKind(sqlite3* db, const char* name, QString& kind) {
    kind.clear();
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(
        db, "SELECT type, sql FROM main.sqlite_master WHERE name = ? COLLATE NOCASE", -1, &raw,
        nullptr);
    // Finalizes the statement on every return, including a failed prepare.
    const SqliteStatement owned(raw);
    sqlite3_stmt* stmt = raw;
    if (rc == SQLITE_OK) {
        // SQLITE_STATIC is enough because name is only read by the step below, within this call.
        sqlite3_bind_text(stmt, 1, name, -1, SQLITE_STATIC);
        rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) {
            kind = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
            // An index SQLite makes itself has no sql, which gives an empty text here and keeps
            // its kind.
            const QByteArray sql =
                QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)))
                    .simplified()
                    .toUpper();
            if (kind == QLatin1String("table") && sql.startsWith("CREATE VIRTUAL"))
                kind = QStringLiteral("virtual table");
            rc = SQLITE_OK;
        } else if (rc == SQLITE_DONE) {
            rc = SQLITE_OK;
        }
    }
    return rc;
}

}  // namespace catalogue
