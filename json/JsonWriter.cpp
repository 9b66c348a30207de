/*
 * Writes JSON straight into the byte buffer out_, which grows ahead of each write. used_ counts
 * the bytes actually written, so out_.size() is spare room, not the length. Each value first calls
 * Next, which adds the comma and line break its container needs, or nothing right after a key.
 * empty_ holds one flag per open container telling whether it has anything yet, and afterKey_
 * marks a value that belongs to the key just written. Strings go from UTF-16 to escaped UTF-8 in
 * one pass, with an SSE2 path for runs of plain ASCII. Layout chooses compact or indented output,
 * and Escaping chooses the escape forms. Bytes and Take trim out_ to used_.
 */
#include "json/JsonWriter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace json {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// Whether a UTF-16 unit is written as it is, in the run of plain ASCII a string mostly is.
bool Plain(char16_t c) {
    // Plain covers 0x20 through 0x7F except the quote and the backslash; the SSE2 test below
    // admits the same range.
    return c >= 0x20 && c < 0x80 && c != u'"' && c != u'\\';
}

}  // namespace

Writer::Writer(Layout layout, Escaping escaping) : layout_(layout), escaping_(escaping) {
    // The first 256 bytes are room only: used_ starts at 0.
    out_.resize(256);
    empty_.reserve(8);
}

Writer& Writer::Reserve(size_t bytes) {
    if (out_.size() < bytes)
        out_.resize(bytes);
    return *this;
}

void Writer::Grow(size_t n) {
    // Growth at least doubles the buffer: a size of 256 with 250 used and 40 wanted becomes
    // max(512, 290) = 512. After Take, a size of 0 grows to exactly used_ + n.
    out_.resize(std::max(out_.size() * 2, used_ + n));
}

void Writer::Put(std::string_view bytes) {
    std::memcpy(Room(bytes.size()), bytes.data(), bytes.size());
    used_ += bytes.size();
}

Writer& Writer::BeginObject() {
    Open('{');
    return *this;
}

Writer& Writer::EndObject() {
    Close('}');
    return *this;
}

Writer& Writer::BeginArray() {
    Open('[');
    return *this;
}

Writer& Writer::EndArray() {
    Close(']');
    return *this;
}

Writer& Writer::Key(QStringView key) {
    Next();
    AppendString(key);
    // In the indented layout a space follows the colon.
    Put(layout_ == Layout::Indented ? std::string_view(": ") : std::string_view(":"));
    afterKey_ = true;
    return *this;
}

Writer& Writer::Key(std::string_view plainKey) {
    // Plain keys are copied without escaping, so they must hold only plain ASCII; the assertion
    // checks this only in debug builds.
    Q_ASSERT(std::all_of(plainKey.begin(), plainKey.end(),
                         [](char c) { return Plain(static_cast<unsigned char>(c)); }));
    Next();
    // The four extra bytes hold two quotes, the colon and the optional space.
    char* o = Room(plainKey.size() + 4);
    *o++ = '"';
    std::memcpy(o, plainKey.data(), plainKey.size());
    o += plainKey.size();
    *o++ = '"';
    *o++ = ':';
    if (layout_ == Layout::Indented)
        *o++ = ' ';
    Wrote(o);
    afterKey_ = true;
    return *this;
}

Writer& Writer::String(QStringView text) {
    Next();
    AppendString(text);
    return *this;
}

Writer& Writer::Integer(long long value) {
    Next();
    // 24 bytes hold the longest long long, which is 20 characters for the most negative value.
    char* const o = Room(24);
    Wrote(std::to_chars(o, o + 24, value).ptr);
    return *this;
}

Writer& Writer::Number(double value) {
    // A whole amount below 10^15 has all its digits within the 15 significant ones: the integer
    // (and -0 comes out as 0, as it always did).
    if (std::isfinite(value) && std::fabs(value) < 1e15 && value == std::trunc(value))
        return Integer(static_cast<long long>(value));
    // Fractions and values of 1e15 or more are written with 15 significant digits: 0.1 gives "0.1"
    // and 1e15 gives "1e+15".
    Next();
    if (!std::isfinite(value)) {
        const QByteArray text = QByteArray::number(value, 'g', 15);
        Put(std::string_view(text.constData(), static_cast<size_t>(text.size())));
        return *this;
    }
    // 32 bytes hold 15 digits with sign, point and exponent.
    char* const o = Room(32);
    Wrote(std::to_chars(o, o + 32, value, std::chars_format::general, 15).ptr);
    return *this;
}

Writer& Writer::Bool(bool value) {
    Next();
    Put(value ? std::string_view("true") : std::string_view("false"));
    return *this;
}

Writer& Writer::Null() {
    Next();
    Put("null");
    return *this;
}

Writer& Writer::Strings(const QStringList& texts) {
    BeginArray();
    for (const QString& text : texts)
        String(text);
    return EndArray();
}

Writer& Writer::Raw(std::string_view json) {
    Next();
    Put(json);
    return *this;
}

const std::string& Writer::Bytes() const {
    // Trimming makes the string's size equal the bytes written; the next write grows out_ again
    // through Grow.
    out_.resize(used_);
    return out_;
}

std::string Writer::Take() {
    out_.resize(used_);
    // After the move, the writer is reset to an empty state with no open containers and can be
    // reused.
    std::string taken = std::move(out_);
    out_.clear();
    used_ = 0;
    empty_.clear();
    afterKey_ = false;
    return taken;
}

// Text and ByteArray copy just the used_ bytes and leave out_ at its full size.
QString Writer::Text() const {
    return QString::fromUtf8(out_.data(), static_cast<qsizetype>(used_));
}

QByteArray Writer::ByteArray() const {
    return QByteArray(out_.data(), static_cast<qsizetype>(used_));
}

void Writer::Open(char bracket) {
    Next();
    Put(bracket);
    // A new container starts with no members.
    empty_.push_back(true);
}

void Writer::Close(char bracket) {
    // The flag is popped before Break, so a non-empty container closes on its own line at the
    // outer indent, while an empty one closes at once: [].
    const bool empty = empty_.back();
    empty_.pop_back();
    if (!empty)
        Break();
    Put(bracket);
}

void Writer::Next() {
    // A value that follows a key takes no comma and no line break.
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    // A top-level value has no container and so no separator.
    if (empty_.empty())
        return;
    if (!empty_.back())
        Put(',');
    empty_.back() = false;
    // The break indents to the current depth: a member of an object inside an array gets 4 spaces.
    Break();
}

void Writer::Break() {
    if (layout_ != Layout::Indented)
        return;
    const size_t indent = empty_.size() * 2;
    char* const o = Room(indent + 1);
    o[0] = '\n';
    std::memset(o + 1, ' ', indent);
    used_ += indent + 1;
}

void Writer::AppendString(QStringView text) {
    // Written in place, in room for the longest form (six bytes a unit, as \u2028) and the
    // quotes.
    Wrote(WriteString(Room(static_cast<size_t>(text.size()) * 6 + 2), text));
}

char* Writer::WriteString(char* o, QStringView text) const {
    *o++ = '"';
    const char16_t* p = text.utf16();
    const char16_t* const end = p + text.size();
    // Each pass copies a run of plain units, then encodes one unit that needs care, until the text
    // ends.
    while (p != end) {
#if defined(__SSE2__)
        // Eight plain units a step, narrowed to their bytes.
        while (end - p >= 8) {
            // Saturating subtraction leaves outside at zero only for units from 0x20 to 0x7F: 0x41
            // gives 0 both ways, while 0x85 gives 0x85 - 0x7F = 6.
            const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const __m128i outside = _mm_or_si128(_mm_subs_epu16(units, _mm_set1_epi16(0x7F)),
                                                 _mm_subs_epu16(_mm_set1_epi16(0x20), units));
            const __m128i special = _mm_or_si128(_mm_cmpeq_epi16(units, _mm_set1_epi16('"')),
                                                 _mm_cmpeq_epi16(units, _mm_set1_epi16('\\')));
            const __m128i plain =
                _mm_andnot_si128(special, _mm_cmpeq_epi16(outside, _mm_setzero_si128()));
            // Any unit among the eight that is not plain ends the fast path; the scalar loop takes
            // it from there.
            if (_mm_movemask_epi8(plain) != 0xFFFF)
                break;
            // All eight units are at most 0x7F, so packing them to bytes loses nothing; the low 8
            // bytes are stored.
            _mm_storel_epi64(reinterpret_cast<__m128i*>(o), _mm_packus_epi16(units, units));
            p += 8;
            o += 8;
        }
#endif
        while (p != end && Plain(*p))
            *o++ = static_cast<char>(*p++);
        if (p == end)
            break;
        const char16_t c = *p++;
        // A unit below 0x80 that reaches this point is a control character, a quote or a
        // backslash.
        if (c < 0x80) {
            o = WriteEscape(o, c);
        } else if (c < 0x800) {
            *o++ = static_cast<char>(0xC0 | (c >> 6));
            *o++ = static_cast<char>(0x80 | (c & 0x3F));
        } else if (QChar::isHighSurrogate(c) && p != end && QChar::isLowSurrogate(*p)) {
            // A valid pair becomes four bytes: D83D DE00 is U+1F600, written as F0 9F 98 80.
            const char32_t u = QChar::surrogateToUcs4(c, *p++);
            *o++ = static_cast<char>(0xF0 | (u >> 18));
            *o++ = static_cast<char>(0x80 | ((u >> 12) & 0x3F));
            *o++ = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            *o++ = static_cast<char>(0x80 | (u & 0x3F));
        } else if (QChar::isSurrogate(c) ||
                   (escaping_ == Escaping::LineSafe && (c == 0x2028 || c == 0x2029))) {
            if (escaping_ == Escaping::LineSafe && QChar::isSurrogate(c))
                *o++ = '?';
            else
                o = WriteEscape(o, c);
        } else {
            *o++ = static_cast<char>(0xE0 | (c >> 12));
            *o++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *o++ = static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    *o++ = '"';
    return o;
}

char* Writer::WriteEscape(char* o, char16_t c) const {
    char name = 0;
    switch (c) {
        case u'"':
            name = '"';
            break;
        case u'\\':
            name = '\\';
            break;
        case u'\n':
            name = 'n';
            break;
        case u'\r':
            name = 'r';
            break;
        case u'\t':
            name = 't';
            break;
        case u'\b':
            name = escaping_ == Escaping::ShortNames ? 'b' : 0;
            break;
        case u'\f':
            name = escaping_ == Escaping::ShortNames ? 'f' : 0;
            break;
        default:
            break;
    }
    *o++ = '\\';
    if (name) {
        *o++ = name;
        return o;
    }
    *o++ = 'u';
    *o++ = kHexDigits[(c >> 12) & 0xF];
    *o++ = kHexDigits[(c >> 8) & 0xF];
    *o++ = kHexDigits[(c >> 4) & 0xF];
    *o++ = kHexDigits[c & 0xF];
    return o;
}

}  // namespace json
