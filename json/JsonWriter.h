#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <string>
#include <string_view>
#include <vector>

// One writer for every JSON the programs write: objects and arrays are written as they are
// opened, members in the order they are added, into one growing UTF-8 buffer (no tree is built,
// no value is held apart).
namespace json {

enum class Layout {
    Compact,   // one line, no spaces: every output but the quote file
    Indented,  // a member or element per line, two spaces a level, "key": value (the quote file)
};

enum class Escaping {
    // Quote, backslash and \n \r \t by name, the other control characters as \u00xx, and U+2028
    // and U+2029 as \u2028 and \u2029, which some script readers take for line ends. A lone
    // surrogate (no character) is written as '?'. Every other character stays as it is.
    LineSafe,
    // Quote, backslash and \b \f \n \r \t by name, the other control characters as \u00xx, a
    // lone surrogate as \udxxx; U+2028 and U+2029 stay as they are. The catalogue check's report
    // has always been written so.
    ShortNames,
};

// Writes one JSON text. Each value goes where the writer stands: after Key() inside an object,
// as the next element inside an array, or as the whole text. The caller opens and closes in
// pairs and gives every member of an object a key; the writer adds the commas (and, indented,
// the line breaks).
class Writer final {
public:
    explicit Writer(Layout layout = Layout::Compact, Escaping escaping = Escaping::LineSafe);

    Writer& BeginObject();
    Writer& EndObject();
    Writer& BeginArray();
    Writer& EndArray();
    // The name of the object member whose value comes next.
    Writer& Key(QStringView key);
    // The same for a name the program spells, of ASCII letters and digits only: written as it
    // is, without looking for characters to escape.
    Writer& Key(std::string_view plainKey);

    Writer& String(QStringView text);
    // A whole number, as the decimal digits of its value.
    Writer& Integer(long long value);
    // A number as the command line writes amounts: up to 15 significant digits, an exponent only
    // where the value needs one (the same text as QString::number(value, 'g', 15)).
    Writer& Number(double value);
    Writer& Bool(bool value);
    Writer& Null();
    // An array of texts.
    Writer& Strings(const QStringList& texts);
    // An already written JSON value (UTF-8), copied as it is.
    Writer& Raw(std::string_view json);

    // Room for a text of about this many bytes, so that writing it does not grow the buffer
    // step by step (a hint; a longer text is written all the same).
    Writer& Reserve(size_t bytes);

    // The text written so far (UTF-8).
    const std::string& Bytes() const;
    // The text written so far, handed over; the writer is empty after.
    std::string Take();
    QString Text() const;
    QByteArray ByteArray() const;

private:
    void Open(char bracket);
    void Close(char bracket);
    // Before a value or a key: the comma after the previous element, the line break.
    void Next();
    void Break();
    void AppendString(QStringView text);
    // Writes the text as a JSON string at o, which has room for six bytes a unit and two;
    // returns the place after it.
    char* WriteString(char* o, QStringView text) const;
    // Room for n more bytes after what is written, where a value is written in place; the
    // bytes written there count once Wrote() is told where they end.
    char* Room(size_t n) {
        if (out_.size() - used_ < n)
            Grow(n);
        return out_.data() + used_;
    }
    void Grow(size_t n);
    void Wrote(const char* end) { used_ = static_cast<size_t>(end - out_.data()); }
    void Put(char c) {
        *Room(1) = c;
        ++used_;
    }
    void Put(std::string_view bytes);
    // Writes c's escape at o; returns the place after it.
    char* WriteEscape(char* o, char16_t c) const;

    Layout layout_;
    Escaping escaping_;
    // The text is out_'s first used_ bytes; the rest is room for the next values (grown as
    // needed, trimmed when the text is read).
    mutable std::string out_;
    size_t used_ = 0;
    // One entry per open object or array: whether nothing was written in it yet.
    std::vector<unsigned char> empty_;
    bool afterKey_ = false;
};

}  // namespace json
