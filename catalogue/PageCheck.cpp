#include "catalogue/PageCheck.h"

#include <bit>
#include <cstddef>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace catalogue {
namespace {

constexpr char kVfsName[] = "zelt-pagecheck";
// Our own file-control code: SQLite passes codes it does not know to the file.
constexpr int kWantChecksums = 0x5A454C54;

// A 64-bit checksum built for speed, since every page read pays for it: two running sums per
// lane of four (the first of the words, the second of the first, so that a word's place counts
// too); then the sums and the page number, so that a page written at the wrong place fails too,
// mixed into one number. Any change within one
// word changes the first sum of its lane, so a flipped byte always fails.
constexpr std::uint64_t kPrime1 = 0x9E3779B185EBCA87ULL;
constexpr std::uint64_t kPrime2 = 0xC2B2AE3D27D4EB4FULL;
constexpr std::uint64_t kPrime3 = 0x165667B19E3779F9ULL;

// Little-endian words, so that a file checks alike on every machine.
inline std::uint64_t Word(const unsigned char* p) {
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    if constexpr (std::endian::native == std::endian::big)
        v = __builtin_bswap64(v);
    return v;
}

std::uint64_t PageChecksum(const unsigned char* page, std::size_t size, std::uint32_t pageNo) {
    // Four lanes in plain variables: the sums stay in registers at any optimisation level.
    std::uint64_t a0 = 0, a1 = 0, a2 = 0, a3 = 0, b0 = 0, b1 = 0, b2 = 0, b3 = 0;
    const std::size_t words = size / 8;
    std::size_t i = 0;
    for (; i + 4 <= words; i += 4) {
        const unsigned char* p = page + 8 * i;
        a0 += Word(p);
        a1 += Word(p + 8);
        a2 += Word(p + 16);
        a3 += Word(p + 24);
        b0 += a0;
        b1 += a1;
        b2 += a2;
        b3 += a3;
    }
    for (; i < words; ++i) {
        a0 += Word(page + 8 * i);
        b0 += a0;
    }
    std::uint64_t h = (pageNo + kPrime3) * kPrime1 + size;
    for (const std::uint64_t sum : {a0, b0, a1, b1, a2, b2, a3, b3})
        h = ((h ^ sum) * kPrime2) ^ (h >> 31);
    h ^= h >> 33;
    h *= kPrime2;
    h ^= h >> 29;
    h *= kPrime3;
    h ^= h >> 32;
    return h;
}

void PutChecksum(unsigned char* to, std::uint64_t sum) {
    for (int i = 0; i < 8; ++i)
        to[i] = static_cast<unsigned char>(sum >> (8 * i));
}

thread_local std::optional<std::uint32_t> t_damagedPage;

sqlite3_vfs* g_real = nullptr;
sqlite3_vfs g_vfs{};
sqlite3_io_methods g_methods{};

// Our part of an open file; the default file system's own part follows it.
struct CheckedFile {
    sqlite3_file base;
    bool mainDb = false;
    std::uint32_t pageSize = 0;  // 0 until the header is known
    int reserve = 0;
    bool writesChecked = false;          // asked for the checksums before the header says so
    std::vector<unsigned char> scratch;  // a page with its checksum, on its way out
};

constexpr std::size_t kOurSize = (sizeof(CheckedFile) + 15) / 16 * 16;

sqlite3_file* Real(sqlite3_file* file) {
    return reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + kOurSize);
}
CheckedFile* Ours(sqlite3_file* file) {
    return reinterpret_cast<CheckedFile*>(file);
}

void LearnHeader(CheckedFile* file, const unsigned char* header) {
    if (const std::uint32_t size = HeaderPageSize(header, 100); size != 0) {
        file->pageSize = size;
        file->reserve = header[20];
    }
}

bool Checked(const CheckedFile* file, int amount, sqlite3_int64 offset) {
    return file->mainDb && file->reserve == kPageCheckBytes && file->pageSize != 0 &&
           static_cast<std::uint32_t>(amount) == file->pageSize && offset >= 0 &&
           offset % file->pageSize == 0;
}

int Close(sqlite3_file* file) {
    const int rc = Real(file)->pMethods->xClose(Real(file));
    CheckedFile* ours = Ours(file);
    ours->~CheckedFile();
    return rc;
}

int Read(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
    const int rc = Real(file)->pMethods->xRead(Real(file), buffer, amount, offset);
    CheckedFile* ours = Ours(file);
    if (rc != SQLITE_OK || !ours->mainDb)
        return rc;
    const auto* page = static_cast<const unsigned char*>(buffer);
    // The header read first decides: a flipped byte in page 1 fails before it can change how
    // the rest is read.
    if (Checked(ours, amount, offset)) {
        const auto pageNo = static_cast<std::uint32_t>(offset / ours->pageSize + 1);
        if (!PageChecksumMatches(page, ours->pageSize, pageNo)) {
            t_damagedPage = pageNo;
            return SQLITE_IOERR_DATA;
        }
    }
    // A checked file whose header lost its count of reserved bytes would otherwise be read as
    // one without the check: page 1 still holds its checksum, made with the count in place.
    if (offset == 0 && ours->reserve != kPageCheckBytes && ours->pageSize != 0 &&
        static_cast<std::uint32_t>(amount) == ours->pageSize) {
        std::vector<unsigned char>& copy = ours->scratch;
        copy.assign(page, page + amount);
        copy[20] = kPageCheckBytes;
        if (PageChecksumMatches(copy.data(), ours->pageSize, 1)) {
            t_damagedPage = 1;
            return SQLITE_IOERR_DATA;
        }
    }
    if (offset == 0 && amount >= 100 && ours->pageSize == 0)
        LearnHeader(ours, page);
    return SQLITE_OK;
}

// SQLite writes the pages of a database file whole. A file asked to carry the checksums gets
// them on every page from the first write on, even on pages spilled from the cache before
// page 1 (whose header says the size) was written.
bool PageWrite(const CheckedFile* file, int amount, sqlite3_int64 offset) {
    if (file->mainDb && file->writesChecked)
        return amount >= 512 && amount <= 65536 && (amount & (amount - 1)) == 0 && offset >= 0 &&
               offset % amount == 0;
    return Checked(file, amount, offset);
}

int Write(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset) {
    CheckedFile* ours = Ours(file);
    if (ours->mainDb && offset == 0 && amount >= 100)
        LearnHeader(ours, static_cast<const unsigned char*>(buffer));
    if (!PageWrite(ours, amount, offset))
        return Real(file)->pMethods->xWrite(Real(file), buffer, amount, offset);
    std::vector<unsigned char>& page = ours->scratch;
    page.assign(static_cast<const unsigned char*>(buffer),
                static_cast<const unsigned char*>(buffer) + amount);
    const auto pageNo = static_cast<std::uint32_t>(offset / amount + 1);
    PutChecksum(page.data() + amount - kPageCheckBytes,
                PageChecksum(page.data(), amount - kPageCheckBytes, pageNo));
    return Real(file)->pMethods->xWrite(Real(file), page.data(), amount, offset);
}

int Truncate(sqlite3_file* f, sqlite3_int64 size) {
    return Real(f)->pMethods->xTruncate(Real(f), size);
}
int Sync(sqlite3_file* f, int flags) {
    return Real(f)->pMethods->xSync(Real(f), flags);
}
int FileSize(sqlite3_file* f, sqlite3_int64* size) {
    return Real(f)->pMethods->xFileSize(Real(f), size);
}
int Lock(sqlite3_file* f, int level) {
    return Real(f)->pMethods->xLock(Real(f), level);
}
int Unlock(sqlite3_file* f, int level) {
    return Real(f)->pMethods->xUnlock(Real(f), level);
}
int CheckReservedLock(sqlite3_file* f, int* out) {
    return Real(f)->pMethods->xCheckReservedLock(Real(f), out);
}
int FileControl(sqlite3_file* f, int op, void* arg) {
    if (op == kWantChecksums) {
        Ours(f)->writesChecked = Ours(f)->mainDb;
        return SQLITE_OK;
    }
    if (op == SQLITE_FCNTL_VFSNAME && arg != nullptr) {
        const int rc = Real(f)->pMethods->xFileControl(Real(f), op, arg);
        char** name = static_cast<char**>(arg);
        char* inner = rc == SQLITE_OK ? *name : nullptr;
        *name = sqlite3_mprintf("%s/%z", kVfsName, inner);
        return SQLITE_OK;
    }
    return Real(f)->pMethods->xFileControl(Real(f), op, arg);
}
int SectorSize(sqlite3_file* f) {
    return Real(f)->pMethods->xSectorSize(Real(f));
}
int DeviceCharacteristics(sqlite3_file* f) {
    return Real(f)->pMethods->xDeviceCharacteristics(Real(f));
}
int ShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
    return Real(f)->pMethods->xShmMap(Real(f), page, size, extend, out);
}
int ShmLock(sqlite3_file* f, int offset, int n, int flags) {
    return Real(f)->pMethods->xShmLock(Real(f), offset, n, flags);
}
void ShmBarrier(sqlite3_file* f) {
    Real(f)->pMethods->xShmBarrier(Real(f));
}
int ShmUnmap(sqlite3_file* f, int deleteFlag) {
    return Real(f)->pMethods->xShmUnmap(Real(f), deleteFlag);
}
// Pages read through a memory map would skip the check: SQLite reads them instead.
int Fetch(sqlite3_file*, sqlite3_int64, int, void** out) {
    *out = nullptr;
    return SQLITE_OK;
}
int Unfetch(sqlite3_file*, sqlite3_int64, void*) {
    return SQLITE_OK;
}

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    CheckedFile* ours = new (file) CheckedFile();
    ours->base.pMethods = nullptr;
    ours->mainDb = (flags & SQLITE_OPEN_MAIN_DB) != 0;
    sqlite3_file* real = Real(file);
    const int rc = g_real->xOpen(g_real, name, real, flags, outFlags);
    if (rc != SQLITE_OK || real->pMethods == nullptr) {
        ours->~CheckedFile();
        return rc != SQLITE_OK ? rc : SQLITE_CANTOPEN;
    }
    ours->base.pMethods = &g_methods;
    if (ours->mainDb) {
        unsigned char header[100];
        if (real->pMethods->xRead(real, header, sizeof header, 0) == SQLITE_OK)
            LearnHeader(ours, header);
    }
    return SQLITE_OK;
}

int Delete(sqlite3_vfs*, const char* name, int sync) {
    return g_real->xDelete(g_real, name, sync);
}
int Access(sqlite3_vfs*, const char* name, int flags, int* out) {
    return g_real->xAccess(g_real, name, flags, out);
}
int FullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
    return g_real->xFullPathname(g_real, name, size, out);
}
void* DlOpen(sqlite3_vfs*, const char* name) {
    return g_real->xDlOpen(g_real, name);
}
void DlError(sqlite3_vfs*, int size, char* out) {
    g_real->xDlError(g_real, size, out);
}
void (*DlSym(sqlite3_vfs*, void* handle, const char* symbol))(void) {
    return g_real->xDlSym(g_real, handle, symbol);
}
void DlClose(sqlite3_vfs*, void* handle) {
    g_real->xDlClose(g_real, handle);
}
int Randomness(sqlite3_vfs*, int size, char* out) {
    return g_real->xRandomness(g_real, size, out);
}
int Sleep(sqlite3_vfs*, int micro) {
    return g_real->xSleep(g_real, micro);
}
int CurrentTime(sqlite3_vfs*, double* out) {
    return g_real->xCurrentTime(g_real, out);
}
int GetLastError(sqlite3_vfs*, int size, char* out) {
    return g_real->xGetLastError != nullptr ? g_real->xGetLastError(g_real, size, out) : 0;
}
int CurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) {
    return g_real->xCurrentTimeInt64(g_real, out);
}

void Register() {
    g_real = sqlite3_vfs_find(nullptr);
    if (g_real == nullptr)
        return;
    g_methods.iVersion = 3;
    g_methods.xClose = Close;
    g_methods.xRead = Read;
    g_methods.xWrite = Write;
    g_methods.xTruncate = Truncate;
    g_methods.xSync = Sync;
    g_methods.xFileSize = FileSize;
    g_methods.xLock = Lock;
    g_methods.xUnlock = Unlock;
    g_methods.xCheckReservedLock = CheckReservedLock;
    g_methods.xFileControl = FileControl;
    g_methods.xSectorSize = SectorSize;
    g_methods.xDeviceCharacteristics = DeviceCharacteristics;
    g_methods.xShmMap = ShmMap;
    g_methods.xShmLock = ShmLock;
    g_methods.xShmBarrier = ShmBarrier;
    g_methods.xShmUnmap = ShmUnmap;
    g_methods.xFetch = Fetch;
    g_methods.xUnfetch = Unfetch;

    g_vfs.iVersion = 2;
    g_vfs.szOsFile = static_cast<int>(kOurSize) + g_real->szOsFile;
    g_vfs.mxPathname = g_real->mxPathname;
    g_vfs.zName = kVfsName;
    g_vfs.xOpen = Open;
    g_vfs.xDelete = Delete;
    g_vfs.xAccess = Access;
    g_vfs.xFullPathname = FullPathname;
    g_vfs.xDlOpen = DlOpen;
    g_vfs.xDlError = DlError;
    g_vfs.xDlSym = DlSym;
    g_vfs.xDlClose = DlClose;
    g_vfs.xRandomness = Randomness;
    g_vfs.xSleep = Sleep;
    g_vfs.xCurrentTime = CurrentTime;
    g_vfs.xGetLastError = GetLastError;
    g_vfs.xCurrentTimeInt64 = CurrentTimeInt64;
    // The default, so that every connection of the process (a test's edits of a copy included)
    // keeps the checksums right.
    sqlite3_vfs_register(&g_vfs, 1);
}

}  // namespace

const char* PageCheckVfs() {
    static std::once_flag once;
    std::call_once(once, Register);
    return g_real != nullptr ? kVfsName : nullptr;
}

int RequestPageCheck(sqlite3* db) {
    int reserve = kPageCheckBytes;
    const int rc = sqlite3_file_control(db, "main", SQLITE_FCNTL_RESERVE_BYTES, &reserve);
    if (rc != SQLITE_OK)
        return rc;
    return sqlite3_file_control(db, "main", kWantChecksums, nullptr);
}

std::string AddPageCheck(const char* path) {
    PageCheckVfs();
    sqlite3* raw = nullptr;
    const int opened = sqlite3_open_v2(path, &raw, SQLITE_OPEN_READWRITE, kVfsName);
    const std::unique_ptr<sqlite3, int (*)(sqlite3*)> db(raw, sqlite3_close_v2);
    if (opened != SQLITE_OK)
        return raw != nullptr ? sqlite3_errmsg(raw) : sqlite3_errstr(opened);
    // VACUUM writes every page again, now with the reserved bytes the request asked for.
    if (RequestPageCheck(raw) != SQLITE_OK ||
        sqlite3_exec(raw, "VACUUM", nullptr, nullptr, nullptr) != SQLITE_OK)
        return sqlite3_errmsg(raw);
    return {};
}

bool PageChecksumMatches(const unsigned char* page, std::uint32_t pageSize, std::uint32_t pageNo) {
    unsigned char expected[kPageCheckBytes];
    PutChecksum(expected, PageChecksum(page, pageSize - kPageCheckBytes, pageNo));
    return std::memcmp(expected, page + pageSize - kPageCheckBytes, kPageCheckBytes) == 0;
}

std::optional<std::uint32_t> TakeDamagedPage() {
    std::optional<std::uint32_t> page = t_damagedPage;
    t_damagedPage.reset();
    return page;
}

std::uint32_t HeaderPageSize(const unsigned char* header, int size) {
    if (size < 100 || std::memcmp(header, "SQLite format 3", 16) != 0)
        return 0;
    std::uint32_t pageSize = (std::uint32_t(header[16]) << 8) | header[17];
    if (pageSize == 1)
        pageSize = 65536;
    return pageSize >= 512 && (pageSize & (pageSize - 1)) == 0 ? pageSize : 0;
}

bool HeaderHasPageCheck(const unsigned char* header, int size) {
    return size >= 100 && std::memcmp(header, "SQLite format 3", 16) == 0 &&
           header[20] == kPageCheckBytes;
}

}  // namespace catalogue
