#pragma once

#include <QStringList>

// Commands of zelt-catalogue; args are the words after the command name. Each returns the exit
// status: 0 done (clean), 1 faults found / refused, 2 usage, 3 catalogue error.
namespace cli {

int RunCatalogueBuild(const QStringList& args);
int RunCatalogueCheck(const QStringList& args);
int RunCatalogueImport(const QStringList& args);
int RunCatalogueGenerate(const QStringList& args);
int RunCatalogueInstall(const QStringList& args);

}  // namespace cli
