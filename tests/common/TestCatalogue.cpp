/*
 * Builds catalogue data folders from fixture SQL inside temporary folders and opens their
 * catalogue through the engine alone. Folders() holds each QTemporaryDir until the program ends,
 * so the data path that MakeCatalogueFolder returns stays valid after the call.
 */
#include "TestCatalogue.h"

#include "catalogue/CatalogueBuilder.h"
#include "catalogue/Workgroup.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <stdexcept>
#include <vector>

namespace {

std::vector<std::unique_ptr<QTemporaryDir>>& Folders() {
    static std::vector<std::unique_ptr<QTemporaryDir>> folders;
    return folders;
}

}  // namespace

QString MakeCatalogueFolder(const QString& sqlText) {
    auto folder = std::make_unique<QTemporaryDir>();
    if (!folder->isValid())
        throw std::runtime_error("no temporary folder could be made");
    const QString sqlPath = folder->filePath(QStringLiteral("fixture.sql"));
    QFile sql(sqlPath);
    if (!sql.open(QIODevice::WriteOnly) || sql.write(sqlText.toUtf8()) < 0)
        throw std::runtime_error("the fixture SQL could not be written");
    sql.close();
    const QString dataFolder = folder->filePath(QStringLiteral("data"));
    catalogue::BuildDataFolder(dataFolder, {sqlPath}, false);
    // The folder is kept only once the build has succeeded; on a throw before this, the unique_ptr
    // removes it at once.
    Folders().push_back(std::move(folder));
    return dataFolder;
}

std::shared_ptr<catalogue::Database> OpenCatalogueDatabase(const QString& folder) {
    auto& engine = catalogue::DBEngine::Instance();
    // The engine-wide SystemDB is pointed at this folder's workgroup file before the workspace is
    // created, and it stays set for later calls.
    engine.SystemDB = QDir(folder).filePath(QLatin1String(catalogue::kWorkgroupFileName));
    const catalogue::Account account = catalogue::SettingsAccount();
    auto workspace =
        engine.CreateWorkspace(QStringLiteral("ZELT"), account.userName, account.password);
    return workspace->OpenDatabase(
        QDir(folder).filePath(QLatin1String(catalogue::kCatalogueFileName)));
}
