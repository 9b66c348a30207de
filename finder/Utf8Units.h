#pragma once

// UTF-8 read as QString reads it, without making a QString.
namespace finder {

// The UTF-16 units of valid UTF-8 one after the other, as QString::fromUtf8 gives them; false
// (at any point) for text it would have to mend, which the caller then reads through QString.
template <typename Unit>
inline bool ForEachUnit(const unsigned char* s, int size, Unit unit) {
    if (size >= 3 && s[0] == 0xEF && s[1] == 0xBB && s[2] == 0xBF)
        return false;  // a byte order mark: left to QString
    for (int i = 0; i < size;) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            unit(static_cast<char16_t>(c));
            ++i;
            continue;
        }
        auto cont = [&](int at, unsigned char low, unsigned char high) {
            return at < size && s[at] >= low && s[at] <= high;
        };
        if (c >= 0xC2 && c <= 0xDF && cont(i + 1, 0x80, 0xBF)) {
            unit(static_cast<char16_t>(((c & 0x1F) << 6) | (s[i + 1] & 0x3F)));
            i += 2;
        } else if (c >= 0xE0 && c <= 0xEF &&
                   cont(i + 1, c == 0xE0 ? 0xA0 : 0x80, c == 0xED ? 0x9F : 0xBF) &&
                   cont(i + 2, 0x80, 0xBF)) {
            unit(static_cast<char16_t>(((c & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) |
                                       (s[i + 2] & 0x3F)));
            i += 3;
        } else if (c >= 0xF0 && c <= 0xF4 &&
                   cont(i + 1, c == 0xF0 ? 0x90 : 0x80, c == 0xF4 ? 0x8F : 0xBF) &&
                   cont(i + 2, 0x80, 0xBF) && cont(i + 3, 0x80, 0xBF)) {
            unit(char16_t{0xD800});  // a surrogate pair: two units
            unit(char16_t{0xDC00});
            i += 4;
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace finder
