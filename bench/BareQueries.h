#pragma once

#include <QString>
#include <QStringList>

#include <memory>

struct sqlite3;

// The catalogue queries run bare through the SQLite C API, for the baselines of the benchmarks:
// the same text the engine runs (translated the same way, with the same SQL functions), rows
// stepped and nothing read or shown.
namespace bench {

class BareCatalogue final {
public:
    explicit BareCatalogue(const QString& folder);
    ~BareCatalogue();
    BareCatalogue(const BareCatalogue&) = delete;
    BareCatalogue& operator=(const BareCatalogue&) = delete;

    // Runs a query of the old dialect with the values bound; returns the number of rows.
    long Run(const QString& jetSql, const QStringList& parameters = {});

private:
    sqlite3* db_ = nullptr;
};

// The query texts the finder and the wizard run.
QString TextSearchSql();
QString StartSql(const QString& types);
QString InputSql(const QString& input, const QString& types);
QString FunctionSql(const QString& input, const QString& function, const QString& types);
QString OutputSql(const QString& input, const QString& function, const QString& output,
                  const QString& types);
QString WizardLoadSql();
QString AlternateCodesSql();
// The type condition with Premier and Standard ticked, as at start.
QString DefaultTypes();

}  // namespace bench
