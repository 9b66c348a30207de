#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <vector>

// Writing a file so that nothing is lost when the disk fills or the machine stops halfway, and
// reading what the programs are given without waiting on a pipe or filling memory from a device.
// The one home of both for every program.
namespace files {

// Writes bytes to path, replacing the file there only once the new one is complete on disk: the
// bytes go to a temporary file beside it, every write is checked, the file is synced and closed,
// then renamed over the old one (and the folder synced). On any failure the old file stays as it
// was and the temporary one is removed. A symbolic link is written through to its target, and the
// permissions of a file replaced are kept. Returns the system's words for what failed ("No space
// left on device"), or an empty text when the file is written.
QString WriteAtomically(const QString& path, const QByteArray& bytes);
// The same for a file made of pieces written one after the other, so that a large file made of
// buffers held elsewhere is not first copied into one.
QString WriteAtomically(const QString& path, const std::vector<QByteArrayView>& pieces);

// Syncs a file written by other means (a database) to disk; the system's words on failure.
QString SyncFile(const QString& path);
// Syncs a folder, so that files renamed into it stay there after a power cut (best effort).
void SyncFolder(const QString& path);

// The most read from a file or a stream given to a program: quotes and lists of codes are far
// smaller.
constexpr qint64 kLargestInput = 64 * 1024 * 1024;

// What a program was given to read: a regular file or standard input ("-"), read whole.
struct Input {
    enum class Status {
        Read,
        CannotOpen,  // missing, no permission, or not a regular file (a pipe, a device)
        ReadError,   // opened, but a read failed: what was read is no whole input
        TooLarge,    // more than the limit (counted on what was read, not on a stated size)
    };
    Status status = Status::Read;
    QByteArray bytes;
    QString error;  // the system's words, or what was refused
};
// Opens path for reading, or gives standard input's descriptor for "-" (the caller closes any
// other). Only a regular file is opened where a file is named: -1 and the reason otherwise.
int OpenInput(const QString& path, QString& error);
// Closes an input's descriptor when it goes; standard input is left open.
class InputDescriptor {
public:
    explicit InputDescriptor(int fd) : fd_(fd) {}
    ~InputDescriptor();
    InputDescriptor(const InputDescriptor&) = delete;
    InputDescriptor& operator=(const InputDescriptor&) = delete;

private:
    int fd_;
};
// Reads path whole, or standard input for "-". Only a regular file is read where a file is named
// (a pipe would wait forever, a device would never end); standard input is read as a stream.
Input ReadInput(const QString& path, qint64 limit = kLargestInput);

// True when both name the same file (the same device and inode), also through other names.
bool SameFile(const QString& a, const QString& b);
// True when path names the file open on standard input.
bool IsStandardInput(const QString& path);

}  // namespace files
