/*
 * Replaces files through a temporary file and a rename, and opens and reads the inputs a program
 * is given. WriteAtomically resolves the target, makes a TemporaryFile beside it, copies the old
 * file's mode and owner, writes every piece with WriteAll, syncs, closes and renames it, then
 * calls Keep() so the destructor no longer unlinks it, and syncs the folder. ReadInput opens
 * through OpenInput, lets an InputDescriptor close the descriptor on every return, and reads up to
 * a limit. SameFile and IsStandardInput compare files by device and inode.
 */
#include "files/SafeFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace files {

namespace {

QString SystemWords(int error) {
    return qt_error_string(error);
}

// The temporary file beside the target; removed unless it was renamed into place.
class TemporaryFile final {
public:
    TemporaryFile() = default;
    // Every early return of WriteAtomically lands here, so the temporary file is closed and
    // unlinked unless Keep() emptied its name.
    ~TemporaryFile() {
        if (fd_ >= 0)
            ::close(fd_);
        if (!name_.isEmpty())
            ::unlink(name_.constData());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // Created with the usual permissions (0666 less the umask), under a name nobody else holds.
    bool Create(const QString& folder, const QString& fileName, int& error) {
        static const char kLetters[] =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
        // Only EEXIST leads to another of the 100 tries; any other failure, such as a missing
        // folder or no permission, ends at once with its errno.
        for (int attempt = 0; attempt < 100; ++attempt) {
            QString suffix;
            for (int i = 0; i < 6; ++i)
                suffix += QLatin1Char(kLetters[QRandomGenerator::global()->bounded(62)]);
            // For folder "/a", file "q.txt" and suffix "Xy12ab" this is "/a/.q.txt.Xy12ab":
            // hidden, and in the target's folder, so the rename stays on one file system.
            const QByteArray name =
                QFile::encodeName(folder + u'/' + u'.' + fileName + u'.' + suffix);
            // O_EXCL with O_CREAT fails with EEXIST when the name is taken, and O_NOFOLLOW refuses
            // a link standing at that name.
            const int fd = ::open(name.constData(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
            if (fd >= 0) {
                fd_ = fd;
                name_ = name;
                return true;
            }
            if (errno != EEXIST) {
                error = errno;
                return false;
            }
        }
        error = EEXIST;
        return false;
    }
    int Fd() const { return fd_; }
    const QByteArray& Name() const { return name_; }
    // The file is closed; its errors (a late write failure) are reported.
    bool Close(int& error) {
        // The descriptor is forgotten before closing, so the destructor never closes it a second
        // time, even when close fails.
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0 && errno != EINTR) {
            error = errno;
            return false;
        }
        return true;
    }
    void Keep() { name_.clear(); }

private:
    int fd_ = -1;
    QByteArray name_;
};

// Loops over partial writes and retries on EINTR; a write of zero bytes is reported as ENOSPC so
// the loop cannot spin.
bool WriteAll(int fd, const char* data, qint64 size, int& error) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            return false;
        }
        if (n == 0) {
            error = ENOSPC;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

}  // namespace

QString WriteAtomically(const QString& path, const QByteArray& bytes) {
    return WriteAtomically(path, std::vector<QByteArrayView>{QByteArrayView(bytes)});
}

QString WriteAtomically(const QString& path, const std::vector<QByteArrayView>& pieces) {
    // Through a link to the file it names, as editors do; a dangling link is replaced.
    QString target = QFileInfo(path).absoluteFilePath();
    // A link is followed only when its target exists; for a dangling link the rename replaces the
    // link itself.
    if (const QFileInfo info(path); info.isSymLink() && info.exists())
        target = info.canonicalFilePath();
    const QByteArray targetName = QFile::encodeName(target);
    struct stat existing {};
    // stat follows links; a target that is not a regular file is refused before any temporary file
    // is made.
    const bool replacing = ::stat(targetName.constData(), &existing) == 0;
    if (replacing && !S_ISREG(existing.st_mode))
        return QStringLiteral("it is not a regular file");
    const QFileInfo targetInfo(target);
    int error = 0;
    TemporaryFile temporary;
    if (!temporary.Create(targetInfo.absolutePath(), targetInfo.fileName(), error))
        return SystemWords(error);
    // The mask keeps the permission bits with setuid, setgid and sticky, and drops the file type.
    if (replacing) {
        ::fchmod(temporary.Fd(), existing.st_mode & 07777);
        // Only root may give a file away; for anyone else the owner is already theirs.
        if (::fchown(temporary.Fd(), existing.st_uid, existing.st_gid) != 0) {
        }
    }
    for (const QByteArrayView piece : pieces) {
        if (!WriteAll(temporary.Fd(), piece.data(), piece.size(), error))
            return SystemWords(error);
    }
    // The data reaches the disk before the rename, so the name never points at a half-written
    // file.
    if (::fsync(temporary.Fd()) != 0)
        return SystemWords(errno);
    if (!temporary.Close(error))
        return SystemWords(error);
    // The rename swaps the target in one step; when it fails the old file is untouched and the
    // destructor removes the temporary one.
    if (::rename(temporary.Name().constData(), targetName.constData()) != 0)
        return SystemWords(errno);
    temporary.Keep();
    SyncFolder(targetInfo.absolutePath());
    return QString();
}

QString SyncFile(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return SystemWords(errno);
    const int synced = ::fsync(fd);
    // errno is taken before close, which could change it.
    const int error = errno;
    ::close(fd);
    return synced == 0 ? QString() : SystemWords(error);
}

void SyncFolder(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);  // some file systems cannot sync a folder; the rename stands either way
    ::close(fd);
}

int OpenInput(const QString& path, QString& error) {
    // Standard input is handed back without the regular-file check.
    if (path == QLatin1String("-"))
        return STDIN_FILENO;
    // Opened without waiting (a pipe would block the open itself), then looked at.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = SystemWords(errno);
        return -1;
    }
    struct stat status {};
    // When fstat fails the zeroed status is no folder, so the reason given is "it is not a regular
    // file".
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        error = S_ISDIR(status.st_mode) ? QStringLiteral("it is a folder")
                                        : QStringLiteral("it is not a regular file");
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

InputDescriptor::~InputDescriptor() {
    if (fd_ >= 0 && fd_ != STDIN_FILENO)
        ::close(fd_);
}

Input ReadInput(const QString& path, qint64 limit) {
    Input input;
    const int fd = OpenInput(path, input.error);
    if (fd < 0) {
        input.status = Input::Status::CannotOpen;
        return input;
    }
    const InputDescriptor closer(fd);
    // A regular file's stated size saves growing the buffer step by step; what is read counts.
    if (struct stat status{}; ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode))
        input.bytes.reserve(static_cast<qsizetype>(std::min<qint64>(status.st_size, limit)));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            input.status = Input::Status::ReadError;
            input.error = SystemWords(errno);
            input.bytes.clear();
            return input;
        }
        if (n == 0)
            break;
        // Checked before appending: with the 64 MB default the message reads "more than 64 MB",
        // and the bytes are cleared so no partial input is returned.
        if (input.bytes.size() + n > limit) {
            input.status = Input::Status::TooLarge;
            input.error = QStringLiteral("it holds more than %1 MB").arg(limit / (1024 * 1024));
            input.bytes.clear();
            return input;
        }
        input.bytes.append(buffer, n);
    }
    return input;
}

bool SameFile(const QString& a, const QString& b) {
    struct stat first {};
    struct stat second {};
    // False when either name cannot be stated.
    return ::stat(QFile::encodeName(a).constData(), &first) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool IsStandardInput(const QString& path) {
    struct stat in {};
    struct stat named {};
    // Only a regular file on standard input can match; a pipe or terminal never does.
    return ::fstat(STDIN_FILENO, &in) == 0 && S_ISREG(in.st_mode) &&
           ::stat(QFile::encodeName(path).constData(), &named) == 0 && in.st_dev == named.st_dev &&
           in.st_ino == named.st_ino;
}

}  // namespace files
