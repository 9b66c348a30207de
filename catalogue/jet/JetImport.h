#pragma once

// Converts a catalogue kept in the old Access (Jet) format into a data folder of ours: the
// catalogue file as SQLite (the eight catalogue tables with the declared types of schema.sql,
// every other user table copied as it is) and the workgroup file with the settings account.

#include "errors/Error.h"

#include <QString>

#include <functional>

namespace catalogue::jet {

class JetFile;

// A failed import. Exit status 1: refused (not a catalogue, the output folder, files in the
// way); 3: the old file is damaged or unreadable.
class ImportError : public errors::Error {
public:
    ImportError(int status, const QString& message)
        : errors::Error(message, status, errors::kHttpInternal) {}
};

struct ImportOptions {
    QString source;            // the old .mdb file; only ever opened for reading
    QString outDir;            // the new data folder; never the old file's own folder
    bool force = false;        // replace the catalogue and workgroup files already there
    bool anyTables = false;    // copy the tables of a file that is not a catalogue
    int timeLimitSeconds = 0;  // 0: 30 seconds and 2 more for each MB of the old file
    bool progress = true;      // a progress line on standard error when it is a terminal
    // Runs in the reading process before it reads; lets tests stand in for a file that makes
    // the library hang or crash.
    std::function<void()> readerStarted;
};

// Runs the whole import. The old file is read in a child process under a time limit, since a
// damaged file can make the reading library loop or crash; the new files are built under
// temporary names and renamed into place only when complete. Throws ImportError.
void ImportCatalogue(const ImportOptions& options);

// Progress of the copy: the table being copied, rows done and rows it holds.
using ImportProgress =
    std::function<void(const std::string& table, unsigned long done, unsigned long total)>;

// Writes the tables of an opened old file into a new SQLite file at `target` (in this process,
// without a time limit). Throws ImportError (status 1 for a file that is not a catalogue unless
// anyTables is set) and JetError.
void WriteCatalogueFile(JetFile& file, const QString& target, bool anyTables,
                        const ImportProgress& progress = {});

}  // namespace catalogue::jet
