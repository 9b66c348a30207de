/*
 * Maps each request by method and path to a handler and puts the same finishing touches on every
 * answer. The constructor registers the page's embedded files and the API endpoints in order. Find
 * walks that list for the first route whose pattern and method match, and Handle runs it, turning
 * thrown errors into error replies. Every answer, routed or refused, then passes through Finish,
 * which adds default safety headers, the cross-origin header for the one allowed origin, and gzip
 * when the client accepts it and it saves bytes. Quick is asked before Handle so the transport can
 * skip its queue, and Log is a separate call for the access log.
 */
#include "server/Routes.h"

#include "errors/Error.h"
#include "json/JsonWriter.h"

#include <QCryptographicHash>
#include <QFile>

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>

namespace server {

namespace {

// A strict policy: the page's own files only, no inline script or style, no framing.
const char* const kContentSecurityPolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; "
    "connect-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

// Answers shorter than this gain too little from compression to be worth the time.
constexpr size_t kMinCompressed = 256;

// Reads an embedded resource under ":/web/". A file that cannot be opened yields an empty string,
// so its route serves an empty body instead of failing at start-up.
std::string Resource(const QString& name) {
    QFile file(QStringLiteral(":/web/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().toStdString();
}

// Messages for the statuses that routing and the transport refuse with. Any other status falls
// back to a generic text, so 418 gives "HTTP error 418".
QString ErrorText(int status) {
    switch (status) {
        case 400:
            return QStringLiteral("bad request");
        case 404:
            return QStringLiteral("no such page or API call");
        case 405:
            return QStringLiteral("method not allowed");
        case 408:
            return QStringLiteral("the request took too long");
        case 413:
            return QStringLiteral("the request body is larger than 1 MB");
        case 414:
            return QStringLiteral("the address is too long");
        case 431:
            return QStringLiteral("the request's headers are too many or too large");
        case 501:
            return QStringLiteral("the request's transfer coding is not supported");
        case 503:
            return QStringLiteral("the server is busy; try again in a moment");
        case 505:
            return QStringLiteral("the HTTP version is not supported");
        default:
            return QStringLiteral("HTTP error %1").arg(status);
    }
}

QString Param(const http::Request& request, const char* name) {
    return QString::fromStdString(request.Param(name));
}

// Escapes a label value for the metrics text format. A backslash or double quote gets a backslash
// before it, and a newline becomes the two characters backslash and n, so a"b becomes a\"b.
std::string Quoted(const QString& text) {
    std::string out;
    for (const char c : text.toStdString()) {
        if (c == '\\' || c == '"')
            out += '\\';
        if (c == '\n') {
            out += "\\n";
            // Skips the append below so the raw newline is never written as well.
            continue;
        }
        out += c;
    }
    return out;
}

// An info-style gauge whose value is always 1; the issue's name, modification time and digest
// travel as labels, each escaped through Quoted.
std::string CatalogueInfo(const Issue& issue) {
    return "# HELP zelt_catalogue_info The catalogue issue served: its file, modification time "
           "and content digest.\n"
           "# TYPE zelt_catalogue_info gauge\n"
           "zelt_catalogue_info{issue=\"" +
           Quoted(issue.name) + "\",modified=\"" + Quoted(issue.modified) + "\",sha256=\"" +
           Quoted(issue.sha256) + "\"} 1\n";
}

// Copies the status, body and content type. A non-empty fileName adds an attachment disposition so
// the browser saves the body, with the name placed between quotes as it stands.
http::Response FromReply(Reply reply) {
    http::Response response;
    response.status = reply.status;
    response.body = std::move(reply.body);
    response.SetHeader("Content-Type", reply.contentType);
    if (!reply.fileName.empty())
        response.SetHeader("Content-Disposition",
                           "attachment; filename=\"" + reply.fileName + "\"");
    return response;
}

double SecondsSince(http::Clock::time_point start) {
    return std::chrono::duration<double>(http::Clock::now() - start).count();
}

// Whether Accept-Encoding names gzip (or *) without q=0.
bool AcceptsGzip(const std::string& header) {
    // Walks the comma-separated items. For "br, gzip;q=0" the gzip item carries "q=0" and is
    // skipped, so the result is false; for "deflate, *" the star matches and the result is true.
    size_t from = 0;
    while (from <= header.size()) {
        const size_t comma = header.find(',', from);
        std::string item =
            header.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
        // On the last item, from jumps past the end, and the loop condition ends the walk after
        // that item is read.
        from = comma == std::string::npos ? header.size() + 1 : comma + 1;
        std::string coding;
        std::string rest;
        const size_t semicolon = item.find(';');
        // Spaces and tabs are dropped and letters lowered, so " GZIP " counts as gzip.
        for (const char c : item.substr(0, semicolon)) {
            if (c != ' ' && c != '\t')
                coding += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        if (coding != "gzip" && coding != "*")
            continue;
        if (semicolon != std::string::npos) {
            for (const char c : item.substr(semicolon + 1)) {
                if (c != ' ' && c != '\t')
                    rest += c;
            }
            // Only these spellings of a zero weight refuse. Any other parameter, such as q=0.5 or
            // one that is not q, still accepts.
            if (rest == "q=0" || rest == "q=0.0" || rest == "q=0.00" || rest == "q=0.000")
                continue;
        }
        return true;
    }
    return false;
}

// Each test is a starts-with check (rfind at position 0), so "text/html; charset=utf-8" qualifies
// while image/png and application/pdf do not.
bool Compressible(const std::string& type) {
    return type.rfind("application/json", 0) == 0 || type.rfind("application/x-ndjson", 0) == 0 ||
           type.rfind("text/", 0) == 0 || type.rfind("image/svg+xml", 0) == 0;
}

// The body in gzip's form, or false when zlib fails (the body is then sent as it is).
bool Gzip(const std::string& body, std::string& out) {
    z_stream stream{};
    // A windowBits of 15 plus 16 makes zlib write a gzip header and trailer instead of a raw zlib
    // stream.
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) !=
        Z_OK) {
        return false;
    }
    // The buffer is sized from deflateBound, so a single deflate call with Z_FINISH is meant to
    // finish. Any result other than Z_STREAM_END returns false below.
    out.resize(deflateBound(&stream, static_cast<uLong>(body.size())) + 32);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data()));
    stream.avail_in = static_cast<uInt>(body.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    // Trims the buffer to the bytes actually written.
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return result == Z_STREAM_END;
}

}  // namespace

// Registration order is match order, since Find takes the first route that fits. "/" has no tail,
// so it matches only the bare root and shadows nothing. The page files, /healthz, /metrics,
// /api/types and preflights are marked quick.
Routes::Routes(Api& api, Metrics& metrics, AccessLog& accessLog, std::string allowOrigin,
               const http::Gauges& gauges)
    : api_(api),
      metrics_(metrics),
      accessLog_(accessLog),
      allowOrigin_(std::move(allowOrigin)),
      gauges_(gauges) {
    AddFile("/app.js", QStringLiteral("app.js"), "text/javascript; charset=utf-8");
    AddFile("/style.css", QStringLiteral("style.css"), "text/css; charset=utf-8");
    AddFile("/favicon.svg", QStringLiteral("favicon.svg"), "image/svg+xml");
    AddFile("/favicon.ico", QStringLiteral("favicon.png"), "image/png");
    AddFile("/", QStringLiteral("index.html"), "text/html; charset=utf-8");

    Add("GET", "/healthz", "healthz", true, [this](const http::Request&) {
        const auto issue = api_.Current();
        json::Writer out;
        out.BeginObject()
            .Key(u"status")
            .String(u"ok")
            .Key(u"catalogue")
            .BeginObject()
            .Key(u"issue")
            .String(issue->name)
            .Key(u"modified")
            .String(issue->modified)
            .Key(u"sha256")
            .String(issue->sha256)
            .EndObject()
            .EndObject();
        Reply reply;
        reply.body = out.Take();
        return FromReply(std::move(reply));
    });
    Add("GET", "/metrics", "metrics", true, [this](const http::Request&) {
        Reply reply;
        // Endpoint counters, then the transport's gauges read at this moment, then the catalogue
        // issue, then process figures, joined into one text.
        reply.body = metrics_.Text() +
                     Metrics::GaugeText(gauges_.connections.load(), gauges_.inFlight.load(),
                                        gauges_.queued.load()) +
                     CatalogueInfo(*api_.Current()) + Metrics::ProcessText();
        reply.contentType = "text/plain; version=0.0.4; charset=utf-8";
        return FromReply(std::move(reply));
    });
    Add("GET", "/api/search", "search", false, [this](const http::Request& request) {
        if (!request.HasParam("q"))
            return FromReply(ErrorReply(400, QStringLiteral("the search text q is needed")));
        // limit is optional. A value that is not a number, such as "abc", or one outside
        // 1..kMaxSearchRows, such as 0, is refused with 400.
        int limit = kDefaultSearchRows;
        if (request.HasParam("limit")) {
            bool ok = false;
            limit = Param(request, "limit").toInt(&ok);
            if (!ok || limit < 1 || limit > kMaxSearchRows) {
                return FromReply(ErrorReply(
                    400, QStringLiteral("limit takes a number from 1 to %1").arg(kMaxSearchRows)));
            }
        }
        int offset = 0;
        if (request.HasParam("offset")) {
            bool ok = false;
            offset = Param(request, "offset").toInt(&ok);
            if (!ok || offset < 0) {
                return FromReply(
                    ErrorReply(400, QStringLiteral("offset takes a whole number from 0")));
            }
        }
        return FromReply(
            api_.Search(Param(request, "q"), limit, offset, request.Param("whole") == "1"));
    });
    Add("GET", "/api/guide", "guide", false, [this](const http::Request& request) {
        QStringList keys;
        // Collects the steps in order and stops at the first absent one, so keys always holds a
        // prefix of input, function, output.
        for (const char* name : {"input", "function", "output"}) {
            if (!request.HasParam(name))
                break;
            keys << Param(request, name);
        }
        for (const char* name : {"function", "output"}) {
            // The first letter tells the two names apart: function needs 2 keys, output needs 3.
            // With input and output but no function, keys holds only input, so output gives 400.
            if (request.HasParam(name) && keys.size() < (name[0] == 'f' ? 2 : 3)) {
                return FromReply(ErrorReply(
                    400,
                    QStringLiteral("%1 needs the steps before it").arg(QString::fromLatin1(name))));
            }
        }
        const QString types =
            request.HasParam("types") ? Param(request, "types") : QStringLiteral("1,2");
        return FromReply(api_.Guide(types, keys, request.Param("whole") == "1"));
    });
    Add("GET", "/api/types", "types", true,
        [](const http::Request&) { return FromReply(Api::Types()); });
    Add("GET", R"(/api/parts/(.+))", "parts", false, [this](const http::Request& request) {
        // The group from "(.+)" is always at least one character, so Handle has pushed it and
        // at(0) is present.
        return FromReply(api_.Part(QString::fromStdString(request.matches.at(0))));
    });
    Add("POST", R"(/api/wizard/(.+))", "wizard", false, [this](const http::Request& request) {
        return FromReply(api_.Wizard(QString::fromStdString(request.matches.at(0)),
                                     QByteArray::fromStdString(request.body)));
    });
    Add("POST", "/api/decode", "decode", false, [this](const http::Request& request) {
        return FromReply(api_.Decode(QByteArray::fromStdString(request.body)));
    });
    Add("POST", "/api/decode/batch", "decode_batch", false, [this](const http::Request& request) {
        return FromReply(api_.DecodeBatch(QByteArray::fromStdString(request.body)));
    });
    Add("POST", "/api/explain", "explain", false, [this](const http::Request& request) {
        return FromReply(api_.Explain(QByteArray::fromStdString(request.body)));
    });
    Add("POST", "/api/quote", "quote", false, [this](const http::Request& request) {
        const QString format =
            request.HasParam("format") ? Param(request, "format") : QStringLiteral("json");
        return FromReply(api_.Quote(QByteArray::fromStdString(request.body), format));
    });
    Add("OPTIONS", R"(/api/.*)", "preflight", true, [this](const http::Request& request) {
        http::Response response;
        // With no allowed origin set, every preflight gets 403; otherwise only that exact origin
        // gets 204. The allow-origin header itself is added in Finish.
        if (allowOrigin_.empty() || request.Header("Origin") != allowOrigin_) {
            response.status = 403;
            response.body = "{\"error\":\"cross-origin requests are not allowed\"}";
            response.SetHeader("Content-Type", "application/json; charset=utf-8");
            return response;
        }
        response.status = 204;
        response.SetHeader("Access-Control-Allow-Methods", "GET, POST");
        response.SetHeader("Access-Control-Allow-Headers", "Content-Type");
        // Lets the browser reuse this preflight for 600 seconds.
        response.SetHeader("Access-Control-Max-Age", "600");
        return response;
    });
}

// Splits off a known tail, for example "/api/parts/(.+)" becomes the fixed text "/api/parts/" with
// a Group tail. A regex character left in the fixed part throws at construction, so a bad pattern
// stops Routes from being built.
Routes::PathPattern::PathPattern(std::string_view pattern) {
    if (pattern.ends_with("(.+)")) {
        tail_ = Tail::Group;
        pattern.remove_suffix(4);
    } else if (pattern.ends_with(".*")) {
        tail_ = Tail::Any;
        pattern.remove_suffix(2);
    }
    if (pattern.find_first_of("^$\\|?*+()[]{}") != std::string_view::npos)
        throw std::logic_error("a route pattern of a form not known: " + std::string(pattern));
    fixed_ = pattern;
}

bool Routes::PathPattern::Match(const std::string& path, std::string* group) const {
    const auto lineEnd = [](char c) { return c == '\n' || c == '\r'; };
    // A Group tail needs at least one character past the fixed text, so "/api/parts/" alone does
    // not match.
    if (path.size() < fixed_.size() + (tail_ == Tail::Group ? 1 : 0))
        return false;
    if (tail_ == Tail::None && path.size() != fixed_.size())
        return false;
    for (size_t i = 0; i < fixed_.size(); ++i) {
        // A '.' in the fixed text matches any character but a line end, so "/favicon.svg" also
        // matches a path with another character in that spot.
        if (fixed_[i] == '.' ? lineEnd(path[i]) : path[i] != fixed_[i])
            return false;
    }
    // The tail must hold no CR or LF. With no tail this range is empty, because the length already
    // equals the fixed text's length.
    if (std::any_of(path.begin() + static_cast<std::ptrdiff_t>(fixed_.size()), path.end(), lineEnd))
        return false;
    if (group && tail_ == Tail::Group)
        *group = path.substr(fixed_.size());
    return true;
}

void Routes::Add(std::string method, const char* pattern, std::string endpoint, bool quick,
                 Handler handler) {
    routes_.push_back(Route{std::move(method), PathPattern(pattern), std::move(endpoint), quick,
                            std::move(handler)});
}

// The served body, its ETag and its version are fixed once here, and the handler below answers
// from the captured copies.
void Routes::AddFile(const char* path, const QString& resource, const char* type) {
    File file;
    file.body = Resource(resource);
    file.type = type;
    if (resource == QLatin1String("index.html")) {
        // The page asks for its script and style by addresses that change with their content,
        // so a browser may keep them for good and still never run an old script.
        for (const char* name : {"app.js", "style.css"}) {
            // Each asset's version is the first 16 hex digits of its content's SHA-256, appended
            // as "?v=". Only the first href="…" and the first src="…" occurrence of each name is
            // rewritten.
            const QByteArray digest = QCryptographicHash::hash(
                QByteArray::fromStdString(Resource(QString::fromLatin1(name))),
                QCryptographicHash::Sha256);
            const std::string versioned =
                std::string(name) + "?v=" + digest.toHex().left(16).toStdString();
            for (const char* attribute : {"href=\"", "src=\""}) {
                const std::string from = std::string(attribute) + name + "\"";
                const size_t at = file.body.find(from);
                if (at != std::string::npos)
                    file.body.replace(at, from.size(), std::string(attribute) + versioned + "\"");
            }
        }
    }
    const QByteArray digest =
        QCryptographicHash::hash(QByteArray::fromStdString(file.body), QCryptographicHash::Sha256);
    // The ETag is the first 32 hex digits of the served body's SHA-256 in quotes, taken after the
    // rewrite so index.html's tag changes when an asset does.
    file.etag = "\"" + digest.toHex().left(32).toStdString() + "\"";
    // Hashed from the unrewritten resource, which for app.js and style.css is the same text whose
    // digest index.html embeds, so a request carrying that v value matches.
    const std::string ownVersion =
        QCryptographicHash::hash(QByteArray::fromStdString(Resource(resource)),
                                 QCryptographicHash::Sha256)
            .toHex()
            .left(16)
            .toStdString();
    Add("GET", path, "page", true, [file, ownVersion](const http::Request& request) {
        http::Response response;
        response.SetHeader("ETag", file.etag);
        // Immutable only at the versioned address the page uses; the plain one is checked
        // each time (a cheap 304 when it has not changed).
        response.SetHeader("Cache-Control", request.Param("v") == ownVersion
                                                ? "public, max-age=31536000, immutable"
                                                : "no-cache");
        const std::string known = request.Header("If-None-Match");
        // Also accepts the weak form, because Finish weakens the tag when it gzips the body. The
        // header is compared as one whole value.
        if (known == file.etag || known == "W/" + file.etag) {
            // A 304 carries no Content-Type, so Finish neither compresses it nor adds Vary:
            // Accept-Encoding.
            response.status = 304;
            return response;
        }
        response.body = file.body;
        response.SetHeader("Content-Type", file.type);
        return response;
    });
}

const Routes::Route* Routes::Find(const http::Request& request, std::string& allowed) const {
    // HEAD is looked up as GET.
    const std::string method = request.method == "HEAD" ? "GET" : request.method;
    const Route* found = nullptr;
    bool preflight = false;
    // Keeps scanning after a match to gather the other methods. For GET /api/decode only the POST
    // route and the preflight pattern match, so allowed becomes "POST, OPTIONS" and the result is
    // null (405). For GET /api/nothing only the preflight matches, so allowed stays empty (404).
    for (const Route& route : routes_) {
        if (!route.pattern.Match(request.path, nullptr))
            continue;
        if (route.method == method) {
            if (!found)
                found = &route;
        } else if (route.method == "OPTIONS") {
            // Every API path takes a preflight: that alone does not make a path known.
            preflight = true;
        } else if (allowed.find(route.method) == std::string::npos) {
            allowed += (allowed.empty() ? "" : ", ") + route.method;
            if (route.method == "GET")
                allowed += ", HEAD";
        }
    }
    if (!allowed.empty() && preflight)
        allowed += ", OPTIONS";
    return found;
}

bool Routes::Quick(const http::Request& request) const {
    std::string allowed;
    const Route* route = Find(request, allowed);
    // A path with no route counts as quick, since its 404 or 405 needs no catalogue.
    return !route || route->quick;
}

http::Response Routes::Handle(http::Request& request) {
    http::Response response;
    // Query texts over the limit are refused before any endpoint reads them.
    for (const auto& [name, value] : request.params) {
        // Length is counted in QString units. The check runs before routing, so an unknown path
        // with an overlong parameter also gets 400.
        if (QString::fromStdString(value).size() > kMaxQueryText) {
            response = FromReply(
                ErrorReply(400, QStringLiteral("the query text \"%1\" is longer than %2 characters")
                                    .arg(QString::fromStdString(name))
                                    .arg(kMaxQueryText)));
            metrics_.RecordUnrouted(response.status);
            Finish(request, response);
            return response;
        }
    }
    std::string allowed;
    const Route* route = Find(request, allowed);
    if (!route) {
        const int status = allowed.empty() ? 404 : 405;
        response = FromReply(ErrorReply(status, ErrorText(status)));
        if (status == 405)
            response.SetHeader("Allow", allowed);
        metrics_.RecordUnrouted(status);
        Finish(request, response);
        return response;
    }
    // Matched again, this time taking the group, so matches holds only this route's group.
    request.matches.clear();
    std::string group;
    if (route->pattern.Match(request.path, &group) && !group.empty())
        request.matches.push_back(std::move(group));
    // An errors::Error keeps its own status and message. Any other std::exception is written to
    // stderr with method and path, and the client sees only a 500 with "internal error".
    try {
        response = route->handler(request);
    } catch (const errors::Error& e) {
        // Answered in the endpoints as a rule (Api's Guarded); the same answer here.
        response = FromReply(ErrorReply(e.HttpStatus(), e.Message()));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zelt-server: %s %s: %s\n", request.method.c_str(),
                     request.path.c_str(), e.what());
        response = FromReply(ErrorReply(500, QStringLiteral("internal error")));
    }
    // From the request's first byte (a new connection's: from its accept), so that time spent
    // waiting for a handler shows too.
    metrics_.Record(route->endpoint, response.status, SecondsSince(request.start));
    Finish(request, response);
    return response;
}

// Transport refusals such as 408 or 413 get the same error body, unrouted metric and finishing
// headers as routing refusals.
http::Response Routes::Refusal(const http::Request& request, int status) {
    http::Response response = FromReply(ErrorReply(status, ErrorText(status)));
    metrics_.RecordUnrouted(status);
    Finish(request, response);
    return response;
}

void Routes::Finish(const http::Request& request, http::Response& response) const {
    // Defaults, each set only when the handler has not already set it.
    for (const auto& [name, value] :
         {std::pair<const char*, const char*>{"Content-Security-Policy", kContentSecurityPolicy},
          {"X-Content-Type-Options", "nosniff"},
          {"X-Frame-Options", "DENY"},
          {"Referrer-Policy", "no-referrer"},
          {"Cache-Control", "no-store"}}) {
        if (!response.HasHeader(name))
            response.SetHeader(name, value);
    }
    // Sent only for the exact configured origin. Vary: Origin marks that the answer depends on
    // that header.
    if (!allowOrigin_.empty() && request.Header("Origin") == allowOrigin_) {
        response.SetHeader("Access-Control-Allow-Origin", allowOrigin_);
        response.SetHeader("Vary", "Origin");
    }
    const std::string type = response.Header("Content-Type");
    if (!Compressible(type))
        return;
    const std::string vary = response.Header("Vary");
    // Vary names Accept-Encoding whenever the type could be compressed, even when this body stays
    // plain, since the choice depends on that header.
    response.SetHeader("Vary", vary.empty() ? "Accept-Encoding" : vary + ", Accept-Encoding");
    // Bodies under 256 bytes, or clients that do not accept gzip, get the body as it is.
    if (response.body.size() < kMinCompressed || !AcceptsGzip(request.Header("Accept-Encoding")))
        return;
    std::string compressed;
    // A failed or larger compression keeps the original body.
    if (!Gzip(response.body, compressed) || compressed.size() >= response.body.size())
        return;
    response.body.swap(compressed);
    response.SetHeader("Content-Encoding", "gzip");
    // A weak validator: the same content in another encoding.
    const std::string etag = response.Header("ETag");
    if (!etag.empty())
        response.SetHeader("ETag", "W/" + etag);
}

void Routes::Log(const http::Request& request, const http::Response& response) {
    // Given the finished response, the size is the body as sent, so a gzipped answer logs its
    // compressed size.
    accessLog_.Write(request.method, request.path, response.status, response.body.size(),
                     SecondsSince(request.start));
}

}  // namespace server
