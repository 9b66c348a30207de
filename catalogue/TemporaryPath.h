#pragma once

#include <QFile>
#include <QString>

#include <cstdio>
#include <stdexcept>

namespace catalogue {

// A file being written under a temporary name: removed when it goes out of scope unless it was
// moved into place, so a failed build never leaves a half-written catalogue behind.
class TemporaryPath final {
public:
    explicit TemporaryPath(QString path) : path_(std::move(path)) { QFile::remove(path_); }
    ~TemporaryPath() {
        if (!path_.isEmpty())
            QFile::remove(path_);
    }
    TemporaryPath(const TemporaryPath&) = delete;
    TemporaryPath& operator=(const TemporaryPath&) = delete;
    const QString& Path() const { return path_; }
    // Moves the file into place, replacing what stood there; throws std::runtime_error on failure.
    void RenameTo(const QString& target) {
        if (std::rename(QFile::encodeName(path_).constData(),
                        QFile::encodeName(target).constData()) != 0)
            throw std::runtime_error(
                QStringLiteral("%1: cannot be replaced").arg(target).toStdString());
        path_.clear();
    }

private:
    QString path_;
};

}  // namespace catalogue
