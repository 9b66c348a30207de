#include "files/LineReader.h"

#include <QLocale>

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace files {

LineReader::LineReader(int fd, qsizetype longest) : fd_(fd), longest_(longest) {}

// Everything is already read: Fill() finds the end at once.
LineReader::LineReader(QByteArray bytes, qsizetype longest)
    : fd_(-1), longest_(longest), buffer_(std::move(bytes)), end_(true) {}

QString LineReader::TooLongText(qsizetype longest) {
    return QStringLiteral("the line is longer than %1 bytes; it is skipped")
        .arg(QLocale(QLocale::English).toString(longest));
}

bool LineReader::Fill() {
    if (end_)
        return false;
    // The unread rest moves to the front, so the buffer never grows past a line and a read.
    if (start_ > 0) {
        buffer_.remove(0, start_);
        start_ = 0;
    }
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd_, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error_ = qt_error_string(errno);
            end_ = true;
            return false;
        }
        if (n == 0) {
            end_ = true;
            return false;
        }
        buffer_.append(chunk, n);
        return true;
    }
}

namespace {

// The first CR or LF in [from, to), or null.
const char* FindLineEnd(const char* from, const char* to) {
    const auto size = static_cast<size_t>(to - from);
    const auto* lineFeed = static_cast<const char*>(std::memchr(from, '\n', size));
    const size_t before = lineFeed != nullptr ? static_cast<size_t>(lineFeed - from) : size;
    const auto* carriageReturn = static_cast<const char*>(std::memchr(from, '\r', before));
    return carriageReturn != nullptr ? carriageReturn : lineFeed;
}

}  // namespace

LineReader::Result LineReader::Next(QByteArray& line) {
    line.clear();
    bool skipping = false;  // inside a line too long to keep
    qsizetype scanned = 0;  // unread bytes already known to hold no line end
    for (;;) {
        if (skipLineFeed_ && start_ < buffer_.size()) {
            if (buffer_.at(start_) == '\n')
                ++start_;
            skipLineFeed_ = false;
        }
        const char* const begin = buffer_.constData() + start_;
        const qsizetype available = buffer_.size() - start_;
        if (const char* end = FindLineEnd(begin + scanned, begin + available); end != nullptr) {
            const qsizetype length = end - begin;
            const bool tooLong = skipping || length > longest_;
            if (!tooLong)
                line = QByteArray(begin, length);
            skipLineFeed_ = *end == '\r';
            start_ += length + 1;
            return tooLong ? Result::TooLong : Result::Line;
        }
        scanned = available;
        if (available > longest_) {
            // Too long already: what is held is dropped, and so is the rest up to its end.
            skipping = true;
            buffer_.clear();
            start_ = 0;
            scanned = 0;
        }
        if (!Fill()) {
            if (!error_.isEmpty())
                return Result::Error;
            const qsizetype rest = buffer_.size() - start_;
            const QByteArray last = buffer_.mid(start_);
            buffer_.clear();
            start_ = 0;
            if (skipping)
                return Result::TooLong;
            if (rest > 0) {
                if (rest > longest_)
                    return Result::TooLong;
                line = last;
                return Result::Line;
            }
            return Result::End;
        }
    }
}

}  // namespace files
