#include "cli/CatalogueCli.h"
#include "cli/StandardOutput.h"

#include "catalogue/CatalogueBuilder.h"
#include "catalogue/DatabaseFile.h"
#include "catalogue/EngineError.h"
#include "catalogue/OldFormat.h"
#include "catalogue/PageCheck.h"
#include "catalogue/jet/JetImport.h"
#include "checker/CatalogueCheck.h"
#include "errors/Error.h"
#include "startup/modsqg.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// zelt-catalogue install: puts a new catalogue issue into a data folder that programs may be
// reading at that very moment.
//
// The new pair of files is made in a staging folder inside the data folder (so on its file
// system, where a rename is atomic), synced, and checked as a program would open it: the
// configured account logs on with the new workgroup file, the catalogue's tables are there and
// the engine's integrity check finds nothing. Only then are the files renamed over the old ones:
// the workgroup file first, the catalogue last.
//
// Why this order keeps a reader safe: every answer is read from the catalogue file alone, and
// each rename replaces it whole, so a reader that opens it gets the old issue or the new one,
// never a mix; a reader that already has it open keeps reading the file it opened (a program
// notices the new issue and opens it anew, never mixing the two). The workgroup file only admits
// the account, and the check made sure the new one admits the configured account as the old one
// did: a reader that meets the new workgroup file with the old catalogue (between the two
// renames) or the old workgroup file with the new catalogue (when it read the workgroup file
// just before both) logs on all the same and reads one issue.
namespace cli {

namespace {

const char* const kInstallUsage =
    "Usage: zelt-catalogue install SOURCE DATA_DIR [--time-limit SECONDS]\n"
    "SOURCE is a data folder (ZELT2019-1.mdb and System.mdw) or an old Access .mdb file, which\n"
    "is imported first (--time-limit as for import).\n";

using errors::kExitRefused;
using errors::kExitUsage;
constexpr int kExitDamaged = errors::kExitCatalogue;

// A reason to stop, with the exit status.
struct InstallError : errors::Error {
    InstallError(int status, const QString& message)
        : errors::Error(message, status, errors::kHttpInternal) {}
};

QString SystemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// Writes every byte or throws.
void WriteAll(int fd, const char* data, size_t size, const QString& path) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            throw InstallError{kExitDamaged,
                               QStringLiteral("cannot write %1: %2").arg(path, SystemError(errno))};
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
}

// Copies a file's bytes into a new file (which must not exist), synced before it is closed.
void CopyFile(const QString& from, const QString& to) {
    const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (in < 0) {
        throw InstallError{kExitDamaged,
                           QStringLiteral("cannot read %1: %2").arg(from, SystemError(errno))};
    }
    const int out =
        ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        throw InstallError{kExitDamaged,
                           QStringLiteral("cannot write %1: %2").arg(to, SystemError(error))};
    }
    struct Closer {
        int in, out;
        ~Closer() {
            ::close(in);
            if (out >= 0)
                ::close(out);
        }
    } closer{in, out};
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw InstallError{kExitDamaged,
                               QStringLiteral("cannot read %1: %2").arg(from, SystemError(errno))};
        }
        if (got == 0)
            break;
        WriteAll(out, buffer.data(), static_cast<size_t>(got), to);
    }
    if (::fsync(out) != 0) {
        throw InstallError{kExitDamaged,
                           QStringLiteral("cannot write %1: %2").arg(to, SystemError(errno))};
    }
    closer.out = -1;
    if (::close(out) != 0) {
        throw InstallError{kExitDamaged,
                           QStringLiteral("cannot write %1: %2").arg(to, SystemError(errno))};
    }
}

// Syncs a file or a folder to the disk.
void Sync(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        const int error = errno;
        if (fd >= 0)
            ::close(fd);
        throw InstallError{kExitDamaged,
                           QStringLiteral("cannot sync %1: %2").arg(path, SystemError(error))};
    }
    ::close(fd);
}

// The staging folder: removed with what it holds when the install ends, done or not.
class Staging final {
public:
    explicit Staging(const QString& dataDir) {
        QByteArray pattern = QFile::encodeName(QDir(dataDir).filePath(kPrefix + "XXXXXX"));
        if (!::mkdtemp(pattern.data())) {
            throw InstallError{
                kExitRefused,
                QStringLiteral("cannot write into %1: %2").arg(dataDir, SystemError(errno))};
        }
        path_ = QFile::decodeName(pattern);
    }
    ~Staging() { QDir(path_).removeRecursively(); }
    Staging(const Staging&) = delete;
    Staging& operator=(const Staging&) = delete;
    const QString& Path() const { return path_; }
    QString File(const char* name) const { return QDir(path_).filePath(QLatin1String(name)); }

    // Staging folders of installs that were killed (the caller holds the folder's lock, so
    // none of them belongs to a running install).
    static void RemoveLeftovers(const QString& dataDir) {
        const QDir dir(dataDir);
        const QStringList names = dir.entryList({kPrefix + QStringLiteral("*")},
                                                QDir::Dirs | QDir::Hidden | QDir::NoSymLinks);
        for (const QString& name : names)
            QDir(dir.filePath(name)).removeRecursively();
    }

    static inline const QString kPrefix = QStringLiteral(".zelt-install.");

private:
    QString path_;
};

// Installs into one data folder at a time: a lock on the folder itself, held while this runs.
class FolderLock final {
public:
    explicit FolderLock(const QString& dataDir)
        : fd_(::open(QFile::encodeName(dataDir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (fd_ < 0) {
            throw InstallError{
                kExitRefused,
                QStringLiteral("cannot open %1: %2").arg(dataDir, SystemError(errno))};
        }
        if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd_);
            throw InstallError{kExitRefused,
                               QStringLiteral("another install into %1 is running").arg(dataDir)};
        }
    }
    ~FolderLock() { ::close(fd_); }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int fd_;
};

// The new issue as a program opens it: log-on with the configured account, the catalogue's
// tables, the engine's integrity check.
void CheckStaged(const Staging& staging) {
    const QString catalogue = staging.File(catalogue::kCatalogueFileName);
    try {
        modsqg::OpenCatalogue(staging.Path());
        const std::vector<checker::Fault> faults = checker::CheckIntegrity(catalogue);
        modsqg::CatalogueDatabase.reset();
        modsqg::CatalogueWorkspace.reset();
        if (!faults.empty()) {
            QString message = QStringLiteral("the new catalogue is damaged:");
            for (const checker::Fault& fault : faults)
                message += QStringLiteral("\n  ") + checker::FaultLine(fault);
            throw InstallError{kExitDamaged, message};
        }
    } catch (const catalogue::EngineError& e) {
        modsqg::CatalogueDatabase.reset();
        modsqg::CatalogueWorkspace.reset();
        throw InstallError{kExitDamaged,
                           QStringLiteral("the new catalogue cannot be used (error %1): %2")
                               .arg(e.Number())
                               .arg(QString(e.Description())
                                        .replace(staging.Path(), QStringLiteral("(new issue)")))};
    }
}

// The staged file takes the mode and owners of the file it replaces (a workgroup file kept
// from other users stays so); where there is none, it keeps its own.
void KeepPermissions(const QString& staged, const QString& installed) {
    struct stat old {};
    if (::stat(QFile::encodeName(installed).constData(), &old) != 0)
        return;
    const QByteArray path = QFile::encodeName(staged);
    ::chmod(path.constData(), old.st_mode & 07777);
    // Only root may give a file away; a group the installer belongs to is kept too.
    if (::chown(path.constData(), old.st_uid, old.st_gid) != 0)
        (void)::chown(path.constData(), static_cast<uid_t>(-1), old.st_gid);
}

void Rename(const QString& from, const QString& to) {
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
        throw InstallError{
            kExitRefused, QStringLiteral("cannot put %1 in place: %2").arg(to, SystemError(errno))};
    }
}

QString Sha256(const QString& path) {
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return QString();
    return QString::fromLatin1(hash.result().toHex());
}

void Install(const QString& source, const QString& dataDir, int timeLimitSeconds) {
    const QFileInfo sourceInfo(source);
    if (!sourceInfo.exists())
        throw InstallError{kExitUsage, QStringLiteral("no file or folder %1").arg(source)};
    if (!QDir().mkpath(dataDir) || !QFileInfo(dataDir).isDir())
        throw InstallError{kExitRefused, QStringLiteral("%1 is no folder").arg(dataDir)};
    if (sourceInfo.isDir() && QDir(source).canonicalPath() == QDir(dataDir).canonicalPath()) {
        throw InstallError{kExitUsage, QStringLiteral("the source is the data folder itself")};
    }

    const FolderLock lock(dataDir);
    Staging::RemoveLeftovers(dataDir);
    const Staging staging(dataDir);
    const QString stagedCatalogue = staging.File(catalogue::kCatalogueFileName);
    const QString stagedWorkgroup = staging.File(catalogue::kWorkgroupFileName);

    if (sourceInfo.isDir()) {
        const QString catalogue =
            QDir(source).filePath(QLatin1String(catalogue::kCatalogueFileName));
        const QString workgroup =
            QDir(source).filePath(QLatin1String(catalogue::kWorkgroupFileName));
        // Changes a writer has not yet moved into the file would be left behind by a copy.
        for (const QString& file : {catalogue, workgroup}) {
            QByteArray header;
            const catalogue::DatabaseFileProblem problem =
                catalogue::InspectDatabaseFile(file, 0, header);
            if (problem.kind == catalogue::DatabaseFileProblem::Missing)
                throw InstallError{kExitDamaged, QStringLiteral("%1 is missing").arg(file)};
            if (problem.kind == catalogue::DatabaseFileProblem::PendingChanges) {
                throw InstallError{kExitDamaged,
                                   QStringLiteral("%1 is being changed (%2 beside it holds "
                                                  "changes not yet written into it)")
                                       .arg(file, problem.reason)};
            }
            if (problem.kind != catalogue::DatabaseFileProblem::None) {
                throw InstallError{kExitDamaged,
                                   QStringLiteral("cannot read %1%2")
                                       .arg(file, problem.reason.isEmpty()
                                                      ? QString()
                                                      : QStringLiteral(": ") + problem.reason)};
            }
        }
        CopyFile(workgroup, stagedWorkgroup);
        CopyFile(catalogue, stagedCatalogue);
        // A catalogue built before the page checksums is installed in the form with them.
        if (!checker::HasContentCheck(stagedCatalogue)) {
            const std::string error =
                catalogue::AddPageCheck(QFile::encodeName(stagedCatalogue).constData());
            if (!error.empty()) {
                throw InstallError{kExitDamaged,
                                   QStringLiteral("%1 cannot be rewritten with its content "
                                                  "check: %2")
                                       .arg(catalogue, QString::fromStdString(error))};
            }
            Sync(stagedCatalogue);
        }
    } else if (catalogue::IsOldFormatFile(source)) {
        catalogue::jet::ImportOptions options;
        options.source = source;
        options.outDir = staging.Path();
        options.timeLimitSeconds = timeLimitSeconds;
        try {
            catalogue::jet::ImportCatalogue(options);
        } catch (const catalogue::jet::ImportError& e) {
            throw InstallError{e.ExitStatus(), QString::fromUtf8(e.what())};
        }
        Sync(stagedWorkgroup);
        Sync(stagedCatalogue);
    } else {
        throw InstallError{kExitDamaged,
                           QStringLiteral("%1 is neither a data folder nor a catalogue in the old "
                                          "Access format")
                               .arg(source)};
    }
    Sync(staging.Path());

    CheckStaged(staging);

    const QString catalogue = QDir(dataDir).filePath(QLatin1String(catalogue::kCatalogueFileName));
    const QString workgroup = QDir(dataDir).filePath(QLatin1String(catalogue::kWorkgroupFileName));
    KeepPermissions(stagedWorkgroup, workgroup);
    KeepPermissions(stagedCatalogue, catalogue);
    // The workgroup file first, the catalogue last (see the top of this file). Should the
    // second rename fail, the old workgroup file goes back, kept by a link until then.
    const QString oldWorkgroup = staging.File("previous-System.mdw");
    const bool kept = ::link(QFile::encodeName(workgroup).constData(),
                             QFile::encodeName(oldWorkgroup).constData()) == 0;
    Rename(stagedWorkgroup, workgroup);
    try {
        Rename(stagedCatalogue, catalogue);
    } catch (const InstallError&) {
        if (kept)
            ::rename(QFile::encodeName(oldWorkgroup).constData(),
                     QFile::encodeName(workgroup).constData());
        throw;
    }
    Sync(dataDir);

    PrintBytes("zelt-catalogue install: " + QFile::encodeName(catalogue) + " is in place (sha256 " +
               Sha256(catalogue).toLocal8Bit() + ")\n");
}

}  // namespace

int RunCatalogueInstall(const QStringList& args) {
    QStringList words;
    int timeLimitSeconds = 0;
    for (qsizetype i = 0; i < args.size(); ++i) {
        QString arg = args.at(i);
        QString value;
        const bool joined = arg.startsWith(QLatin1String("--")) && arg.contains(u'=');
        if (joined) {
            value = arg.mid(arg.indexOf(u'=') + 1);
            arg = arg.left(arg.indexOf(u'='));
        }
        if (arg == QLatin1String("--time-limit")) {
            if (!joined && i + 1 < args.size())
                value = args.at(++i);
            bool ok = false;
            timeLimitSeconds = value.toInt(&ok);
            if (!ok || timeLimitSeconds <= 0) {
                std::fprintf(stderr,
                             "zelt-catalogue install: --time-limit needs a number of "
                             "seconds\n%s",
                             kInstallUsage);
                return kExitUsage;
            }
        } else if (arg.startsWith(QLatin1String("--"))) {
            std::fprintf(stderr, "zelt-catalogue install: unknown option %s\n%s", qPrintable(arg),
                         kInstallUsage);
            return kExitUsage;
        } else {
            words << arg;
        }
    }
    if (words.size() != 2) {
        std::fprintf(stderr, "zelt-catalogue install: give the new issue and the data folder\n%s",
                     kInstallUsage);
        return kExitUsage;
    }
    try {
        Install(words.at(0), words.at(1), timeLimitSeconds);
    } catch (const InstallError& e) {
        std::fprintf(stderr, "zelt-catalogue install: %s; %s is unchanged\n",
                     e.Message().toUtf8().constData(), QFile::encodeName(words.at(1)).constData());
        return e.ExitStatus();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zelt-catalogue install: %s; %s is unchanged\n", e.what(),
                     QFile::encodeName(words.at(1)).constData());
        return kExitDamaged;
    }
    return 0;
}

}  // namespace cli
