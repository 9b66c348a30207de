#pragma once

#include <QString>

namespace catalogue {

// Rewrites a query of the old engine's dialect into SQLite's: DISTINCTROW, `= null`, True/False,
// `*` and `?` as Like wildcards, `Like '*' & ? & '*'` (a literal, case-insensitive containment
// test of a bound value), bracketed aliases and nested joins. Rows and order stay the same.
QString TranslateJetSql(const QString& jetSql);

}  // namespace catalogue
