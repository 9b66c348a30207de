#pragma once

// A content check for catalogue files that SQLite's own format lacks: every page keeps a 64-bit
// checksum of itself in its last reserved bytes. A layer over SQLite's default file system
// writes the checksum whenever a page of a main database file is written, and verifies it
// whenever a whole page is read, so a flipped byte is an I/O error, never data. Files whose
// header reserves no bytes for it (catalogues built before the check) are read as they are.

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>

namespace catalogue {

// Bytes reserved at the end of each page for the checksum.
constexpr int kPageCheckBytes = 8;

// Registers the checking layer (once, from any thread) as SQLite's default, and returns its
// name for sqlite3_open_v2.
const char* PageCheckVfs();

// Asks a connection to a new, still empty file to reserve the checksum's bytes on every page.
// Call it before the first table is created; returns an SQLite result code.
int RequestPageCheck(sqlite3* db);

// Rewrites a database file without the checksums into the form with them (VACUUM). Returns
// SQLite's message on failure, nothing on success.
std::string AddPageCheck(const char* path);

// Whether a whole page (counted from 1) of a file with the checksums holds its own.
bool PageChecksumMatches(const unsigned char* page, std::uint32_t pageSize, std::uint32_t pageNo);

// The page (counted from 1) whose checksum a read on this thread last found wrong, taken once.
std::optional<std::uint32_t> TakeDamagedPage();

// The page size a database file's first 100 bytes give; 0 for no database header.
std::uint32_t HeaderPageSize(const unsigned char* header, int size);

// Whether a file's first 100 bytes say its pages carry the checksum.
bool HeaderHasPageCheck(const unsigned char* header, int size);

}  // namespace catalogue
