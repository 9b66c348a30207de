/*
 * Opens the catalogue database directly with SQLite and runs query texts through the same Jet
 * translation and registered SQL functions as the engine, counting rows without reading them. The
 * free functions only forward to the finder, wizard and analysis query builders, so a benchmark
 * times the texts those parts run. DefaultTypes supplies the type condition the finder starts
 * with.
 */
#include "bench/BareQueries.h"

#include "analysis/AlternateCodes.h"
#include "catalogue/JetDialect.h"
#include "finder/FinderQueries.h"
#include "wizard/PartWiz.h"

#include <sqlite3.h>

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <stdexcept>

namespace bench {

BareCatalogue::BareCatalogue(const QString& folder) {
    const QString path =
        QFileInfo(QDir(folder).filePath(QStringLiteral("ZELT2019-1.mdb"))).absoluteFilePath();
    // The path is percent-encoded, keeping its slashes, for a file: URI; mode=ro with immutable=1
    // opens it read-only and lets SQLite skip locking and change checks on the file.
    const QByteArray uri = QByteArrayLiteral("file:") + QUrl::toPercentEncoding(path, "/") +
                           QByteArrayLiteral("?mode=ro&immutable=1");
    if (sqlite3_open_v2(uri.constData(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) !=
        SQLITE_OK)
        throw std::runtime_error("cannot open " + path.toStdString());
    catalogue::RegisterJetFunctions(db_);
}

BareCatalogue::~BareCatalogue() {
    sqlite3_close_v2(db_);
}

long BareCatalogue::Run(const QString& jetSql, const QStringList& parameters) {
    const QByteArray text = catalogue::TranslateJetSql(jetSql).toUtf8();
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, text.constData(), static_cast<int>(text.size()), &stmt, nullptr) !=
        SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db_));
    for (int i = 0; i < parameters.size(); ++i) {
        const QByteArray value = parameters.at(i).toUtf8();
        // Values bind in order to placeholders 1, 2 and so on; SQLITE_TRANSIENT makes SQLite copy
        // each one, since the QByteArray ends with the iteration.
        sqlite3_bind_text(stmt, i + 1, value.constData(), static_cast<int>(value.size()),
                          SQLITE_TRANSIENT);
    }
    long rows = 0;
    // Only SQLITE_ROW counts; the end of the rows or any other result ends the loop.
    while (sqlite3_step(stmt) == SQLITE_ROW)
        ++rows;
    sqlite3_finalize(stmt);
    return rows;
}

QString DefaultTypes() {
    return QStringLiteral(" AND ( (ObPartsCat.ProdType = 1) OR (ObPartsCat.ProdType = 2))");
}

QString TextSearchSql() {
    return finder::TextSearchSql();
}

QString StartSql(const QString& types) {
    return finder::StartSql(types);
}

QString InputSql(const QString& input, const QString& types) {
    return finder::FunctionsSql(input, types);
}

QString FunctionSql(const QString& input, const QString& function, const QString& types) {
    return finder::OutputsSql(input, function, types);
}

QString OutputSql(const QString& input, const QString& function, const QString& output,
                  const QString& types) {
    return finder::ProductsSql(input, function, output, types);
}

QString WizardLoadSql() {
    return wizard::PartWiz::LoadQuery();
}

QString AlternateCodesSql() {
    return analysis::AlternateCodesSql();
}

}  // namespace bench
