#include "finder/KeptIndex.h"

#include "finder/TextSearchIndex.h"

#include "catalogue/DatabaseFile.h"
#include "catalogue/PageCheck.h"
#include "files/SafeFile.h"
#include "settings/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#define XXH_INLINE_ALL
#include <xxhash.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <optional>
#include <vector>

namespace finder {

// The rows' buffers as the kept file holds them, written and read back.
struct KeptIndexAccess {
    static QString Keep(const QString& path, const QByteArray& key, const TextSearchIndex& index);
    static std::shared_ptr<const TextSearchIndex> Load(const QString& path, const QByteArray& key,
                                                       const QString& sql);
};

namespace kept {

namespace {

// The layout of the file; a file of another version is read as stale and rebuilt.
constexpr uint32_t kFormatVersion = 1;
constexpr char kMagic[8] = {'Z', 'E', 'L', 'T', 'R', 'O', 'W', 'S'};
constexpr uint32_t kByteOrder = 0x01020304;
// Kept files of other catalogues left in the folder besides the newest ones are removed.
constexpr int kFilesKept = 4;
// Pages of the catalogue whose bytes are part of the key (a few milliseconds' reading).
constexpr int64_t kPagesSampled = 64;
const QLatin1String kPrefix("textsearch-");
const QLatin1String kSuffix(".rows");

// The fixed start of a kept file; the body (the sections) follows.
struct Header {
    char magic[8];
    uint32_t version;
    uint32_t byteOrder;
    uint64_t bodySize;
    uint64_t checksum;  // of the body
};
static_assert(sizeof(Header) == 32);

template <typename T>
void Append(QByteArray& out, T value) {
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

void AppendText(QByteArray& out, const QByteArray& text) {
    Append(out, static_cast<uint32_t>(text.size()));
    out.append(text);
}

// Reads pread's whole count or fails.
bool ReadAt(int fd, char* into, size_t size, off_t at) {
    while (size > 0) {
        const ssize_t n = ::pread(fd, into, size, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        into += n;
        size -= static_cast<size_t>(n);
        at += n;
    }
    return true;
}

// A file mapped read-only into memory, unmapped when the last holder lets go.
class Mapping final {
public:
    Mapping(const void* data, size_t size) : data_(data), size_(size) {}
    ~Mapping() { ::munmap(const_cast<void*>(data_), size_); }
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;
    const char* Data() const { return static_cast<const char*>(data_); }
    size_t Size() const { return size_; }

private:
    const void* data_;
    size_t size_;
};

class Descriptor final {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Fd() const { return fd_; }

private:
    int fd_;
};

// Reads the sections of a body one after the other, never past its end.
class Reader final {
public:
    Reader(const char* data, size_t size) : p_(data), end_(data + size) {}
    // The next section's bytes, or nothing when the body ends first.
    std::optional<QByteArrayView> Section() {
        uint64_t size = 0;
        if (static_cast<size_t>(end_ - p_) < sizeof size)
            return std::nullopt;
        std::memcpy(&size, p_, sizeof size);
        p_ += sizeof size;
        const uint64_t padded = (size + 7) & ~uint64_t{7};
        if (size > static_cast<uint64_t>(end_ - p_) || padded > static_cast<uint64_t>(end_ - p_))
            return std::nullopt;
        const QByteArrayView bytes(p_, static_cast<qsizetype>(size));
        p_ += padded;
        return bytes;
    }
    bool AtEnd() const { return p_ == end_; }

private:
    const char* p_;
    const char* end_;
};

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
    bool TakeText(QByteArray& text) {
        uint32_t size = 0;
        if (!Take(size) || static_cast<qsizetype>(size) > bytes_.size() - at_)
            return false;
        text = QByteArray(bytes_.data() + at_, static_cast<qsizetype>(size));
        at_ += static_cast<qsizetype>(size);
        return true;
    }
    bool AtEnd() const { return at_ == bytes_.size(); }

private:
    QByteArrayView bytes_;
    qsizetype at_ = 0;
};

template <typename T>
bool ToVector(QByteArrayView bytes, std::vector<T>& out) {
    if (bytes.size() % static_cast<qsizetype>(sizeof(T)) != 0)
        return false;
    out.resize(static_cast<size_t>(bytes.size()) / sizeof(T));
    if (!out.empty())
        std::memcpy(out.data(), bytes.data(), static_cast<size_t>(bytes.size()));
    return true;
}

// Offsets into a buffer of `size` bytes: from 0, never falling, the last at its end.
bool OffsetsFit(const std::vector<uint32_t>& starts, qsizetype size) {
    if (starts.empty() || starts.front() != 0 || starts.back() != static_cast<uint64_t>(size))
        return false;
    return std::is_sorted(starts.begin(), starts.end());
}

uint64_t PageHash(int fd, int64_t fileSize, uint32_t pageSize, int64_t page) {
    const int64_t at = page * static_cast<int64_t>(pageSize);
    const auto size = static_cast<size_t>(std::min<int64_t>(pageSize, fileSize - at));
    std::vector<char> bytes(size);
    if (size == 0 || !ReadAt(fd, bytes.data(), size, static_cast<off_t>(at)))
        return 0;
    return XXH3_64bits(bytes.data(), size);
}

// Removes the kept files of the folder beyond the newest few (other catalogues' and issues').
void RemoveOldFiles(const QString& folder) {
    const QFileInfoList files =
        QDir(folder).entryInfoList({kPrefix + u'*' + kSuffix}, QDir::Files, QDir::Time);
    for (qsizetype i = kFilesKept; i < files.size(); ++i)
        QFile::remove(files.at(i).absoluteFilePath());
}

}  // namespace

QString CacheFolder() {
    const std::optional<settings::Value> setting = settings::Settings().Find(
        QStringLiteral("cache"), QStringLiteral("folder"), settings::Settings::Empty::Skipped);
    if (setting) {
        // A folder written in a settings file as a relative path lies beside that file.
        if (!setting->file.isEmpty())
            return QFileInfo(setting->file).dir().filePath(setting->text);
        return setting->text;
    }
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    return cache.isEmpty() ? QString() : cache + QStringLiteral("/zelt");
}

QByteArray KeyOf(const catalogue::Database& database, const QString& sql) {
    const std::shared_ptr<const catalogue::PinnedFile>& file = database.File();
    if (!file || !file->IsOpen())
        return {};
    // The file as it is now must be the one opened: a file written over since may mix issues.
    const std::optional<catalogue::FileIdentity> now = file->Now();
    if (!now || !(*now == file->Identity()))
        return {};
    unsigned char header[100] = {};
    if (now->size < static_cast<int64_t>(sizeof header) ||
        !ReadAt(file->Descriptor(), reinterpret_cast<char*>(header), sizeof header, 0))
        return {};
    const uint32_t pageSize = catalogue::HeaderPageSize(header, sizeof header);
    if (pageSize == 0)
        return {};
    const int64_t lastPage = (now->size - 1) / pageSize;
    QByteArray key;
    Append(key, kFormatVersion);
    AppendText(key, QByteArray(qVersion()));  // the case folding follows Qt's tables
    AppendText(key, QFileInfo(database.Name()).absoluteFilePath().toUtf8());
    AppendText(key, sql.toUtf8());
    Append(key, now->device);
    Append(key, now->inode);
    Append(key, now->size);
    Append(key, now->modifiedNs);
    Append(key, now->changeCounter);
    key.append(reinterpret_cast<const char*>(header), sizeof header);
    // The first and last page, and pages spread over the file between them: a file written
    // over in place with its size and times put back still differs there (every page of a
    // small file is read).
    const int64_t step = std::max<int64_t>(1, lastPage / kPagesSampled);
    for (int64_t page = 0; page < lastPage; page += step)
        Append(key, PageHash(file->Descriptor(), now->size, pageSize, page));
    Append(key, PageHash(file->Descriptor(), now->size, pageSize, lastPage));
    return key;
}

QString FilePath(const QString& folder, const catalogue::Database& database, const QString& sql) {
    const QByteArray name =
        QFileInfo(database.Name()).absoluteFilePath().toUtf8() + '\0' + sql.toUtf8();
    return folder + u'/' + kPrefix +
           QString::number(XXH3_64bits(name.constData(), static_cast<size_t>(name.size())), 16)
               .rightJustified(16, u'0') +
           kSuffix;
}

std::shared_ptr<const TextSearchIndex> Load(const QString& folder,
                                            const catalogue::Database& database,
                                            const QString& sql) {
    if (folder.isEmpty())
        return nullptr;
    const QByteArray key = KeyOf(database, sql);
    if (key.isEmpty())
        return nullptr;
    return KeptIndexAccess::Load(FilePath(folder, database, sql), key, sql);
}

QString Keep(const QString& folder, const catalogue::Database& database,
             const TextSearchIndex& index) {
    if (folder.isEmpty())
        return QStringLiteral("there is no cache folder");
    const QByteArray key = KeyOf(database, index.Sql());
    if (key.isEmpty())
        return QStringLiteral("the catalogue file cannot be told from others");
    if (!QDir().mkpath(folder))
        return QStringLiteral("the folder %1 cannot be made").arg(folder);
    const QString error =
        KeptIndexAccess::Keep(FilePath(folder, database, index.Sql()), key, index);
    if (error.isEmpty())
        RemoveOldFiles(folder);
    return error;
}

std::shared_ptr<const TextSearchIndex> LoadOrRead(catalogue::Database& database, const QString& sql,
                                                  const std::function<void()>& checkStop,
                                                  const QString& folder) {
    if (auto rows = Load(folder, database, sql))
        return rows;
    auto rows = std::make_shared<const TextSearchIndex>(database, sql, checkStop);
    // Kept only when the catalogue was not written over while it was read (the key is then
    // empty); a folder that cannot be written leaves the rows as read.
    if (!folder.isEmpty())
        Keep(folder, database, *rows);
    return rows;
}

}  // namespace kept

// ---- the file -----------------------------------------------------------------------------------
//
// The header (kept::Header), then the body: sections one after the other, each its size in bytes
// (8 bytes) and its bytes, padded to a multiple of 8. The sections: the key, the columns (the
// rows' count, the three column indexes, the column names), text_, textStart_, folded_,
// rowStart_, typeOf_, flags_, and the folded characters' bytes (codeOf_). Numbers in the byte
// order of the machine (a file from another is read as stale).

QString KeptIndexAccess::Keep(const QString& path, const QByteArray& key,
                              const TextSearchIndex& index) {
    using namespace kept;
    if (!index.oddTypes_.empty())
        return QStringLiteral("rows with types of other kinds are not kept");
    QByteArray columns;
    Append(columns, index.RowCount());
    Append(columns, static_cast<int32_t>(index.item_));
    Append(columns, static_cast<int32_t>(index.description_));
    Append(columns, static_cast<int32_t>(index.type_));
    Append(columns, static_cast<uint32_t>(index.columns_.size()));
    for (const QString& column : index.columns_)
        AppendText(columns, column.toUtf8());
    QByteArray codes;
    Append(codes, static_cast<uint32_t>(index.codeOf_.size()));
    for (const auto& [folded, code] : index.codeOf_) {
        Append(codes, static_cast<uint32_t>(folded));
        Append(codes, static_cast<uint32_t>(code));
    }
    auto view = [](const auto& v) {
        return QByteArrayView(reinterpret_cast<const char*>(v.data()),
                              static_cast<qsizetype>(v.size() * sizeof v[0]));
    };
    const std::vector<QByteArrayView> sections = {key,
                                                  columns,
                                                  index.text_,
                                                  view(index.textStart_),
                                                  index.folded_,
                                                  view(index.rowStart_),
                                                  view(index.typeOf_),
                                                  view(index.flags_),
                                                  codes};
    // The pieces written: the header, then each section's size, bytes and padding.
    std::deque<QByteArray> framing;
    std::vector<QByteArrayView> pieces;
    framing.emplace_back(static_cast<qsizetype>(sizeof(Header)), '\0');
    pieces.emplace_back(framing.back());
    static const char kZeros[8] = {};
    XXH3_state_t* state = XXH3_createState();
    if (state == nullptr)
        return QStringLiteral("out of memory");
    XXH3_64bits_reset(state);
    uint64_t bodySize = 0;
    auto add = [&](QByteArrayView piece) {
        XXH3_64bits_update(state, piece.data(), static_cast<size_t>(piece.size()));
        bodySize += static_cast<uint64_t>(piece.size());
        pieces.push_back(piece);
    };
    for (const QByteArrayView section : sections) {
        QByteArray size;
        Append(size, static_cast<uint64_t>(section.size()));
        framing.push_back(size);
        add(framing.back());
        add(section);
        if (const qsizetype pad = (8 - section.size() % 8) % 8; pad != 0)
            add(QByteArrayView(kZeros, pad));
    }
    Header header{};
    std::memcpy(header.magic, kMagic, sizeof kMagic);
    header.version = kFormatVersion;
    header.byteOrder = kByteOrder;
    header.bodySize = bodySize;
    header.checksum = XXH3_64bits_digest(state);
    XXH3_freeState(state);
    std::memcpy(framing.front().data(), &header, sizeof header);
    return files::WriteAtomically(path, pieces);
}

std::shared_ptr<const TextSearchIndex> KeptIndexAccess::Load(const QString& path,
                                                             const QByteArray& key,
                                                             const QString& sql) {
    using namespace kept;
    const Descriptor file(
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    struct stat info {};
    if (file.Fd() < 0 || ::fstat(file.Fd(), &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_size < static_cast<off_t>(sizeof(Header)))
        return nullptr;
    const auto size = static_cast<size_t>(info.st_size);
    // Read ahead in one go: every page is read by the checksum anyway.
    void* data = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, file.Fd(), 0);
    if (data == MAP_FAILED)
        return nullptr;
    auto mapping = std::make_shared<const Mapping>(data, size);
    Header header{};
    std::memcpy(&header, mapping->Data(), sizeof header);
    const char* const body = mapping->Data() + sizeof header;
    if (std::memcmp(header.magic, kMagic, sizeof kMagic) != 0 || header.version != kFormatVersion ||
        header.byteOrder != kByteOrder || header.bodySize != size - sizeof header ||
        XXH3_64bits(body, static_cast<size_t>(header.bodySize)) != header.checksum)
        return nullptr;

    Reader reader(body, static_cast<size_t>(header.bodySize));
    std::optional<QByteArrayView> sections[9];
    for (auto& section : sections) {
        section = reader.Section();
        if (!section)
            return nullptr;
    }
    if (!reader.AtEnd() || *sections[0] != QByteArrayView(key))
        return nullptr;

    std::shared_ptr<TextSearchIndex> index(new TextSearchIndex);
    Fields columns(*sections[1]);
    uint32_t rows = 0, columnCount = 0;
    int32_t item = -1, description = -1, type = -1;
    if (!columns.Take(rows) || !columns.Take(item) || !columns.Take(description) ||
        !columns.Take(type) || !columns.Take(columnCount) || columnCount > 64)
        return nullptr;
    for (uint32_t i = 0; i < columnCount; ++i) {
        QByteArray name;
        if (!columns.TakeText(name))
            return nullptr;
        index->columns_ << QString::fromUtf8(name);
    }
    const auto inColumns = [&](int32_t column) {
        return column >= 0 && column < static_cast<int32_t>(columnCount);
    };
    if (!columns.AtEnd() || !inColumns(item) || !inColumns(description) || !inColumns(type))
        return nullptr;
    index->item_ = item;
    index->description_ = description;
    index->type_ = type;

    // The buffers stay in the mapping; the offsets are copied (and checked against them).
    index->text_ = QByteArray::fromRawData(sections[2]->data(), sections[2]->size());
    index->folded_ = QByteArray::fromRawData(sections[4]->data(), sections[4]->size());
    if (!ToVector(*sections[3], index->textStart_) || !ToVector(*sections[5], index->rowStart_) ||
        !ToVector(*sections[6], index->typeOf_) || !ToVector(*sections[7], index->flags_))
        return nullptr;
    if (index->textStart_.size() != 2 * static_cast<size_t>(rows) + 1 ||
        index->rowStart_.size() != static_cast<size_t>(rows) + 1 || index->typeOf_.size() != rows ||
        index->flags_.size() != rows || !OffsetsFit(index->textStart_, index->text_.size()) ||
        !OffsetsFit(index->rowStart_, index->folded_.size()))
        return nullptr;
    // Only the flags of rows that can be kept; each folded row ends its fields with 0x80.
    const auto* folded = reinterpret_cast<const unsigned char*>(index->folded_.constData());
    for (uint32_t row = 0; row < rows; ++row) {
        if ((index->flags_[row] & ~3u) != 0 ||
            index->rowStart_[row + 1] - index->rowStart_[row] < 2 ||
            folded[index->rowStart_[row + 1] - 1] != 0x80)
            return nullptr;
    }
    Fields codes(*sections[8]);
    uint32_t codeCount = 0;
    if (!codes.Take(codeCount) || codeCount > 127)
        return nullptr;
    bool used[256] = {};
    for (uint32_t i = 0; i < codeCount; ++i) {
        uint32_t folded32 = 0, code = 0;
        if (!codes.Take(folded32) || !codes.Take(code) || code < 0x81 || code > 0xFF ||
            used[code] || folded32 < 0x80 || folded32 > 0x10FFFF)
            return nullptr;
        used[code] = true;
        index->codeOf_.emplace(static_cast<char32_t>(folded32), static_cast<uint8_t>(code));
    }
    if (!codes.AtEnd())
        return nullptr;
    index->sql_ = sql;  // the key holds it
    index->mapping_ = std::move(mapping);
    // Used now: the newest files are the ones kept when the folder is tidied (best effort).
    ::futimens(file.Fd(), nullptr);
    return index;
}

}  // namespace finder
