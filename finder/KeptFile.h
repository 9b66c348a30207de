#pragma once

#include "catalogue/DBEngine.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

// What every file the finder keeps in the user's cache folder shares (the text search's rows,
// the guide's group lists): the key that ties a file to the catalogue as it is now, the checked
// layout, the atomic write and the read through a mapping that checks every byte before use.
//
// A kept file: a fixed header (its kind, the layout's version, the byte order, the body's size
// and checksum), then the body: sections one after the other, each its size in bytes (8 bytes)
// and its bytes, padded to a multiple of 8. The first section is the key.
namespace finder::kept {

// A file mapped read-only into memory, unmapped when the last holder lets go.
class Mapping final {
public:
    Mapping(const void* data, size_t size) : data_(data), size_(size) {}
    ~Mapping();
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;
    const char* Data() const { return static_cast<const char*>(data_); }
    size_t Size() const { return size_; }
    // Lets the system drop the pages until they are read again (from the file, as mapped).
    void Release() const;
    // The same for the whole pages of a stretch of the mapping.
    void Release(const char* from, size_t count) const;

private:
    const void* data_;
    size_t size_;
};

// The kind of a kept file: its name's start and end in the folder, the header's mark and the
// layout's version (a file of another version is stale and made again).
struct FileKind {
    QLatin1String prefix;
    QLatin1String suffix;
    char magic[8];
    uint32_t version;
};

// What a kept file of `database` made for `what` (a query, or a name and version of what is
// kept) must have been made from; empty when the catalogue file cannot be told (then nothing
// is kept).
QByteArray KeyOf(const catalogue::Database& database, const QString& what);

// The kept file of `database` for `what` in `folder`.
QString FilePath(const QString& folder, const FileKind& kind, const catalogue::Database& database,
                 const QString& what);

// Writes the sections (the key first) as a kept file of `kind` at `path`, whole (a temporary
// file renamed into place), then removes the folder's files of that kind beyond the newest few.
// Returns why it could not (the system's words), or an empty text once written.
QString WriteSections(const QString& path, const FileKind& kind,
                      const std::vector<QByteArrayView>& sections);

// The sections of the kept file at `path`, held in its mapping: nothing unless the file is of
// `kind`, whole (its checksum), holds exactly `count` sections and its key is `key`. The file
// counts as used now (the newest files are the ones kept).
struct Sections {
    std::shared_ptr<const Mapping> mapping;
    std::vector<QByteArrayView> sections;  // the key's included
};
// Keep: every page is read ahead and stays, for a file read all over after the check.
// LetGo: the pages are let go as the checksum passes them, for a file read only in part.
enum class Pages { Keep, LetGo };
std::optional<Sections> ReadSections(const QString& path, const FileKind& kind,
                                     const QByteArray& key, size_t count,
                                     Pages pages = Pages::Keep);

template <typename T>
void Append(QByteArray& out, T value) {
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

void AppendText(QByteArray& out, const QByteArray& text);

// A vector's bytes, as a section.
template <typename T>
QByteArrayView BytesOf(const std::vector<T>& v) {
    return QByteArrayView(reinterpret_cast<const char*>(v.data()),
                          static_cast<qsizetype>(v.size() * sizeof(T)));
}

// Reads the fields of a small section.
class Fields final {
public:
    explicit Fields(QByteArrayView bytes) : bytes_(bytes) {}
    template <typename T>
    bool Take(T& value) {
        if (bytes_.size() - at_ < static_cast<qsizetype>(sizeof value))
            return false;
        std::memcpy(&value, bytes_.data() + at_, sizeof value);
        at_ += static_cast<qsizetype>(sizeof value);
        return true;
    }
    bool TakeText(QByteArray& text);
    bool AtEnd() const { return at_ == bytes_.size(); }

private:
    QByteArrayView bytes_;
    qsizetype at_ = 0;
};

// A section copied into a vector of T; false when its size is not a whole number of them.
template <typename T>
bool ToVector(QByteArrayView bytes, std::vector<T>& out) {
    if (bytes.size() % static_cast<qsizetype>(sizeof(T)) != 0)
        return false;
    out.resize(static_cast<size_t>(bytes.size()) / sizeof(T));
    if (!out.empty())
        std::memcpy(out.data(), bytes.data(), static_cast<size_t>(bytes.size()));
    return true;
}

// A section read in place as an array of T (sections start 8-byte aligned in a page-aligned
// mapping); false when its size is not a whole number of them.
template <typename T>
bool InPlace(QByteArrayView bytes, const T*& first, size_t& count) {
    if (bytes.size() % static_cast<qsizetype>(sizeof(T)) != 0 ||
        reinterpret_cast<uintptr_t>(bytes.data()) % alignof(T) != 0)
        return false;
    first = reinterpret_cast<const T*>(bytes.data());
    count = static_cast<size_t>(bytes.size()) / sizeof(T);
    return true;
}

// Offsets into a buffer of `size` bytes: from 0, never falling, the last at its end.
bool OffsetsFit(const std::vector<uint32_t>& starts, qsizetype size);

}  // namespace finder::kept
