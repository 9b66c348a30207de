#include "files/LineReader.h"

#include <unistd.h>

#include <cerrno>

namespace files {

LineReader::LineReader(int fd, qsizetype longest) : fd_(fd), longest_(longest) {}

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

LineReader::Result LineReader::Next(QByteArray& line) {
    line.clear();
    bool skipping = false;  // inside a line too long to keep
    for (;;) {
        if (skipLineFeed_ && start_ < buffer_.size()) {
            if (buffer_[start_] == '\n')
                ++start_;
            skipLineFeed_ = false;
        }
        qsizetype end = -1;
        for (qsizetype i = start_; i < buffer_.size(); ++i) {
            if (buffer_[i] == '\n' || buffer_[i] == '\r') {
                end = i;
                break;
            }
        }
        if (end >= 0) {
            const bool tooLong = skipping || end - start_ > longest_;
            if (!tooLong)
                line = buffer_.mid(start_, end - start_);
            skipLineFeed_ = buffer_[end] == '\r';
            start_ = end + 1;
            return tooLong ? Result::TooLong : Result::Line;
        }
        if (buffer_.size() - start_ > longest_) {
            // Too long already: what is held is dropped, and so is the rest up to its end.
            skipping = true;
            buffer_.clear();
            start_ = 0;
        }
        if (!Fill()) {
            if (!error_.isEmpty())
                return Result::Error;
            if (skipping) {
                buffer_.clear();
                start_ = 0;
                return Result::TooLong;
            }
            if (start_ < buffer_.size()) {
                line = buffer_.mid(start_);
                buffer_.clear();
                start_ = 0;
                return Result::Line;
            }
            return Result::End;
        }
    }
}

}  // namespace files
