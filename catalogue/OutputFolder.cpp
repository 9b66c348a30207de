/*
 * Prepares the folder a run writes into, makes a pair of temporary files with one suffix, and on
 * Commit syncs them and renames them over the final names. Until then, CleanUp removes the
 * temporaries and the folders the run made; it runs from the destructor or a failing constructor.
 * OnSignal does the same for SIGINT, SIGTERM and SIGHUP. The handler reads only g_cleanup, whose
 * fixed buffers MakeTemporaries fills for the one instance recorded in g_owner. A lock held on the
 * catalogue temporary lets RemoveLeftovers tell a live run's files from a dead one's.
 */
#include "catalogue/OutputFolder.h"

#include "catalogue/CatalogueBuilder.h"
#include "catalogue/PageCheck.h"
#include "files/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace catalogue {

namespace {

// Every refusal is an exception; the constructor catches it to undo what it has already made.
[[noreturn]] void Refuse(const QString& message) {
    throw std::runtime_error(message.toStdString());
}

// What the signal handler removes, kept in plain memory it may read.
struct SignalCleanup {
    // With more created folders than this, MakeTemporaries leaves the signal handler unarmed.
    static constexpr int kMaxFolders = 16;
    char catalogueTemp[PATH_MAX];
    char workgroupTemp[PATH_MAX];
    char workgroupJournal[PATH_MAX];      // SQLite's, while the workgroup file is written
    char folders[kMaxFolders][PATH_MAX];  // outermost first
    int folderCount;
    volatile pid_t helper;
    // Cleared first in the handler, so a second signal does not repeat the work.
    volatile sig_atomic_t armed;
    volatile sig_atomic_t signal;  // the signal that removed the files
};
SignalCleanup g_cleanup;
// The one OutputFolder whose paths are in g_cleanup, or null when no handler is armed.
const OutputFolder* g_owner = nullptr;
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
// The handlers in place before arming, in the order of kSignals; CleanUp, ForgetInChild and the
// handler itself put them back.
struct sigaction g_previous[std::size(kSignals)];

// Calls only unlink, rmdir, kill, sigaction and raise, which POSIX allows in a signal handler.
void OnSignal(int signal) {
    const int savedErrno = errno;
    if (g_cleanup.armed != 0) {
        g_cleanup.armed = 0;
        g_cleanup.signal = signal;
        if (g_cleanup.helper > 0)
            kill(g_cleanup.helper, SIGKILL);
        unlink(g_cleanup.workgroupJournal);
        unlink(g_cleanup.workgroupTemp);
        unlink(g_cleanup.catalogueTemp);
        // Runs backwards through the outermost-first list: rmdir removes only an empty folder, so
        // inner folders must go first.
        for (int i = g_cleanup.folderCount - 1; i >= 0; --i)
            rmdir(g_cleanup.folders[i]);
    }
    // The previous handler is put back before raise, so the signal meets the disposition it had
    // before the run.
    for (size_t i = 0; i < std::size(kSignals); ++i) {
        if (kSignals[i] == signal)
            sigaction(signal, &g_previous[i], nullptr);
    }
    errno = savedErrno;
    // As the run would have ended without us; where the signal was ignored the run goes on, and
    // stops at its next step (Interrupted).
    raise(signal);
}

// Returns false when the encoded path and its terminating NUL would not fit. Otherwise it copies
// size + 1 bytes, the NUL included: a 10-byte path copies 11.
bool CopyPath(char* into, const QString& path) {
    const QByteArray bytes = QFile::encodeName(path);
    if (bytes.size() >= PATH_MAX)
        return false;
    std::memcpy(into, bytes.constData(), static_cast<size_t>(bytes.size()) + 1);
    return true;
}

// A temporary catalogue file another run still holds is locked; a leftover is not.
bool InUse(const QString& path) {
    // O_NOFOLLOW makes a symbolic link fail to open, so it counts as in use; O_NONBLOCK keeps a
    // pipe from blocking.
    const int fd =
        open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return true;  // what cannot be looked at is left alone
    struct stat status {};
    const bool leftover =
        fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0;
    close(fd);
    return !leftover;
}

const QString kCatalogueTempPrefix = QStringLiteral(".%1.").arg(QLatin1String(kCatalogueFileName));
const QString kWorkgroupTempPrefix = QStringLiteral(".%1.").arg(QLatin1String(kWorkgroupFileName));

}  // namespace

OutputFolder::OutputFolder(const QString& path, bool force) : path_(path) {
    try {
        Create();
        const QString cataloguePath = CataloguePath();
        const QString workgroupPath = WorkgroupPath();
        if (!force) {
            // Without force, an existing final file stops the run; with it, the renames in Commit
            // replace them.
            for (const QString& existing : {cataloguePath, workgroupPath}) {
                if (QFileInfo::exists(existing))
                    Refuse(QStringLiteral("%1 exists already; give --force to replace it")
                               .arg(existing));
            }
        }
        RemoveLeftovers();
        MakeTemporaries();
    } catch (...) {
        // A constructor that throws gets no destructor call, so CleanUp runs here before the
        // rethrow.
        CleanUp();
        throw;
    }
}

OutputFolder::~OutputFolder() {
    CleanUp();
}

QString OutputFolder::CataloguePath() const {
    return QDir(path_).filePath(QLatin1String(kCatalogueFileName));
}

QString OutputFolder::WorkgroupPath() const {
    return QDir(path_).filePath(QLatin1String(kWorkgroupFileName));
}

// Walks up from the absolute path to the first ancestor that exists, prepending each missing
// folder, then makes them outermost first. With /a present, /a/b/c makes /a/b, then /a/b/c.
void OutputFolder::Create() {
    const QFileInfo info(path_);
    if (info.exists() && !info.isDir())
        Refuse(QStringLiteral("%1 is not a folder").arg(path_));
    if (info.exists())
        return;
    QStringList missing;
    QString folder = QDir::cleanPath(QDir(path_).absolutePath());
    while (!QFileInfo::exists(folder)) {
        missing.prepend(folder);
        const QString parent = QFileInfo(folder).path();
        if (parent == folder)
            break;
        folder = parent;
    }
    for (const QString& make : missing) {
        if (!QDir().mkdir(make))
            Refuse(QStringLiteral("%1: cannot create the folder").arg(path_));
        created_ << make;
    }
}

void OutputFolder::RemoveLeftovers() const {
    // A run's files share the suffix of its catalogue file, which it keeps locked; SQLite may
    // have left a journal beside the workgroup file of a run killed while writing it.
    static const QRegularExpression temporary(
        QStringLiteral(R"(^\.(?:ZELT2019-1\.mdb|System\.mdw)\.([A-Za-z0-9]{6})(?:-journal)?$)"));
    static const QRegularExpression building(
        QStringLiteral(R"(^(?:ZELT2019-1\.mdb|System\.mdw)\.building-(\d+)(?:-journal)?$)"));
    const QDir dir(path_);
    const QStringList names =
        dir.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        const QString file = dir.filePath(name);
        if (const auto match = temporary.match(name); match.hasMatch()) {
            const QString catalogueTemp = dir.filePath(kCatalogueTempPrefix + match.captured(1));
            // A temporary or its journal goes when the catalogue temporary with the same suffix is
            // missing or no longer locked.
            if (!QFileInfo::exists(catalogueTemp) || !InUse(catalogueTemp))
                QFile::remove(file);
        } else if (const auto old = building.match(name); old.hasMatch()) {
            // The names of earlier versions of the builder, which carry the process number.
            const long pid = std::strtol(old.captured(1).toLatin1().constData(), nullptr, 10);
            // The file is removed only when no such process exists; EPERM means the process exists
            // under another user, so the file stays.
            if (pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
                QFile::remove(file);
        }
    }
}

void OutputFolder::MakeTemporaries() {
    const QDir dir(path_);
    // mkostemp gives the catalogue temporary a fresh suffix, and the workgroup temporary reuses
    // it. When a workgroup file of that name already exists, both are dropped and another suffix
    // is tried, up to 100 times.
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray name = QFile::encodeName(dir.filePath(kCatalogueTempPrefix + "XXXXXX"));
        const int fd = mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0)
            Refuse(QStringLiteral("%1: cannot write in the folder").arg(path_));
        // The lock stays on lockFd_ until CleanUp closes it; InUse in a later run tests exactly
        // this lock.
        flock(fd, LOCK_EX | LOCK_NB);  // a new file: nobody else holds it
        const QString catalogueTemp = QFile::decodeName(name);
        const QString workgroupTemp = dir.filePath(kWorkgroupTempPrefix + catalogueTemp.right(6));
        const int other = open(QFile::encodeName(workgroupTemp).constData(),
                               O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (other < 0) {
            const int error = errno;
            unlink(name.constData());
            close(fd);
            if (error == EEXIST)
                continue;
            Refuse(QStringLiteral("%1: cannot write in the folder").arg(path_));
        }
        close(other);
        lockFd_ = fd;
        catalogueTemp_ = catalogueTemp;
        workgroupTemp_ = workgroupTemp;
        break;
    }
    if (catalogueTemp_.isEmpty())
        Refuse(QStringLiteral("%1: cannot write in the folder").arg(path_));

    // One run at a time answers the signals (a process makes one data folder at a time).
    if (g_owner != nullptr || created_.size() > SignalCleanup::kMaxFolders)
        return;
    bool fits = CopyPath(g_cleanup.catalogueTemp, catalogueTemp_) &&
                CopyPath(g_cleanup.workgroupTemp, workgroupTemp_) &&
                CopyPath(g_cleanup.workgroupJournal, workgroupTemp_ + QLatin1String("-journal"));
    g_cleanup.folderCount = 0;
    for (const QString& folder : created_)
        fits = fits && CopyPath(g_cleanup.folders[g_cleanup.folderCount++], folder);
    if (!fits)
        return;
    g_cleanup.helper = 0;
    g_cleanup.signal = 0;
    // Armed only after every path is copied and before the handlers are installed, so a signal
    // always sees complete data.
    g_cleanup.armed = 1;
    g_owner = this;
    for (size_t i = 0; i < std::size(kSignals); ++i) {
        struct sigaction action {};
        action.sa_handler = OnSignal;
        sigemptyset(&action.sa_mask);
        sigaction(kSignals[i], &action, &g_previous[i]);
    }
}

SqliteConnection OutputFolder::OpenCatalogueTemp() const {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(catalogueTemp_).constData(), &raw,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, PageCheckVfs());
    SqliteConnection db(raw);
    // The error reported is the open's code or, failing that, RequestPageCheck's.
    const int checked = rc == SQLITE_OK ? RequestPageCheck(raw) : rc;
    if (checked != SQLITE_OK) {
        Refuse(QStringLiteral("%1: cannot be created: %2")
                   .arg(CataloguePath(), QString::fromUtf8(sqlite3_errstr(checked))));
    }
    return db;
}

void OutputFolder::StopOnSignal(pid_t helper) {
    if (g_owner == this)
        g_cleanup.helper = helper;
}

// In a forked child the handler would otherwise remove the parent's files. Disarming here changes
// only the child's copy of this state.
void OutputFolder::ForgetInChild() {
    if (g_owner == nullptr)
        return;
    g_cleanup.armed = 0;
    for (size_t i = 0; i < std::size(kSignals); ++i)
        sigaction(kSignals[i], &g_previous[i], nullptr);
}

// The exit status is 128 plus the signal: SIGTERM, 15, gives 143.
Interrupted::Interrupted(int signal)
    : errors::Error(QStringLiteral("interrupted (%1); nothing was written")
                        .arg(QString::fromLocal8Bit(strsignal(signal))),
                    128 + signal, errors::kHttpInternal),
      signal(signal) {}

int OutputFolder::InterruptedBy() const {
    return g_owner == this ? static_cast<int>(g_cleanup.signal) : 0;
}

void OutputFolder::ThrowIfInterrupted() const {
    if (const int signal = InterruptedBy(); signal != 0)
        throw Interrupted(signal);
}

void OutputFolder::Commit() {
    // Files that the handler has already removed are never renamed.
    ThrowIfInterrupted();
    // The umask can only be read by setting it, so it is set and then restored; with 022 the files
    // become 0644.
    const mode_t mask = umask(0);
    umask(mask);
    // The workgroup file first: a temporary workgroup file never outlives its catalogue file.
    for (const auto& [temp, destination] :
         {std::pair{workgroupTemp_, WorkgroupPath()}, std::pair{catalogueTemp_, CataloguePath()}}) {
        const QByteArray from = QFile::encodeName(temp);
        if (chmod(from.constData(), 0666 & ~mask) != 0)  // temporary files are private
            Refuse(QStringLiteral("%1: cannot be written: %2")
                       .arg(destination, qt_error_string(errno)));
        // The files were written without syncs (for speed): they reach the disk before their
        // names replace the old ones, so a power cut leaves the old files or the whole new ones.
        if (const QString error = files::SyncFile(temp); !error.isEmpty())
            Refuse(QStringLiteral("%1: cannot be written: %2").arg(destination, error));
    }
    // A second loop, so that both files are set and synced before either one is renamed.
    for (const auto& [temp, destination] :
         {std::pair{workgroupTemp_, WorkgroupPath()}, std::pair{catalogueTemp_, CataloguePath()}}) {
        if (std::rename(QFile::encodeName(temp).constData(),
                        QFile::encodeName(destination).constData()) != 0)
            Refuse(QStringLiteral("%1: cannot be replaced: %2")
                       .arg(destination, qt_error_string(errno)));
    }
    files::SyncFolder(path_);
    committed_ = true;
    // With committed_ set, CleanUp only disarms and closes the lock, leaving the renamed files in
    // place.
    CleanUp();
}

void OutputFolder::CleanUp() {
    // Disarming comes first, so a signal during the removals below cannot race them.
    if (g_owner == this) {
        g_cleanup.armed = 0;
        g_cleanup.helper = 0;
        for (size_t i = 0; i < std::size(kSignals); ++i)
            sigaction(kSignals[i], &g_previous[i], nullptr);
        g_owner = nullptr;
    }
    if (!committed_) {
        if (!workgroupTemp_.isEmpty()) {
            QFile::remove(workgroupTemp_ + QLatin1String("-journal"));
            QFile::remove(workgroupTemp_);
        }
        if (!catalogueTemp_.isEmpty())
            QFile::remove(catalogueTemp_);
        // Innermost first; a folder that still holds other files stays.
        for (auto folder = created_.crbegin(); folder != created_.crend(); ++folder)
            QDir().rmdir(*folder);  // only when empty
        created_.clear();
    }
    workgroupTemp_.clear();
    catalogueTemp_.clear();
    if (lockFd_ >= 0) {
        close(lockFd_);
        lockFd_ = -1;
    }
}

}  // namespace catalogue
