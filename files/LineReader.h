#pragma once

#include <QByteArray>
#include <QString>

// Reads a file or a stream line by line with bounded memory: a line ends at LF, CR LF or a lone
// CR (files from any system), and a line longer than the limit is reported and skipped without
// being held, however long it is.
namespace files {

class LineReader final {
public:
    enum class Result {
        Line,     // `line` holds the next line, without its line end
        TooLong,  // the next line was longer than the limit; it was skipped
        End,
        Error,  // a read failed; ErrorString() says why
    };

    static constexpr qsizetype kLongestLine = 64 * 1024;

    // Reads from an open descriptor, which stays the caller's.
    explicit LineReader(int fd, qsizetype longest = kLongestLine);
    // Reads the lines of bytes already in memory (a request's body) by the same rule.
    explicit LineReader(QByteArray bytes, qsizetype longest = kLongestLine);
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    Result Next(QByteArray& line);
    const QString& ErrorString() const { return error_; }

    // What a batch says of a line it skipped for its length.
    static QString TooLongText(qsizetype longest = kLongestLine);

private:
    bool Fill();  // false at the end or on an error

    int fd_;
    qsizetype longest_;
    QByteArray buffer_;
    qsizetype start_ = 0;        // where the unread bytes begin
    bool skipLineFeed_ = false;  // the last line ended in CR: a LF right after belongs to it
    bool end_ = false;
    QString error_;
};

}  // namespace files
