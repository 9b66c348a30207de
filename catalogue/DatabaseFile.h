#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

struct sqlite3;

namespace catalogue {

// What stands in the way of reading an SQLite file (the catalogue or the workgroup file) as it
// is: each caller turns it into its own error.
struct DatabaseFileProblem {
    enum Kind {
        None,
        Missing,         // no such file, or a folder
        NotRegularFile,  // a pipe, a device or a socket: opening it could wait for ever
        Unreadable,      // no permission
        PendingChanges,  // changes not yet written into the file stand beside it
    };
    Kind kind = None;
    QString reason;  // for Unreadable the system's reason; for PendingChanges the file beside
};

// Checks the file and reads its first headerBytes bytes (fewer when it is shorter) into header.
// Only regular files are opened, so that a pipe cannot block the caller.
//
// The program reads a file as a fixed image without locks (it never writes it, and nothing is
// written beside it). Changes SQLite has not yet moved into the file would then be missed: a
// write-ahead log holding frames (the file is open for writing, or its writer stopped) or a hot
// rollback journal (a writer stopped in the middle of a transaction, whose half-written pages
// are in the file). Both are PendingChanges. An empty log, a journal whose header is blank
// (nothing to roll back) and a shared-memory index on its own hold nothing and are ignored.
DatabaseFileProblem InspectDatabaseFile(const QString& path, qint64 headerBytes,
                                        QByteArray& header);

// Opens the file read-only as a fixed image (no locks, no journal, nothing written beside it).
// Returns the SQLite result code; db is set even on failure (for its message) and must be
// closed by the caller.
int OpenImmutable(const QString& path, sqlite3** db);

// What the schema holds under a name (letter case ignored): "table" for a plain table, "view",
// "virtual table", or nothing. Returns the SQLite result code of reading the schema.
int SchemaObjectKind(sqlite3* db, const char* name, QString& kind);

// Which file a path named and what it held. The device and inode tell one file from another (a
// new issue renamed into place is another file); the size, the modification time and SQLite's
// file change counter tell whether the same file was written over (a copy over an open
// catalogue). The status-change time is left out: removing the file's name (a new issue renamed
// over it) changes it, and a file read to the end after that is still the same file.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::uint32_t changeCounter = 0;  // bytes 24 to 27 of an SQLite file's header

    bool SameFile(const FileIdentity& other) const {
        return device == other.device && inode == other.inode;
    }
    bool operator==(const FileIdentity&) const = default;
};

// The identity of the file a path names now; nothing when there is none or it cannot be read.
std::optional<FileIdentity> IdentityOfPath(const QString& path);

// A catalogue file held open while a program reads it. The descriptor keeps the very file that
// was opened, even after another one is renamed over its name, so that the program can ask
// cheaply (a stat and a 4-byte read) whether that file was written over and whether its name now
// leads to another issue.
class PinnedFile final {
public:
    // Opens the path for reading; IsOpen() tells whether it could.
    explicit PinnedFile(const QString& path);
    ~PinnedFile();
    PinnedFile(const PinnedFile&) = delete;
    PinnedFile& operator=(const PinnedFile&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    const QString& Path() const { return path_; }
    // As it was when opened.
    const FileIdentity& Identity() const { return identity_; }
    // The held file as it is now (the same file, perhaps written over).
    std::optional<FileIdentity> Now() const;
    // The held file was written over since it was opened: what was read from it may mix issues.
    bool ChangedInPlace() const;
    // Its name leads to another file now, or the held file was written over: a new issue is in
    // place.
    bool Replaced() const;
    int Descriptor() const { return fd_; }

private:
    QString path_;
    int fd_ = -1;
    FileIdentity identity_;
};

}  // namespace catalogue
