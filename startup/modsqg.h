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
// The catalogue connection of the calling thread: start-up opens the main thread's. A connection
// serves one thread, so a thread that runs the logic beside it (a server's worker) opens its own
// (OpenCatalogueOnThisThread).
extern thread_local std::shared_ptr<catalogue::Database> CatalogueDatabase;

// The folder the command line selects: "TestData" (exactly) selects the sample catalogue
// (TestDataFolder); otherwise the setting [data] folder (ZELT_DATA_FOLDER first; see
// settings/Settings.h), else /opt/zelt/qsg.
QString ChooseDataFolder(const QString& commandLine);
// The sample catalogue: the build tree's when the program runs from the build tree, else the
// installed one beside the program (PROGRAM_DIR/../share/zelt/sample).
QString TestDataFolder();
// How to choose another data folder, for a message about a missing one: --data, the variable
// and the setting with the file that holds it (or the files it may be set in).
QString DataFolderHint();

// Steps of start-up up to the open catalogue: workgroup file, log-on, open. Throws EngineError;
// a refused log-on adds the account and where it and its password came from to the engine's
// text, and a missing folder or file DataFolderHint, unless the program takes its folder no
// other way than as given (FolderHint::None).
enum class FolderHint { Add, None };
void OpenCatalogue(const QString& dataFolder, FolderHint folderHint = FolderHint::Add);
// Opens the catalogue that OpenCatalogue opened again, for the calling thread: the same file,
// even when a new issue was put in place since (then it throws EngineError 3197, as for any
// other failure to open it).
void OpenCatalogueOnThisThread();

// Whether the catalogue file OpenCatalogue opened was written over since (what a run read from
// it may mix two issues), and whether a new issue is in place under its name (renamed over it,
// or written over it). Both false when no catalogue is open.
bool CatalogueChangedInPlace();
bool CatalogueReplaced();
// Throws EngineError 3197 when the catalogue was written over since it was opened: a command
// calls it after its work, so that an answer read from a catalogue copied over during the run
// is never given as a good one.
void ThrowIfCatalogueChanged();
// Between a window's operations: when a new issue is in place under the open catalogue, says so
// and offers to open it (a yes/no box through the ui services). On yes it is opened as at
// start-up (a failure is shown, and the issue open stays); on no the same new file is not
// offered again. True when the new issue was opened.
bool OfferNewIssue();

// The catalogue issue that is open: the catalogue file's name and date ("ZELT2019-1.mdb of
// 2026-03-01 09:30"); empty when none is open.
QString CatalogueIssue();
// An issue as CatalogueIssue gives it, named for a customer: "ZELT2019-1.mdb of 2026-03-01 09:30"
// reads "ZELT Price List 2019 Issue 1 of 2026-03-01"; another file name without its extension
// ("Special.mdb of ..." reads "Special of 2026-03-01"); a text of another form stays as it is.
QString CatalogueIssueName(const QString& issue);

// The name of the product type a field holds the code of ("Product Type not defined" for
// none); the table is in ProductTypes.h.
QString ProductTypeName(const catalogue::Variant& value);

// Sets the single tab stop of a list (average character widths of its font); the view draws it.
void SetListTabStop(ui::ListBox& list, int16_t characters);

QString GetDelimitedPart(const QString& text, const QString& delimiter, bool before);
QString GetFieldAfter(const QString& text, const QString& delimiter, int16_t n,
                      const QString& endDelimiter);
QString GetWordAfter(const QString& text, const QString& delimiter, int16_t n);

QString FieldToText(const catalogue::Variant& value);

// How OpenCatalogueRecordset opens a query.
struct OpenOptions {
    bool moveFirst = false;  // to the first row (an empty result is then a failure)
    bool moveLast = false;   // then to the last row (likewise)
    bool quiet = false;      // a failure shows no message box; `error` alone reports it
};

// Opens a query on CatalogueDatabase. Values go in `parameters` and are bound where the text has
// `?`. On failure returns false and puts the engine's description into `error` (when given);
// unless quiet, a critical message box shows it with the query.
bool OpenCatalogueRecordset(std::unique_ptr<catalogue::Recordset>& recordset, const QString& sql,
                            const OpenOptions& options, const QStringList& parameters = {},
                            QString* error = nullptr);

}  // namespace modsqg
