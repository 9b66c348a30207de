/*
 * Parses HTTP/1.1 requests incrementally and serializes responses. RequestParser::Feed steps
 * through the request line and the headers, then a Content-Length body, chunked data with
 * trailers, or nothing. Partial lines carry over between calls in line_. RequestLineRead,
 * HeaderRead and HeadersDone fill request_ as lines complete, and Fail records a status that Take
 * does not clear. Take hands the request over and resets for the next pipelined one. The free
 * helpers give case-insensitive lookup, percent decoding and query splitting.
 */
#include "server/HttpMessage.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace server::http {

namespace {

// The cast keeps bytes above 0x7F from reaching std::tolower as negative values, which would be
// undefined.
char Lower(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// Returns the first match by case-insensitive name, or nullptr; the pointer stays valid only while
// fields is unchanged.
const std::string* Find(const Fields& fields, std::string_view name) {
    for (const auto& [key, value] : fields) {
        if (EqualsIgnoringCase(key, name))
            return &value;
    }
    return nullptr;
}

// Used for methods and header names, so a space, colon or control byte makes either of them
// invalid.
bool IsTokenChar(char c) {
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte))
        return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// Only spaces and tabs are removed; a CR at either end is kept, so HeaderRead can still refuse it.
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A decimal Content-Length, or false (no sign, no blank, no overflow).
bool ReadLength(std::string_view text, size_t& length) {
    // The 18-digit cap keeps the value below 10^18, so length * 10 + digit cannot overflow a
    // 64-bit size_t. Leading zeros pass: "0042" reads as 42.
    if (text.empty() || text.size() > 18)
        return false;
    length = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        length = length * 10 + static_cast<size_t>(c - '0');
    }
    return true;
}

}  // namespace

// Sizes are compared first because std::equal with three iterators reads as many characters of b
// as a has.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return Lower(x) == Lower(y); });
}

bool Request::HasHeader(std::string_view name) const {
    return Find(headers, name) != nullptr;
}

// An absent header and one sent empty both give an empty string; HasHeader tells them apart.
std::string Request::Header(std::string_view name) const {
    const std::string* value = Find(headers, name);
    return value ? *value : std::string();
}

bool Request::HasParam(std::string_view name) const {
    return std::any_of(params.begin(), params.end(),
                       [name](const auto& param) { return param.first == name; });
}

std::string Request::Param(std::string_view name) const {
    for (const auto& [key, value] : params) {
        if (key == name)
            return value;
    }
    return {};
}

// Searches the lower-cased value for substrings, so "close" anywhere wins: "Keep-Alive, Close"
// gives false. Otherwise HTTP/1.1 keeps the connection by default, and HTTP/1.0 keeps it only when
// "keep-alive" appears.
bool Request::KeepAlive() const {
    const std::string connection = Header("Connection");
    std::string lower;
    for (const char c : connection)
        lower += Lower(c);
    if (lower.find("close") != std::string::npos)
        return false;
    return minorVersion >= 1 || lower.find("keep-alive") != std::string::npos;
}

// Only the first match is replaced, keeping its position and spelling; later duplicates stay.
void Response::SetHeader(std::string_view name, std::string value) {
    for (auto& [key, old] : headers) {
        if (EqualsIgnoringCase(key, name)) {
            old = std::move(value);
            return;
        }
    }
    headers.emplace_back(std::string(name), std::move(value));
}

bool Response::HasHeader(std::string_view name) const {
    return Find(headers, name) != nullptr;
}

std::string Response::Header(std::string_view name) const {
    const std::string* value = Find(headers, name);
    return value ? *value : std::string();
}

// The Connection header comes after the caller's headers, followed by Content-Length for every
// final status except 204 and 304. With headOnly the length is still the body's size, so a HEAD
// answer announces what GET would send, but the body itself is left off.
std::string Response::Serialize(bool keepAlive, bool headOnly) const {
    std::string out;
    out.reserve(256 + headers.size() * 64 + (headOnly ? 0 : body.size()));
    char statusLine[64];
    std::snprintf(statusLine, sizeof statusLine, "HTTP/1.1 %d %s\r\n", status,
                  ReasonPhrase(status));
    out += statusLine;
    for (const auto& [name, value] : headers) {
        out += name;
        out += ": ";
        out += value;
        out += "\r\n";
    }
    out += keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
    // 1xx, 204 and 304 answers carry no body and say no length.
    if (status >= 200 && status != 204 && status != 304)
        out += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    out += "\r\n";
    if (!headOnly)
        out += body;
    return out;
}

// Unlisted statuses fall back by class: 302 gives "OK", 429 gives "Bad Request", and 500 or above
// gives "Internal Server Error".
const char* ReasonPhrase(int status) {
    switch (status) {
        case 100:
            return "Continue";
        case 200:
            return "OK";
        case 204:
            return "No Content";
        case 304:
            return "Not Modified";
        case 400:
            return "Bad Request";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 408:
            return "Request Timeout";
        case 413:
            return "Payload Too Large";
        case 414:
            return "URI Too Long";
        case 431:
            return "Request Header Fields Too Large";
        case 500:
            return "Internal Server Error";
        case 501:
            return "Not Implemented";
        case 503:
            return "Service Unavailable";
        case 505:
            return "HTTP Version Not Supported";
        default:
            return status < 400 ? "OK" : status < 500 ? "Bad Request" : "Internal Server Error";
    }
}

// A '%' not followed by two hex digits is copied as is. With plusIsSpace, "a%2Fb+c%4" gives "a/b
// c%4"; a decoded byte may be '/' or NUL.
std::string Decode(std::string_view text, bool plusIsSpace) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
            HexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else if (c == '+' && plusIsSpace) {
            out += ' ';
        } else {
            out += c;
        }
    }
    return out;
}

// Splitting on '&' and then on the first '=' happens before decoding, so %26 or %3D never splits a
// pair. "a=1&&b&c=x=y" gives (a,1), (b,""), (c,"x=y"): empty pairs are skipped and duplicates are
// kept in order.
Fields ParseQuery(std::string_view query) {
    Fields params;
    while (!query.empty()) {
        const size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        if (pair.empty())
            continue;
        const size_t equals = pair.find('=');
        if (equals == std::string_view::npos) {
            params.emplace_back(Decode(pair, true), std::string());
        } else {
            params.emplace_back(Decode(pair.substr(0, equals), true),
                                Decode(pair.substr(equals + 1), true));
        }
    }
    return params;
}

// failure_ stays set because Take does not clear it, so every later Feed returns Failed.
RequestParser::Result RequestParser::Fail(int status) {
    failure_ = status;
    return Result::Failed;
}

// line_ carries a partial line across Feed calls. cap counts the whole line with its line end and
// is checked before the LF arrives, so line_ never grows past it; exceeding it fails with tooLong.
// A false result means either incomplete or failed, and callers tell the two apart by failure_.
// Example: cap 2 allows CR LF or a bare LF, but not "x" followed by CR LF.
bool RequestParser::ReadLine(const std::string& buffer, size_t& consumed, std::string& line,
                             size_t cap, int tooLong) {
    const size_t end = buffer.find('\n', consumed);
    const size_t available = (end == std::string::npos ? buffer.size() : end + 1) - consumed;
    if (lineBytes_ + available > cap) {
        Fail(tooLong);
        return false;
    }
    line_.append(buffer, consumed, available);
    lineBytes_ += available;
    consumed += available;
    if (end == std::string::npos)
        return false;
    line.swap(line_);
    line_.clear();
    lineBytes_ = 0;
    line.pop_back();  // LF
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return true;
}

// Splits at the first and last space: "GET /a?b=1 HTTP/1.1" gives method GET, target /a?b=1, path
// /a and params (b,1). A well-formed other version such as "HTTP/2.0" gets 505 through failure_,
// while "HTTP/1.10" gets 400.
bool RequestParser::RequestLineRead(const std::string& line) {
    const size_t first = line.find(' ');
    const size_t last = line.rfind(' ');
    if (first == std::string::npos || first == last || first == 0)
        return false;
    request_.method = line.substr(0, first);
    request_.target = line.substr(first + 1, last - first - 1);
    const std::string version = line.substr(last + 1);
    if (!std::all_of(request_.method.begin(), request_.method.end(), IsTokenChar))
        return false;
    // Only targets starting with '/' pass; the explicit length 4 keeps NUL in the forbidden set.
    if (request_.target.empty() || request_.target.front() != '/' ||
        request_.target.find_first_of(std::string_view(" \t\r\0", 4)) != std::string::npos)
        return false;
    if (version == "HTTP/1.1") {
        request_.minorVersion = 1;
    } else if (version == "HTTP/1.0") {
        request_.minorVersion = 0;
    } else if (version.rfind("HTTP/", 0) == 0 && version.size() == 8) {
        failure_ = 505;
        return false;
    } else {
        return false;
    }
    const size_t question = request_.target.find('?');
    request_.path = Decode(std::string_view(request_.target).substr(0, question), false);
    if (question != std::string::npos)
        request_.params = ParseQuery(std::string_view(request_.target).substr(question + 1));
    return true;
}

// The token check on the name refuses a blank before the colon or at the start of the line. A CR
// or NUL left inside the value refuses the line, since ReadLine strips only the last CR.
bool RequestParser::HeaderRead(const std::string& line) {
    const size_t colon = line.find(':');
    if (colon == 0 || colon == std::string::npos)
        return false;  // folded lines (starting with a blank) are refused too
    const std::string_view name(line.data(), colon);
    if (!std::all_of(name.begin(), name.end(), IsTokenChar))
        return false;
    const std::string_view value = Trimmed(std::string_view(line).substr(colon + 1));
    if (value.find_first_of(std::string_view("\0\r", 2)) != std::string_view::npos)
        return false;
    request_.headers.emplace_back(std::string(name), std::string(value));
    return true;
}

// Complete means the request has no body. NeedMore sends Feed on in the state set here, for
// chunked or Content-Length framing.
RequestParser::Result RequestParser::HeadersDone() {
    const bool hasLength = request_.HasHeader("Content-Length");
    const bool hasEncoding = request_.HasHeader("Transfer-Encoding");
    // Both, or two lengths that differ, could be read one way here and another way by a proxy
    // in front: refused.
    if (hasLength && hasEncoding)
        return Fail(400);
    if (hasEncoding) {
        // Each Transfer-Encoding header must be exactly "chunked"; "gzip, chunked" gets 501.
        for (const auto& [name, value] : request_.headers) {
            if (EqualsIgnoringCase(name, "Transfer-Encoding") &&
                !EqualsIgnoringCase(value, "chunked"))
                return Fail(501);
        }
        state_ = State::ChunkSize;
    } else if (hasLength) {
        std::string length;
        // Repeated lengths must match as text, so "5" and "05" together get 400.
        for (const auto& [name, value] : request_.headers) {
            if (!EqualsIgnoringCase(name, "Content-Length"))
                continue;
            if (!length.empty() && length != value)
                return Fail(400);
            length = value;
        }
        size_t bytes = 0;
        if (!ReadLength(length, bytes))
            return Fail(400);
        // Checked before any body byte is read, so an oversized upload is refused at once.
        if (bytes > limits_.maxBody)
            return Fail(413);
        bodyLeft_ = bytes;
        state_ = State::Body;
        request_.body.reserve(bytes);
    } else {
        return Result::Complete;
    }
    wantsContinue_ = EqualsIgnoringCase(request_.Header("Expect"), "100-continue");
    return Result::NeedMore;
}

// The loop also runs for Body when no bytes are left, so a Content-Length of 0 completes without
// more input: bodyLeft_ is 0, Body takes nothing and returns Complete. Bytes after a complete
// request stay unread.
RequestParser::Result RequestParser::Feed(const std::string& buffer, size_t& consumed) {
    if (failure_ != 0)
        return Result::Failed;
    std::string line;
    while (consumed < buffer.size() || state_ == State::Body) {
        switch (state_) {
            case State::RequestLine: {
                // Blank lines before a request are allowed (after a body's stray CR LF).
                if (!ReadLine(buffer, consumed, line, limits_.maxTarget + 64, 414))
                    return failure_ ? Result::Failed : Result::NeedMore;
                if (line.empty())
                    continue;
                // The head count starts with the request line, without its line end; each header
                // line then adds two bytes for CR LF, even when sent with a bare LF.
                headerBytes_ = line.size();
                if (!RequestLineRead(line))
                    return Fail(failure_ ? failure_ : 400);
                if (request_.target.size() > limits_.maxTarget)
                    return Fail(414);
                state_ = State::Headers;
                break;
            }
            case State::Headers:
            case State::Trailers: {
                // Once the head budget is spent, room is 0 and even the blank line ending the head
                // exceeds it, failing with 431.
                const size_t room = limits_.maxHeaderBytes > headerBytes_
                                        ? limits_.maxHeaderBytes - headerBytes_
                                        : 0;
                if (!ReadLine(buffer, consumed, line, room, 431))
                    return failure_ ? Result::Failed : Result::NeedMore;
                headerBytes_ += line.size() + 2;
                if (line.empty()) {
                    if (state_ == State::Trailers)
                        return Result::Complete;
                    const Result result = HeadersDone();
                    if (result != Result::NeedMore)
                        return result;
                    break;
                }
                if (state_ == State::Trailers) {
                    // Trailers count against the head's limits and are not kept.
                    if (++trailerCount_ > limits_.maxHeaders)
                        return Fail(431);
                    continue;
                }
                if (request_.headers.size() >= limits_.maxHeaders)
                    return Fail(431);
                if (!HeaderRead(line))
                    return Fail(400);
                break;
            }
            case State::Body: {
                const size_t take = std::min(bodyLeft_, buffer.size() - consumed);
                request_.body.append(buffer, consumed, take);
                consumed += take;
                bodyLeft_ -= take;
                if (bodyLeft_ == 0)
                    return Result::Complete;
                return Result::NeedMore;
            }
            case State::ChunkSize: {
                if (!ReadLine(buffer, consumed, line, 1024, 400))
                    return failure_ ? Result::Failed : Result::NeedMore;
                // Extensions after ';' are ignored, and more than 8 hex digits counts as too
                // large, so a chunk never exceeds 0xFFFFFFFF. Example: "1a;x=y" reads as 26.
                const std::string_view size =
                    Trimmed(std::string_view(line).substr(0, line.find(';')));
                if (size.empty() || size.size() > 8)
                    return Fail(size.size() > 8 ? 413 : 400);
                size_t bytes = 0;
                for (const char c : size) {
                    const int digit = HexValue(c);
                    if (digit < 0)
                        return Fail(400);
                    bytes = bytes * 16 + static_cast<size_t>(digit);
                }
                // The running total is checked, so many small chunks are limited the same way as
                // one large chunk.
                if (request_.body.size() + bytes > limits_.maxBody)
                    return Fail(413);
                if (bytes == 0) {
                    state_ = State::Trailers;
                    trailerCount_ = 0;
                    break;
                }
                bodyLeft_ = bytes;
                state_ = State::ChunkData;
                break;
            }
            case State::ChunkData: {
                // Unlike Body, this returns to the loop, which ends with NeedMore once the buffer
                // is used up.
                const size_t take = std::min(bodyLeft_, buffer.size() - consumed);
                request_.body.append(buffer, consumed, take);
                consumed += take;
                bodyLeft_ -= take;
                if (bodyLeft_ == 0)
                    state_ = State::ChunkEnd;
                break;
            }
            case State::ChunkEnd: {
                // The cap of 2 admits only CR LF or a bare LF here.
                if (!ReadLine(buffer, consumed, line, 2, 400))
                    return failure_ ? Result::Failed : Result::NeedMore;
                if (!line.empty())
                    return Fail(400);
                state_ = State::ChunkSize;
                break;
            }
        }
    }
    return Result::NeedMore;
}

// Resets every per-request field but keeps failure_, so the next Feed starts at a request line,
// with consumed pointing at any pipelined bytes.
Request RequestParser::Take() {
    Request request = std::move(request_);
    request_ = Request();
    state_ = State::RequestLine;
    line_.clear();
    lineBytes_ = 0;
    headerBytes_ = 0;
    bodyLeft_ = 0;
    trailerCount_ = 0;
    wantsContinue_ = false;
    return request;
}

}  // namespace server::http
