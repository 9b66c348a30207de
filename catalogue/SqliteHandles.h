#pragma once

// Owning handles of the SQLite connections and statements the catalogue code opens: the
// connection closes and the statement finalizes when its handle goes.

#include <sqlite3.h>

#include <memory>

namespace catalogue {

struct SqliteCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using SqliteConnection = std::unique_ptr<sqlite3, SqliteCloser>;

struct SqliteFinalizer {
    void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using SqliteStatement = std::unique_ptr<sqlite3_stmt, SqliteFinalizer>;

}  // namespace catalogue
