#pragma once

#include "catalogue/DBEngine.h"

#include <QString>

#include <memory>

// Builds a data folder (ZELT2019-1.mdb from the schema and the given SQL, System.mdw with the
// settings account) in a fresh temporary folder that lives until the test program ends, and
// returns the folder's path. A failing statement fails with its line.
QString MakeCatalogueFolder(const QString& sqlText);

// Logs on and opens the folder's catalogue the way the program does (modsqg::OpenCatalogue), so
// that modsqg::CatalogueDatabase and modsqg::CatalogueWorkspace are set. Needs zelt_testcommon.
void OpenTestCatalogue(const QString& folder);

// Opens the folder's catalogue through the engine alone, without the program's module state.
// Needs only zelt_testcatalogue.
std::shared_ptr<catalogue::Database> OpenCatalogueDatabase(const QString& folder);
