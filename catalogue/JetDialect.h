#pragma once

#include <QString>

struct sqlite3;

namespace catalogue {

// Rewrites a query of the old engine's dialect into SQLite's: DISTINCTROW, `= null`, True/False,
// `*` and `?` as Like wildcards, `Like '*' & ? & '*'` (a literal, case-insensitive containment
// test of a bound value), bracketed aliases and nested joins. Rows and order stay the same.
QString TranslateJetSql(const QString& jetSql);

// The old engine's Like: `*` any run, `?` one character, `#` one digit, `[abc]`, `[!abc]` and
// `[a-z]` character lists; letter case ignored.
bool JetLike(const QString& text, const QString& pattern);

// Registers on a connection the SQL functions the translated queries call
// (zelt_contains(text, part) and zelt_like(text, pattern)).
void RegisterJetFunctions(sqlite3* db);

}  // namespace catalogue
