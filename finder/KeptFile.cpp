#include "finder/KeptFile.h"

#include "catalogue/DatabaseFile.h"
#include "catalogue/PageCheck.h"
#include "files/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#define XXH_INLINE_ALL
#include <xxhash.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <system_error>
#include <thread>

namespace finder::kept {

namespace {

// The layout of the key; a key of another version never matches.
constexpr uint32_t kKeyVersion = 2;
constexpr uint32_t kByteOrder = 0x01020304;
// Kept files of other catalogues left in the folder besides the newest ones are removed.
constexpr int kFilesKept = 4;
// Pages of the catalogue whose bytes are part of the key (a few milliseconds' reading).
constexpr int64_t kPagesSampled = 64;

// The fixed start of a kept file; the body (the sections) follows.
struct Header {
    char magic[8];
    uint32_t version;
    uint32_t byteOrder;
    uint64_t bodySize;
    uint64_t checksum;  // of the body (Checksum)
};
static_assert(sizeof(Header) == 32);

// The checksum of a body of `size` bytes given in pieces: the hash of its two halves' hashes, so
// that a reader can hash the halves on both cores.
uint64_t Checksum(const std::vector<QByteArrayView>& pieces, uint64_t size) {
    const uint64_t half = size / 2;
    XXH3_state_t* states[2] = {XXH3_createState(), XXH3_createState()};
    uint64_t hashes[2] = {};
    if (states[0] != nullptr && states[1] != nullptr) {
        XXH3_64bits_reset(states[0]);
        XXH3_64bits_reset(states[1]);
        uint64_t at = 0;
        for (const QByteArrayView piece : pieces) {
            const auto n = static_cast<uint64_t>(piece.size());
            const uint64_t first = at < half ? std::min(n, half - at) : 0;
            XXH3_64bits_update(states[0], piece.data(), first);
            XXH3_64bits_update(states[1], piece.data() + first, n - first);
            at += n;
        }
        hashes[0] = XXH3_64bits_digest(states[0]);
        hashes[1] = XXH3_64bits_digest(states[1]);
    }
    XXH3_freeState(states[0]);
    XXH3_freeState(states[1]);
    return XXH3_64bits(hashes, sizeof hashes);
}

// The checksum of a body in memory from a hash of a stretch of it, the first half hashed on a
// thread of its own.
uint64_t ChecksumOfHalves(const char* body, uint64_t size,
                          const std::function<uint64_t(const char*, uint64_t)>& hash) {
    const uint64_t half = size / 2;
    uint64_t hashes[2] = {};
    try {
        std::thread first([&] { hashes[0] = hash(body, half); });
        hashes[1] = hash(body + half, size - half);
        first.join();
    } catch (const std::system_error&) {
        // No thread to be had: both halves here.
        hashes[0] = hash(body, half);
        hashes[1] = hash(body + half, size - half);
    }
    return XXH3_64bits(hashes, sizeof hashes);
}

uint64_t Checksum(const char* body, uint64_t size) {
    return ChecksumOfHalves(
        body, size, [](const char* from, uint64_t count) { return XXH3_64bits(from, count); });
}

// The same, each stretch's pages let go once hashed, for a file of which only a little is read
// after the check: the whole of it is then never in memory at once.
uint64_t ChecksumLettingGo(const Mapping& mapping, const char* body, uint64_t size) {
    static constexpr uint64_t kStretch = uint64_t{4} << 20;
    return ChecksumOfHalves(body, size, [&mapping](const char* from, uint64_t count) {
        XXH3_state_t* state = XXH3_createState();
        if (state == nullptr)
            return XXH3_64bits(from, count);
        XXH3_64bits_reset(state);
        while (count > 0) {
            const uint64_t n = std::min(count, kStretch);
            XXH3_64bits_update(state, from, n);
            mapping.Release(from, n);
            from += n;
            count -= n;
        }
        const uint64_t digest = XXH3_64bits_digest(state);
        XXH3_freeState(state);
        return digest;
    });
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

uint64_t PageHash(int fd, int64_t fileSize, uint32_t pageSize, int64_t page) {
    const int64_t at = page * static_cast<int64_t>(pageSize);
    const auto size = static_cast<size_t>(std::min<int64_t>(pageSize, fileSize - at));
    std::vector<char> bytes(size);
    if (size == 0 || !ReadAt(fd, bytes.data(), size, static_cast<off_t>(at)))
        return 0;
    return XXH3_64bits(bytes.data(), size);
}

// Removes the kept files of a kind in the folder beyond the newest few (other catalogues' and
// issues').
void RemoveOldFiles(const QString& folder, const FileKind& kind) {
    const QFileInfoList files =
        QDir(folder).entryInfoList({kind.prefix + u'*' + kind.suffix}, QDir::Files, QDir::Time);
    for (qsizetype i = kFilesKept; i < files.size(); ++i)
        QFile::remove(files.at(i).absoluteFilePath());
}

}  // namespace

Mapping::~Mapping() {
    ::munmap(const_cast<void*>(data_), size_);
}

void Mapping::Release() const {
    ::madvise(const_cast<void*>(data_), size_, MADV_DONTNEED);
}

void Mapping::Release(const char* from, size_t count) const {
    // Whole pages only: a page the stretch shares with its neighbours stays.
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pageSize <= 0)
        return;
    const auto page = static_cast<uintptr_t>(pageSize);
    const uintptr_t start = (reinterpret_cast<uintptr_t>(from) + page - 1) / page * page;
    const uintptr_t end = (reinterpret_cast<uintptr_t>(from) + count) / page * page;
    if (start < end)
        ::madvise(reinterpret_cast<void*>(start), end - start, MADV_DONTNEED);
}

void AppendText(QByteArray& out, const QByteArray& text) {
    Append(out, static_cast<uint32_t>(text.size()));
    out.append(text);
}

bool Fields::TakeText(QByteArray& text) {
    uint32_t size = 0;
    if (!Take(size) || static_cast<qsizetype>(size) > bytes_.size() - at_)
        return false;
    text = QByteArray(bytes_.data() + at_, static_cast<qsizetype>(size));
    at_ += static_cast<qsizetype>(size);
    return true;
}

bool OffsetsFit(const std::vector<uint32_t>& starts, qsizetype size) {
    if (starts.empty() || starts.front() != 0 || starts.back() != static_cast<uint64_t>(size))
        return false;
    return std::is_sorted(starts.begin(), starts.end());
}

QByteArray KeyOf(const catalogue::Database& database, const QString& what) {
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
    Append(key, kKeyVersion);
    AppendText(key, QByteArray(qVersion()));  // the case folding follows Qt's tables
    AppendText(key, QFileInfo(database.Name()).absoluteFilePath().toUtf8());
    AppendText(key, what.toUtf8());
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

QString FilePath(const QString& folder, const FileKind& kind, const catalogue::Database& database,
                 const QString& what) {
    const QByteArray name =
        QFileInfo(database.Name()).absoluteFilePath().toUtf8() + '\0' + what.toUtf8();
    return folder + u'/' + kind.prefix +
           QString::number(XXH3_64bits(name.constData(), static_cast<size_t>(name.size())), 16)
               .rightJustified(16, u'0') +
           kind.suffix;
}

QString WriteSections(const QString& path, const FileKind& kind,
                      const std::vector<QByteArrayView>& sections) {
    // The pieces written: the header, then each section's size, bytes and padding.
    std::deque<QByteArray> framing;
    std::vector<QByteArrayView> pieces;
    framing.emplace_back(static_cast<qsizetype>(sizeof(Header)), '\0');
    pieces.emplace_back(framing.back());
    static const char kZeros[8] = {};
    uint64_t bodySize = 0;
    auto add = [&](QByteArrayView piece) {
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
    std::memcpy(header.magic, kind.magic, sizeof kind.magic);
    header.version = kind.version;
    header.byteOrder = kByteOrder;
    header.bodySize = bodySize;
    header.checksum =
        Checksum(std::vector<QByteArrayView>(pieces.begin() + 1, pieces.end()), bodySize);
    std::memcpy(framing.front().data(), &header, sizeof header);
    const QString error = files::WriteAtomically(path, pieces);
    if (error.isEmpty())
        RemoveOldFiles(QFileInfo(path).path(), kind);
    return error;
}

std::optional<Sections> ReadSections(const QString& path, const FileKind& kind,
                                     const QByteArray& key, size_t count, Pages pages) {
    const Descriptor file(
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    struct stat info {};
    if (file.Fd() < 0 || ::fstat(file.Fd(), &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_size < static_cast<off_t>(sizeof(Header)))
        return std::nullopt;
    const auto size = static_cast<size_t>(info.st_size);
    // Read ahead in one go when the pages stay: the checksum reads every page anyway.
    void* data = ::mmap(nullptr, size, PROT_READ,
                        MAP_PRIVATE | (pages == Pages::Keep ? MAP_POPULATE : 0), file.Fd(), 0);
    if (data == MAP_FAILED)
        return std::nullopt;
    Sections out;
    out.mapping = std::make_shared<const Mapping>(data, size);
    Header header{};
    std::memcpy(&header, out.mapping->Data(), sizeof header);
    const char* const body = out.mapping->Data() + sizeof header;
    if (std::memcmp(header.magic, kind.magic, sizeof kind.magic) != 0 ||
        header.version != kind.version || header.byteOrder != kByteOrder ||
        header.bodySize != size - sizeof header ||
        (pages == Pages::Keep
             ? Checksum(body, header.bodySize)
             : ChecksumLettingGo(*out.mapping, body, header.bodySize)) != header.checksum)
        return std::nullopt;
    Reader reader(body, static_cast<size_t>(header.bodySize));
    for (size_t i = 0; i < count; ++i) {
        const std::optional<QByteArrayView> section = reader.Section();
        if (!section)
            return std::nullopt;
        out.sections.push_back(*section);
    }
    if (!reader.AtEnd() || count == 0 || out.sections.front() != QByteArrayView(key))
        return std::nullopt;
    // Used now: the newest files are the ones kept when the folder is tidied (best effort).
    ::futimens(file.Fd(), nullptr);
    return out;
}

}  // namespace finder::kept
