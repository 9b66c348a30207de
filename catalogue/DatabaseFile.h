#pragma once

#include <QByteArray>
#include <QString>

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

}  // namespace catalogue
