/*
 * Keeps the program's catalogue state, finds the data folder, logs on through the workgroup file,
 * opens the catalogue database, and watches the opened file for a new issue. ChooseDataFolder and
 * TestDataFolder pick a folder. OpenCatalogue then fills DataFolder, DatabasePath,
 * CatalogueWorkspace and the calling thread's CatalogueDatabase. OpenCatalogueOnThisThread, the
 * change checks, OfferNewIssue and OpenCatalogueRecordset read that state afterwards, so
 * OpenCatalogue has to run first. The rest are text helpers that cut delimited text and show field
 * values, built on the vb conversions.
 */
#include "startup/modsqg.h"

#include "catalogue/DatabaseFile.h"
#include "catalogue/EngineError.h"
#include "catalogue/OldFormat.h"
#include "catalogue/Workgroup.h"
#include "settings/Settings.h"
#include "startup/ProductTypes.h"
#include "startup/VbText.h"
#include "ui/Services.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtGlobal>

#include <algorithm>
#include <exception>
#include <optional>

#ifndef ZELT_TESTDATA_DIR
// When the build names no sample folder, a relative "TestData" is used.
#define ZELT_TESTDATA_DIR "TestData"
#endif
#ifndef ZELT_BUILD_BIN_DIR
// An empty name canonicalises to an empty path, so TestDataFolder then never takes the build
// tree's folder.
#define ZELT_BUILD_BIN_DIR ""
#endif

namespace modsqg {

QString DataFolder;
QString DatabasePath;
std::shared_ptr<catalogue::Workspace> CatalogueWorkspace;
// Each thread has its own copy, which stays null on a new thread until OpenCatalogueOnThisThread
// runs there.
thread_local std::shared_ptr<catalogue::Database> CatalogueDatabase;

namespace {

constexpr const char* kDefaultDataFolder = "/opt/zelt/qsg";
constexpr const char* kWorkspaceName = "ZELT";

// InStr(start, text, find) of the old platform: 1-based, 0 when not found; an empty find text
// is found at start as long as start lies within the text.
int InStr(int start, const QString& text, const QString& find, Qt::CaseSensitivity cs) {
    // A start past the end gives 0 even for an empty find text: InStr(1, "", "") is 0.
    if (start > text.size())
        return 0;
    if (find.isEmpty())
        return start;
    // indexOf's -1 for "not found" becomes 0, and a 0-based hit becomes 1-based: InStr(1, "ab-cd",
    // "-") is 3.
    return static_cast<int>(text.indexOf(find, start - 1, cs)) + 1;
}

QString WithoutTrailingSlash(QString folder) {
    // The size check keeps a lone "/" as the root folder: "/data//" becomes "/data", "/" stays
    // "/".
    while (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    return folder;
}

}  // namespace

QString ChooseDataFolder(const QString& commandLine) {
    if (commandLine == QLatin1String("TestData"))
        return TestDataFolder();
    // An empty folder names no folder: the next place is asked.
    const std::optional<settings::Value> setting = settings::Settings().Find(
        QStringLiteral("data"), QStringLiteral("folder"), settings::Settings::Empty::Skipped);
    if (!setting)
        return QString::fromLatin1(kDefaultDataFolder);
    // A folder written in a settings file as a relative path lies beside that file.
    if (!setting->file.isEmpty())
        return WithoutTrailingSlash(QFileInfo(setting->file).dir().filePath(setting->text));
    return WithoutTrailingSlash(setting->text);
}

QString TestDataFolder() {
    const QString build = QStringLiteral(ZELT_TESTDATA_DIR);
    // applicationDirPath needs an application object, so without one the build's folder is the
    // only answer.
    if (QCoreApplication::instance() == nullptr)
        return build;
    const QString programDir = QCoreApplication::applicationDirPath();
    const QString buildBin = QFileInfo(QStringLiteral(ZELT_BUILD_BIN_DIR)).canonicalFilePath();
    // Both sides are canonical paths, so a symbolic link to the build's bin folder still counts as
    // the build tree.
    if (!buildBin.isEmpty() && QFileInfo(programDir).canonicalFilePath() == buildBin)
        return build;
    // cleanPath resolves the "..", giving PROGRAM_DIR's sibling share folder.
    return QDir::cleanPath(programDir + QStringLiteral("/../share/zelt/sample"));
}

QString DataFolderHint() {
    const settings::Settings found;
    const QString name = settings::VariableName(QStringLiteral("data"), QStringLiteral("folder"));
    const QString variable = qEnvironmentVariable(name.toLatin1().constData());
    QString setting;
    // Only the files are searched here, so the hint can name the file that holds the folder apart
    // from the variable shown before it.
    const std::optional<settings::Value> inFile = found.FindInFiles(
        QStringLiteral("data"), QStringLiteral("folder"), settings::Settings::Empty::Skipped);
    if (inFile) {
        setting = QStringLiteral("set to %1 in %2").arg(inFile->text, inFile->file);
    } else {
        setting = QStringLiteral("set in none of %1").arg(settings::OrList(found.Files()));
    }
    return QStringLiteral(
               "Choose the data folder with --data DIR, else %1 (%2), else the setting [data] "
               "folder= (%3), else it is %4.")
        .arg(name,
             variable.isEmpty() ? QStringLiteral("not set") : QStringLiteral("set to ") + variable,
             setting, QLatin1String(kDefaultDataFolder));
}

void OpenCatalogue(const QString& dataFolder, FolderHint folderHint) {
    // DataFolder is set before anything can fail, so after a failed open it already names the new
    // folder.
    DataFolder = WithoutTrailingSlash(dataFolder);
    auto& engine = catalogue::DBEngine::Instance();
    const QString workgroupPath = DataFolder + QStringLiteral("/System.mdw");
    const QString cataloguePath = DataFolder + QStringLiteral("/ZELT2019-1.mdb");
    // A folder kept by the old program: name the import before the workgroup file is read,
    // since an old workgroup file would only be reported as no workgroup file at all.
    const QString oldFormat = catalogue::OldFormatFolderMessage(cataloguePath, workgroupPath);
    // An old-format catalogue file is reported as an unrecognised format; otherwise the old folder
    // is reported as a missing workgroup.
    if (!oldFormat.isEmpty())
        throw catalogue::EngineError(catalogue::IsOldFormatFile(cataloguePath)
                                         ? catalogue::err::UnrecognisedFormat
                                         : catalogue::err::WorkgroupMissing,
                                     oldFormat);
    // A missing folder or file says how to choose the data folder; a refused account says
    // which account was tried and where its password came from.
    const catalogue::Account account = catalogue::SettingsAccount();
    // Keeps the engine's error number and adds the hint on a new line; an empty hint gives the
    // error back unchanged.
    const auto withHint = [&](const catalogue::EngineError& error, const QString& hint) {
        return hint.isEmpty()
                   ? error
                   : catalogue::EngineError(error.Number(), error.Description() + u'\n' + hint);
    };
    // With FolderHint::None no hint is added; otherwise a folder that does not exist is named
    // before the general hint.
    const auto missingHint = [&] {
        if (folderHint == FolderHint::None)
            return QString();
        QString hint;
        if (!QFileInfo(DataFolder).isDir())
            hint = QStringLiteral("The data folder %1 does not exist. ").arg(DataFolder);
        return hint + DataFolderHint();
    };
    // The engine reads the workgroup file when the first workspace is created.
    engine.SystemDB = workgroupPath;
    std::shared_ptr<catalogue::Workspace> workspace;
    try {
        workspace = engine.CreateWorkspace(QString::fromLatin1(kWorkspaceName), account.userName,
                                           account.password);
    } catch (const catalogue::EngineError& error) {
        if (error.Number() == catalogue::err::InvalidAccount)
            throw withHint(error, catalogue::RefusedAccountText(account, workgroupPath));
        // The folder hint is added only when the workgroup file is really absent; an error about a
        // file that exists keeps the engine's text.
        if (error.Number() == catalogue::err::WorkgroupMissing && !QFileInfo::exists(workgroupPath))
            throw withHint(error, missingHint());
        throw;
    }
    // The workspace is stored before the database opens, so a failure while opening leaves the new
    // workspace with the previous database; OfferNewIssue puts both back for that reason.
    CatalogueWorkspace = workspace;
    // The workspace joins the engine's collection, where start-up looks it up again by name.
    if (std::find(engine.Workspaces.begin(), engine.Workspaces.end(), workspace) ==
        engine.Workspaces.end())
        engine.Workspaces.push_back(workspace);
    DatabasePath = cataloguePath;
    try {
        CatalogueDatabase =
            engine.WorkspaceNamed(QString::fromLatin1(kWorkspaceName))->OpenDatabase(DatabasePath);
    } catch (const catalogue::EngineError& error) {
        // As for the workgroup, the hint is added only when the catalogue file itself is absent.
        if (error.Number() == catalogue::err::FileNotFound && !QFileInfo::exists(cataloguePath))
            throw withHint(error, missingHint());
        throw;
    }
}

void OpenCatalogueOnThisThread() {
    // CatalogueWorkspace is shared by all threads, so any thread may open its own connection once
    // OpenCatalogue has run on one of them.
    if (!CatalogueWorkspace)
        throw catalogue::EngineError(catalogue::err::ObjectNotSet,
                                     QStringLiteral("The catalogue is not open."));
    CatalogueDatabase = CatalogueWorkspace->OpenDatabase(DatabasePath);
}

QString CatalogueIssue() {
    // Empty until OpenCatalogue has set the path.
    if (DatabasePath.isEmpty())
        return QString();
    const QFileInfo file(DatabasePath);
    // The modification time is read from the file now at the path, in local time.
    return file.fileName() + QStringLiteral(" of ") +
           file.lastModified().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

QString CatalogueIssueName(const QString& issue) {
    // The lazy name still reaches the last extension, because the extension may hold only letters:
    // "a.b.mdb of 2026-03-01" gives "a.b".
    static const QRegularExpression form(
        QStringLiteral("^(.+?)\\.[A-Za-z]+ of ([0-9]{4}-[0-9]{2}-[0-9]{2})( [0-9]{2}:[0-9]{2})?$"));
    static const QRegularExpression zeltName(QStringLiteral("^ZELT([0-9]{4})-([0-9]{1,3})$"),
                                             QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = form.match(issue);
    if (!match.hasMatch())
        return issue;
    QString name = match.captured(1);
    if (const QRegularExpressionMatch zelt = zeltName.match(name); zelt.hasMatch()) {
        name = QStringLiteral("ZELT Price List %1 Issue %2")
                   .arg(zelt.captured(1), QString::number(zelt.captured(2).toInt()));
    }
    // Only the date is kept; a time after it is dropped.
    return name + QStringLiteral(" of ") + match.captured(2);
}

namespace {

std::shared_ptr<const catalogue::PinnedFile> OpenCatalogueFile() {
    if (!CatalogueWorkspace || DatabasePath.isEmpty())
        return nullptr;
    // Null when OpenCatalogue has not run, so the two checks below are both false then.
    return CatalogueWorkspace->HeldFile(DatabasePath);
}

}  // namespace

bool CatalogueChangedInPlace() {
    const auto file = OpenCatalogueFile();
    return file && file->ChangedInPlace();
}

bool CatalogueReplaced() {
    const auto file = OpenCatalogueFile();
    return file && file->Replaced();
}

void ThrowIfCatalogueChanged() {
    if (CatalogueChangedInPlace())
        throw catalogue::CatalogueReplacedError(DatabasePath);
}

bool OfferNewIssue() {
    // The new file last declined, so that the question is not asked over and over.
    static std::optional<catalogue::FileIdentity> declined;
    // While the message box is open, a nested call returns false at once instead of asking a
    // second time.
    static bool asking = false;
    if (asking || !CatalogueReplaced())
        return false;
    // The identity of the file now at the path; when it cannot be read, nothing is offered.
    const std::optional<catalogue::FileIdentity> now = catalogue::IdentityOfPath(DatabasePath);
    if (!now || (declined && *declined == *now))
        return false;
    asking = true;
    const int answer = ui::Toolkit().MsgBox(
        QCoreApplication::translate("modsqg",
                                    "A new issue of the catalogue is in place in %1.\r\n\r\nOpen "
                                    "it now? Until then the price list shows the issue it opened "
                                    "before.")
            .arg(DataFolder),
        ui::vbYesNo + ui::vbQuestion, QString());
    asking = false;
    if (answer != ui::vbYes) {
        declined = now;
        return false;
    }
    // The current handles are kept so that a failed reopen can restore them, including the
    // half-done state OpenCatalogue leaves on failure.
    const std::shared_ptr<catalogue::Workspace> workspace = CatalogueWorkspace;
    const std::shared_ptr<catalogue::Database> database = CatalogueDatabase;
    try {
        OpenCatalogue(DataFolder);
        return true;
    } catch (const catalogue::EngineError& e) {
        CatalogueWorkspace = workspace;
        CatalogueDatabase = database;
        // A new file that failed to open is treated like one that was declined, so it is not
        // offered again.
        declined = now;
        ui::Toolkit().MsgBox(QCoreApplication::translate("modsqg",
                                                         "The new issue cannot be opened (error "
                                                         "%1: %2). The price list goes on with "
                                                         "the issue it has open.")
                                 .arg(e.Number())
                                 .arg(e.Description()),
                             ui::vbExclamation, QString());
        return false;
    }
}

QString ProductTypeName(const catalogue::Variant& value) {
    static const QString notDefined = QStringLiteral("Product Type not defined");
    // A Bool counts as a number for IsNumber, but it is never taken as a code.
    if (!value.IsNumber() || value.kind() == catalogue::Variant::Kind::Bool)
        return notDefined;
    double code = 0;
    try {
        code = value.ToDouble();
    } catch (const std::exception&) {
        return notDefined;
    }
    const ProductType* type = FindProductType(code);
    return type ? type->name : notDefined;
}

void SetListTabStop(ui::ListBox& list, int16_t characters) {
    list.TabStopChars = characters;
}

// The delimiter is matched without regard to case. With " ab=cd " and "=", the trimmed text is
// "ab=cd" and p is 3, so before gives Left 2 = "ab" and after gives Right 5-3-1+1 = 2 = "cd".
// Without the delimiter, the whole trimmed text is returned for either side.
QString GetDelimitedPart(const QString& text, const QString& delimiter, bool before) {
    const QString trimmed = vb::Trim(text);
    if (trimmed.isEmpty())
        return QString();
    const int p = InStr(1, trimmed, delimiter, Qt::CaseInsensitive);
    if (p == 0)
        return trimmed;
    if (before)
        return vb::Left(trimmed, p - 1);
    return vb::Right(trimmed,
                     static_cast<int>(trimmed.size()) - p - static_cast<int>(delimiter.size()) + 1);
}

QString GetFieldAfter(const QString& text, const QString& delimiter, int16_t n,
                      const QString& endDelimiter) {
    const QString trimmed = vb::Trim(text);
    if (trimmed.isEmpty() || n < 1)
        return QString();
    int count = 0;
    int last = 0;
    int start = 1;
    // Each search starts one character after the last hit, so the hits of a multi-character
    // delimiter may overlap; the match is case-sensitive.
    while (count < n) {
        const int p = InStr(start, trimmed, delimiter, Qt::CaseSensitive);
        if (p == 0)
            break;
        ++count;
        last = p;
        start = p + 1;
    }
    // Fewer than n delimiters gives an empty text, not the last field.
    if (count != n)
        return QString();
    // With "a,b,c d", ",", 2 and " ", the second comma is at 4, Mid from 5 is "c d", and the part
    // before the blank is "c".
    return GetDelimitedPart(vb::Mid(trimmed, last + 1), endDelimiter, true);
}

QString GetWordAfter(const QString& text, const QString& delimiter, int16_t n) {
    return GetFieldAfter(text, delimiter, n, QStringLiteral(" "));
}

QString FieldToText(const catalogue::Variant& value) {
    using Kind = catalogue::Variant::Kind;
    try {
        switch (value.kind()) {
            case Kind::Empty:
            case Kind::Null:
                return QString();
            case Kind::Int16:
            case Kind::Int32:
            case Kind::Double:
                // Numbers are shown without the leading blank that Str adds: 0.5 gives ".5".
                return vb::Trim(vb::NumberText(value.ToDouble()));
            case Kind::Currency:
                return vb::FormatCurrency(value);
            case Kind::Date:
            case Kind::Text:
                return value.ToText();
            case Kind::Bool:
                return value.BoolValue() ? QStringLiteral("Yes") : QStringLiteral("No");
        }
    } catch (const std::exception&) {
        // A value that cannot be shown is shown as nothing.
    }
    // Reached after a conversion throws or for any kind the switch does not list.
    return QString();
}

bool OpenCatalogueRecordset(std::unique_ptr<catalogue::Recordset>& recordset, const QString& sql,
                            const OpenOptions& options, const QStringList& parameters,
                            QString* error) {
    try {
        // Without a connection on this thread, error 91 is raised so that it is reported the same
        // way as any engine failure.
        if (!CatalogueDatabase) {
            throw catalogue::EngineError(
                91, QStringLiteral("Object variable or With block variable not set"));
        }
        recordset = CatalogueDatabase->OpenRecordset(sql, catalogue::dbOpenDynaset, parameters);
        // When MoveFirst or MoveLast fails, `recordset` already holds the opened query while the
        // call returns false.
        if (options.moveFirst)
            recordset->MoveFirst();
        if (options.moveLast)
            recordset->MoveLast();
        return true;
    } catch (const catalogue::EngineError& failure) {
        // `error` is written only on failure; on success it keeps whatever it held.
        if (error)
            *error = failure.Description();
        if (!options.quiet) {
            ui::Toolkit().MsgBox(failure.Description() + QStringLiteral("\r\n\r\n") + sql,
                                 ui::vbCritical, QString());
        }
        return false;
    }
}

}  // namespace modsqg
