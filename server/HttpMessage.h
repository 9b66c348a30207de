#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// HTTP/1.1 messages as the server reads and writes them: a request read piece by piece as its
// bytes come, within limits set beforehand, and an answer written out whole.
namespace server::http {

using Clock = std::chrono::steady_clock;
using Fields = std::vector<std::pair<std::string, std::string>>;

struct Request {
    std::string method;
    std::string target;  // as sent: the path and the query text
    std::string path;    // percent-decoded
    int minorVersion = 1;
    Fields headers;  // names as sent, in the order sent
    Fields params;   // of the query text, decoded, in the order sent
    std::string body;
    std::vector<std::string> matches;  // the route pattern's groups, set when routed
    Clock::time_point start;           // when the connection or this request's first byte came

    // Case-insensitive; the first of that name, or empty.
    bool HasHeader(std::string_view name) const;
    std::string Header(std::string_view name) const;
    bool HasParam(std::string_view name) const;
    std::string Param(std::string_view name) const;  // the first of that name, or empty
    // Whether the client asked to keep the connection (HTTP/1.1 unless it says close).
    bool KeepAlive() const;
};

struct Response {
    int status = 200;
    Fields headers;
    std::string body;

    // Replaces a header of that name (case-insensitive), or adds it.
    void SetHeader(std::string_view name, std::string value);
    bool HasHeader(std::string_view name) const;
    std::string Header(std::string_view name) const;
    // The status line, the headers with Content-Length, and the body unless headOnly.
    std::string Serialize(bool keepAlive, bool headOnly) const;
};

const char* ReasonPhrase(int status);
// %XX decoded; with plusIsSpace also '+' (the query text's form). Bad escapes stay as they are.
std::string Decode(std::string_view text, bool plusIsSpace);
Fields ParseQuery(std::string_view query);
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

struct Limits {
    size_t maxTarget = 8192;        // bytes of the request line's target (414 above)
    size_t maxHeaderBytes = 32768;  // of the request line and headers, chunk trailers too (431)
    size_t maxHeaders = 100;        // header lines (431)
    size_t maxBody = 1024 * 1024;   // however the body comes (413)
};

// Reads one request after another from a connection's bytes. Feed bytes as they come; a request
// is complete when Feed says so, and the bytes after it (a pipelined request) stay unread in
// the buffer for the next call. No step looks at a byte twice but the search for a line's end,
// so a trickled request costs no more than a whole one.
class RequestParser final {
public:
    enum class Result { NeedMore, Complete, Failed };

    explicit RequestParser(Limits limits) : limits_(limits) {}

    // Reads from buffer[consumed...]; advances consumed past what it used.
    Result Feed(const std::string& buffer, size_t& consumed);
    // After Complete: the request (the parser is ready for the next one).
    Request Take();
    // After Failed: the status to answer with (400, 413, 414, 431, 501, 505).
    int FailureStatus() const { return failure_; }
    // Whether any byte of a request has been read since the last one was taken.
    bool Started() const { return state_ != State::RequestLine || lineBytes_ > 0; }
    // Bytes of body read so far, or announced by Content-Length once the headers are in.
    size_t BodyBytes() const { return request_.body.size() + bodyLeft_; }
    // Whether the client waits for "100 Continue" before sending the body it announced.
    bool WantsContinue() const { return wantsContinue_; }
    void ContinueSent() { wantsContinue_ = false; }

private:
    enum class State { RequestLine, Headers, Body, ChunkSize, ChunkData, ChunkEnd, Trailers };

    Result Fail(int status);
    // A line ending in LF (CR LF or LF alone) from buffer[consumed...]; false until it is whole.
    bool ReadLine(const std::string& buffer, size_t& consumed, std::string& line, size_t cap,
                  int tooLong);
    bool RequestLineRead(const std::string& line);
    bool HeaderRead(const std::string& line);
    Result HeadersDone();

    Limits limits_;
    State state_ = State::RequestLine;
    Request request_;
    std::string line_;
    size_t lineBytes_ = 0;    // of the line being read
    size_t headerBytes_ = 0;  // of the head so far
    size_t bodyLeft_ = 0;     // of a Content-Length body, or of the chunk being read
    size_t trailerCount_ = 0;
    bool wantsContinue_ = false;
    int failure_ = 0;
};

}  // namespace server::http
