#pragma once

#include <QString>
#include <QStringList>

namespace catalogue {

// Makes a data folder: ZELT2019-1.mdb from schema.sql and the given SQL data files, and
// System.mdw with the settings account. Refuses to overwrite existing files unless force is set.
// Throws std::runtime_error with the file and line of a failing SQL statement.
void BuildDataFolder(const QString& outDir, const QStringList& sqlFiles, bool force);

QString SchemaSql();  // the text of catalogue/schema.sql (compiled in)

constexpr const char* kCatalogueFileName = "ZELT2019-1.mdb";
constexpr const char* kWorkgroupFileName = "System.mdw";

}  // namespace catalogue
