/*
 * Turns the raw value bytes of old-format rows into exact text: Jet 4 text, plain UTF-16LE or
 * compressed, into UTF-8; money and Decimal magnitudes into decimal strings; day counts into ISO
 * dates; and 16 bytes into a braced replication ID. The unnamed helpers do the arithmetic.
 * CivilFromDays converts a day count into a calendar date, and MagnitudeDigits turns a 128-bit
 * magnitude into digits. PlacePoint, which CurrencyText and DecimalText share, inserts the decimal
 * point and drops trailing zeros. No function keeps state between calls.
 */
#include "catalogue/jet/JetValues.h"

#include <QString>

#include <array>
#include <cmath>
#include <cstdio>

namespace catalogue::jet {

namespace {

// Pairs bytes little-endian into UTF-16 units. An odd final byte is dropped because the loop needs
// both bytes of a pair, so a length of 5 yields two units.
void AppendUtf16(std::u16string& out, const unsigned char* bytes, size_t length) {
    for (size_t i = 0; i + 1 < length; i += 2)
        out.push_back(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8)));
}

// Year, month and day of a count of days since 1970-01-01 (proleptic Gregorian calendar).
void CivilFromDays(int64_t z, int64_t& year, unsigned& month, unsigned& day) {
    // Shifts the count so that eras of 400 years (146097 days each) begin on a 1 March. The leap
    // day then falls at the end of each shifted year, which keeps the month arithmetic below free
    // of leap-year cases.
    z += 719468;
    // Floor division for negative counts: subtracting 146096 first makes the truncating division
    // round down, so days before the shifted origin fall in era -1 rather than era 0.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = doy - (153 * mp + 2) / 5 + 1;
    // mp counts months from March (0) to February (11). Values 10 and 11 are January and February,
    // which belong to the next civil year; hence the +1 on the year below for months 1 and 2.
    month = mp < 10 ? mp + 3 : mp - 9;
    year = static_cast<int64_t>(yoe) + era * 400 + (month <= 2 ? 1 : 0);
}

// Digits of an unsigned magnitude held as 32-bit words, most significant first.
std::string MagnitudeDigits(std::array<uint32_t, 4> words) {
    std::string digits;
    // Each pass divides the whole 128-bit number by 10, most significant word first, carrying the
    // remainder into the next word, and yields the lowest remaining digit. For words {0,0,0,123}
    // the passes leave 12, 1 and 0 and give the digits 3, 2 and 1, so "123". An all-zero magnitude
    // gives "0" after one pass.
    for (;;) {
        bool zero = true;
        uint64_t remainder = 0;
        for (uint32_t& word : words) {
            const uint64_t current = (remainder << 32) | word;
            word = static_cast<uint32_t>(current / 10);
            remainder = current % 10;
            if (word != 0)
                zero = false;
        }
        digits.insert(digits.begin(), static_cast<char>('0' + remainder));
        if (zero)
            break;
    }
    return digits;
}

// Places a decimal point `scale` digits from the right and drops trailing zeros.
std::string PlacePoint(std::string digits, int scale, bool negative) {
    if (scale > 0) {
        // Pads with leading zeros so that one digit stays before the point: "5" with scale 4
        // becomes "00005", then "0.0005".
        if (digits.size() <= static_cast<size_t>(scale))
            digits.insert(0, static_cast<size_t>(scale) + 1 - digits.size(), '0');
        digits.insert(digits.size() - static_cast<size_t>(scale), 1, '.');
        // Trailing zeros are stripped only when a point was placed, so with scale 0 "100" stays
        // "100". "0.0000" shrinks to "0." and then to "0" through the point removal below.
        while (digits.back() == '0')
            digits.pop_back();
        if (digits.back() == '.')
            digits.pop_back();
    }
    // A zero keeps no sign, so a negative Decimal zero gives "0", not "-0".
    if (negative && digits != "0")
        digits.insert(0, 1, '-');
    return digits;
}

}  // namespace

std::string Jet4TextToUtf8(const unsigned char* bytes, size_t length) {
    std::u16string text;
    // The compressed form starts in one-byte mode. Each 0x00 byte flips the mode and is not a
    // character itself.
    if (length >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
        text.reserve(length);
        bool compressed = true;
        size_t i = 2;
        while (i < length) {
            if (bytes[i] == 0x00) {
                compressed = !compressed;
                ++i;
            } else if (compressed) {
                text.push_back(static_cast<char16_t>(bytes[i]));
                ++i;
            } else {
                // A lone last byte in two-byte mode ends the text instead of being read past the
                // length.
                if (i + 1 >= length)
                    break;
                text.push_back(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8)));
                i += 2;
            }
        }
    } else {
        text.reserve(length / 2);
        AppendUtf16(text, bytes, length);
    }
    // A high surrogate followed by a low one is kept as a pair and both units are skipped. Any
    // other surrogate unit becomes U+FFFD, so the conversion below never sees a broken pair.
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            ++i;  // a pair
        } else if (c >= 0xD800 && c < 0xE000) {
            text[i] = 0xFFFD;
        }
    }
    const QByteArray utf8 =
        QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())).toUtf8();
    return std::string(utf8.constData(), static_cast<size_t>(utf8.size()));
}

std::string CurrencyText(int64_t tenThousandths) {
    const bool negative = tenThousandths < 0;
    // The magnitude of the smallest value does not fit a signed 64-bit number.
    const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(tenThousandths)
                                        : static_cast<uint64_t>(tenThousandths);
    // For example, 124000 gives "124000", then "12.4000", then "12.4"; -50000 gives "-5".
    return PlacePoint(std::to_string(magnitude), 4, negative);
}

std::string DecimalText(const unsigned char* bytes, int scale) {
    std::array<uint32_t, 4> words{};
    for (size_t w = 0; w < 4; ++w) {
        // Byte 0 is the sign and the four words follow from byte 1, each little-endian. Bytes 1 to
        // 16 are read, so the caller must supply 17.
        const unsigned char* p = bytes + 1 + 4 * w;
        words[w] = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                   static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
    }
    return PlacePoint(MagnitudeDigits(words), scale, (bytes[0] & 0x80) != 0);
}

bool DateText(double days, std::string& text) {
    // Years 100 to 9999, the range the old engine accepts.
    if (!std::isfinite(days) || days < -657435.0 || days >= 2958466.0)
        return false;
    // The whole part is truncated toward zero, and the size of the fraction is the time of day,
    // also for negative counts. For example, -1.25 is day -1, 1899-12-29, at 06:00:00.
    const double whole = std::trunc(days);
    int64_t day = static_cast<int64_t>(whole) - 25569;  // 1899-12-30 is 25569 days before 1970
    // Rounds the time to whole seconds. A fraction that rounds to a full 86400 moves to the next
    // day at 00:00:00.
    int64_t seconds = std::llround(std::fabs(days - whole) * 86400.0);
    if (seconds >= 86400) {
        ++day;
        seconds -= 86400;
    }
    int64_t year = 0;
    unsigned month = 0;
    unsigned dayOfMonth = 0;
    CivilFromDays(day, year, month, dayOfMonth);
    // Checks the year again on the converted date, because the range test above was made on the
    // raw count before the carried day.
    if (year < 100 || year > 9999)
        return false;
    char buffer[32];
    // A value without a time prints as a date only: 43525.0 gives "2019-03-01", and 43525.41666667
    // gives "2019-03-01T10:00:00".
    if (seconds == 0) {
        std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02u", static_cast<int>(year), month,
                      dayOfMonth);
    } else {
        std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02d:%02d:%02d",
                      static_cast<int>(year), month, dayOfMonth, static_cast<int>(seconds / 3600),
                      static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
    }
    text = buffer;
    return true;
}

std::string GuidText(const unsigned char* b) {
    char buffer[48];
    // The first three groups are stored little-endian and printed with their bytes reversed. The
    // last eight bytes print in stored order.
    std::snprintf(buffer, sizeof buffer,
                  "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", b[3],
                  b[2], b[1], b[0], b[5], b[4], b[7], b[6], b[8], b[9], b[10], b[11], b[12], b[13],
                  b[14], b[15]);
    return buffer;
}

}  // namespace catalogue::jet
