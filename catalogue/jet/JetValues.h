#pragma once

// Pure decoders for the value bytes of old-format (Jet) rows. They trust nothing about the
// bytes beyond the length given.

#include <cstddef>
#include <cstdint>
#include <string>

namespace catalogue::jet {

// Jet 4 text: UTF-16LE, or the compressed form (0xFF 0xFE, then runs of one-byte Latin-1
// characters and two-byte characters, each 0x00 byte switching between them). UTF-8 result;
// unpaired surrogates become U+FFFD.
std::string Jet4TextToUtf8(const unsigned char* bytes, size_t length);

// Money in ten-thousandths as exact decimal text without trailing zeros: "12.4", "389",
// "-922337203685477.5808".
std::string CurrencyText(int64_t tenThousandths);

// A Decimal value: a sign byte (0x80 negative) and a 96/128-bit magnitude held as four
// little-endian 32-bit words, most significant word first. Exact decimal text with `scale`
// decimals, trailing zeros dropped ("-12345678901234.5678", "0.5", "0"). Needs 17 bytes.
std::string DecimalText(const unsigned char* bytes, int scale);

// A date/time value (days since 1899-12-30; the fraction's size is the time of day, also for
// days before that) as ISO text: "2019-03-01", or "2019-03-01T10:00:00" when it has a time.
// False when the value is outside years 100..9999 or not a number.
bool DateText(double days, std::string& text);

// A replication ID as "{6F1B3B1C-0E8C-4A1E-9C5B-2A7A1B2C3D4E}". Needs 16 bytes.
std::string GuidText(const unsigned char* bytes);

}  // namespace catalogue::jet
