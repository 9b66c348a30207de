#pragma once

#include "catalogue/DBEngine.h"
#include "catalogue/Variant.h"
#include "ui/Controls.h"

#include <QString>
#include <QStringList>

#include <memory>

// The shared module: the program's module-level state, start-up and the routines every window
// calls.
namespace modsqg {

// Module state set at start-up.
extern QString DataFolder;
extern QString DatabasePath;
extern std::shared_ptr<catalogue::Workspace> CatalogueWorkspace;
extern std::shared_ptr<catalogue::Database> CatalogueDatabase;

// The folder the command line selects: "TestData" (exactly) selects the sample catalogue built
// into the build tree; otherwise ZELT_DATA_FOLDER when set, else /opt/zelt/qsg.
QString ChooseDataFolder(const QString& commandLine);

// Steps of start-up up to the open catalogue: workgroup file, log-on, open. Throws EngineError.
void OpenCatalogue(const QString& dataFolder);

// Product type names.
QString ProductTypeName(const catalogue::Variant& value);

// Sets the single tab stop of a list (average character widths of its font); the view draws it.
void SetListTabStop(ui::ListBox& list, int16_t characters);

QString GetDelimitedPart(const QString& text, const QString& delimiter, bool before);
QString GetFieldAfter(const QString& text, const QString& delimiter, int16_t n,
                      const QString& endDelimiter);
QString GetWordAfter(const QString& text, const QString& delimiter, int16_t n);

QString FieldToText(const catalogue::Variant& value);

// Opens a query on CatalogueDatabase; see the finder's use. Values go in `parameters` and are
// bound where the text has `?`. On failure returns false; quiet puts the error's description
// into sql, otherwise a critical message box shows it with the query.
bool OpenCatalogueRecordset(std::unique_ptr<catalogue::Recordset>& recordset, QString& sql,
                            bool moveFirst, bool moveLast, bool quiet = false,
                            const QStringList& parameters = {});

}  // namespace modsqg
