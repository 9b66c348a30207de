#pragma once

#include "catalogue/DBEngine.h"
#include "finder/KeptFile.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

namespace finder {

class TextSearchIndex;

// The text search's rows kept on disk between runs, so that a catalogue's rows are read from it
// once per issue and are ready in milliseconds afterwards, in the window, on the command line and
// in the server alike. The kept file lies in the user's cache folder, one per catalogue file and
// query; the catalogue itself is never written.
//
// A kept file is used only when it was made from the catalogue as it is now: its key names the
// catalogue file (its path, device and inode), its size, modification time and SQLite's file
// change counter, the bytes of its first and last page and of pages spread between them (a new
// issue differs there: the schema cookie, the page checksums our catalogues carry), the query
// and the index format. It carries a checksum
// of all its bytes, and its offsets are checked against its buffers before a row is read, so a
// damaged or truncated file is rebuilt, never trusted. It is written whole (a temporary file
// renamed into place), so two programs writing at once or a stop halfway leave no half file.
namespace kept {

// The folder the kept files go in: the setting [cache] folder (ZELT_CACHE_FOLDER), else "zelt"
// in the user's cache folder; empty when there is none.
QString CacheFolder();

// The kept file of `database`'s rows under `sql` in `folder`.
QString FilePath(const QString& folder, const catalogue::Database& database, const QString& sql);

// The kept rows of `database` under `sql` in `folder`: null unless the file is whole, unchanged
// and made from the catalogue as it is now.
std::shared_ptr<const TextSearchIndex> Load(const QString& folder,
                                            const catalogue::Database& database,
                                            const QString& sql);

// Keeps `index` (read from `database`) in `folder`, making the folder when missing. Returns why
// it could not (the system's words), or an empty text once kept.
QString Keep(const QString& folder, const catalogue::Database& database,
             const TextSearchIndex& index);

// The rows of the text search: the kept ones when fresh, else read from the catalogue (see
// TextSearchIndex) and kept for the next run. Without a folder, or one that cannot be written,
// the rows are read as they would be without it.
std::shared_ptr<const TextSearchIndex> LoadOrRead(catalogue::Database& database, const QString& sql,
                                                  const std::function<void()>& checkStop = {},
                                                  const QString& folder = CacheFolder());

}  // namespace kept

}  // namespace finder
