#include "server/Routes.h"

#include "server/Json.h"

#include <QFile>

#include <chrono>
#include <cstdio>
#include <optional>

namespace server {

namespace {

constexpr size_t kMaxBody = 1024 * 1024;

// A strict policy: the page's own files only, no inline script or style, no framing.
const char* const kContentSecurityPolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; "
    "connect-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

// Connections served at once; a connection beyond them waits for one to end.
constexpr size_t kConnectionThreads = 64;

std::string Resource(const QString& name) {
    QFile file(QStringLiteral(":/web/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().toStdString();
}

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
        default:
            return QStringLiteral("HTTP error %1").arg(status);
    }
}

QString Param(const httplib::Request& request, const char* name) {
    return QString::fromStdString(request.get_param_value(name));
}

std::string Quoted(const QString& text) {
    std::string out;
    for (const char c : text.toStdString()) {
        if (c == '\\' || c == '"')
            out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out;
}

std::string CatalogueInfo(const Issue& issue) {
    return "# HELP zelt_catalogue_info The catalogue issue served: its file, modification time "
           "and content digest.\n"
           "# TYPE zelt_catalogue_info gauge\n"
           "zelt_catalogue_info{issue=\"" +
           Quoted(issue.name) + "\",modified=\"" + Quoted(issue.modified) + "\",sha256=\"" +
           Quoted(issue.sha256) + "\"} 1\n";
}

// The request's start, from its routing on (each request is handled on one thread).
thread_local std::optional<std::chrono::steady_clock::time_point> requestStart;

}  // namespace

void SetUpRoutes(httplib::Server& http, Api& api, Metrics& metrics, AccessLog& accessLog,
                 const std::string& allowOrigin) {
    http.new_task_queue = [] { return new httplib::ThreadPool(kConnectionThreads); };
    http.set_payload_max_length(kMaxBody);
    // An answer goes out as soon as it is written: without this, the header and the body of a
    // larger answer wait for the client's delayed acknowledgement (some 40 ms each).
    http.set_tcp_nodelay(true);
    // A client that stops sending or reading is dropped after a few seconds.
    http.set_read_timeout(5, 0);
    http.set_write_timeout(5, 0);
    http.set_keep_alive_timeout(5);
    http.set_keep_alive_max_count(1000);
    http.set_default_headers({{"Content-Security-Policy", kContentSecurityPolicy},
                              {"X-Content-Type-Options", "nosniff"},
                              {"X-Frame-Options", "DENY"},
                              {"Referrer-Policy", "no-referrer"},
                              {"Cache-Control", "no-store"}});
    // Every answer, the library's own errors included, is logged once it is written.
    http.set_logger(
        [&accessLog](const httplib::Request& request, const httplib::Response& response) {
            double seconds = 0;
            if (requestStart) {
                seconds =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - *requestStart)
                        .count();
            }
            requestStart.reset();
            accessLog.Write(request.method, request.path, response.status, response.body.size(),
                            seconds);
        });

    auto allowCors = [allowOrigin = allowOrigin](const httplib::Request& request,
                                                 httplib::Response& response) {
        if (allowOrigin.empty() || request.get_header_value("Origin") != allowOrigin)
            return false;
        response.set_header("Access-Control-Allow-Origin", allowOrigin);
        response.set_header("Vary", "Origin");
        return true;
    };

    using Handler = std::function<Reply(const httplib::Request&, const std::string& body)>;
    auto answer = [&metrics, allowCors](const std::string& endpoint, const Handler& handler,
                                        const httplib::Request& request, const std::string& body,
                                        httplib::Response& response) {
        const auto start = std::chrono::steady_clock::now();
        Reply reply;
        try {
            reply = handler(request, body);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "zelt-server: %s %s: %s\n", request.method.c_str(),
                         request.path.c_str(), e.what());
            reply = ErrorReply(500, QStringLiteral("internal error"));
        }
        response.status = reply.status;
        response.set_content(reply.body, reply.contentType.c_str());
        allowCors(request, response);
        metrics.Record(
            endpoint, reply.status,
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    };
    auto route = [answer](std::string endpoint, Handler handler) {
        return [answer, endpoint = std::move(endpoint), handler = std::move(handler)](
                   const httplib::Request& request, httplib::Response& response) {
            answer(endpoint, handler, request, std::string(), response);
        };
    };
    // A body is read here, whatever its Content-Type says: the library would otherwise read a
    // form-encoded body as parameters, with a limit of its own far below the server's.
    auto routeBody = [answer, &metrics](std::string endpoint, Handler handler) {
        return [answer, &metrics, endpoint = std::move(endpoint), handler = std::move(handler)](
                   const httplib::Request& request, httplib::Response& response,
                   const httplib::ContentReader& reader) {
            std::string body;
            bool tooLarge = false;
            const bool read = reader([&](const char* data, size_t length) {
                if (body.size() + length > kMaxBody) {
                    tooLarge = true;
                    return false;
                }
                body.append(data, length);
                return true;
            });
            if (!read || tooLarge) {
                const int status = tooLarge || response.status == 413 ? 413 : 400;
                const Reply reply = ErrorReply(status, ErrorText(status));
                response.status = reply.status;
                response.set_content(reply.body, reply.contentType.c_str());
                metrics.RecordUnrouted(reply.status);
                return;
            }
            answer(endpoint, handler, request, body, response);
        };
    };
    auto page = [&route](const char* file, const char* type) {
        Reply reply;
        reply.body = Resource(QString::fromLatin1(file));
        reply.contentType = type;
        return route("page",
                     [reply](const httplib::Request&, const std::string&) { return reply; });
    };

    // Query texts over the limit are refused before any endpoint reads them.
    http.set_pre_routing_handler(
        [&metrics](const httplib::Request& request, httplib::Response& response) {
            requestStart = std::chrono::steady_clock::now();
            for (const auto& [name, value] : request.params) {
                if (QString::fromStdString(value).size() > kMaxQueryText) {
                    const Reply reply = ErrorReply(
                        400, QStringLiteral("the query text \"%1\" is longer than %2 characters")
                                 .arg(QString::fromStdString(name))
                                 .arg(kMaxQueryText));
                    response.status = reply.status;
                    response.set_content(reply.body, reply.contentType.c_str());
                    metrics.RecordUnrouted(reply.status);
                    return httplib::Server::HandlerResponse::Handled;
                }
            }
            return httplib::Server::HandlerResponse::Unhandled;
        });
    // Errors the library answers itself (no such path, body too large, bad request line) get
    // the API's error object too.
    http.set_error_handler(httplib::Server::HandlerWithResponse(
        [&metrics](const httplib::Request&, httplib::Response& response) {
            if (!response.body.empty())
                return httplib::Server::HandlerResponse::Unhandled;
            metrics.RecordUnrouted(response.status);
            const Reply reply = ErrorReply(response.status, ErrorText(response.status));
            response.set_content(reply.body, reply.contentType.c_str());
            return httplib::Server::HandlerResponse::Handled;
        }));

    http.Get("/", page("index.html", "text/html; charset=utf-8"));
    http.Get("/app.js", page("app.js", "text/javascript; charset=utf-8"));
    http.Get("/style.css", page("style.css", "text/css; charset=utf-8"));
    http.Get("/healthz", route("healthz", [&api](const httplib::Request&, const std::string&) {
                 const auto issue = api.Current();
                 Reply reply;
                 reply.body = JsonObject()
                                  .Text(QStringLiteral("status"), QStringLiteral("ok"))
                                  .Raw(QStringLiteral("catalogue"),
                                       JsonObject()
                                           .Text(QStringLiteral("issue"), issue->name)
                                           .Text(QStringLiteral("modified"), issue->modified)
                                           .Text(QStringLiteral("sha256"), issue->sha256)
                                           .Json())
                                  .Json()
                                  .toStdString();
                 return reply;
             }));
    http.Get(
        "/metrics", route("metrics", [&metrics, &api](const httplib::Request&, const std::string&) {
            Reply reply;
            reply.body = metrics.Text() + CatalogueInfo(*api.Current()) + Metrics::ProcessText();
            reply.contentType = "text/plain; version=0.0.4; charset=utf-8";
            return reply;
        }));
    http.Get(
        "/api/search", route("search", [&api](const httplib::Request& request, const std::string&) {
            if (!request.has_param("q"))
                return ErrorReply(400, QStringLiteral("the search text q is needed"));
            int limit = kDefaultSearchRows;
            if (request.has_param("limit")) {
                bool ok = false;
                limit = Param(request, "limit").toInt(&ok);
                if (!ok || limit < 1 || limit > kMaxSearchRows) {
                    return ErrorReply(
                        400,
                        QStringLiteral("limit takes a number from 1 to %1").arg(kMaxSearchRows));
                }
            }
            return api.Search(Param(request, "q"), limit);
        }));
    http.Get("/api/guide",
             route("guide", [&api](const httplib::Request& request, const std::string&) {
                 QStringList keys;
                 for (const char* name : {"input", "function", "output"}) {
                     if (!request.has_param(name))
                         break;
                     keys << Param(request, name);
                 }
                 for (const char* name : {"function", "output"}) {
                     if (request.has_param(name) && keys.size() < (name[0] == 'f' ? 2 : 3)) {
                         return ErrorReply(400, QStringLiteral("%1 needs the steps before it")
                                                    .arg(QString::fromLatin1(name)));
                     }
                 }
                 const QString types =
                     request.has_param("types") ? Param(request, "types") : QStringLiteral("1,2");
                 return api.Guide(types, keys);
             }));
    http.Get(R"(/api/parts/(.+))",
             route("parts", [&api](const httplib::Request& request, const std::string&) {
                 return api.Part(QString::fromStdString(request.matches[1].str()));
             }));
    http.Post(R"(/api/wizard/(.+))",
              routeBody("wizard", [&api](const httplib::Request& request, const std::string& body) {
                  return api.Wizard(QString::fromStdString(request.matches[1].str()),
                                    QByteArray::fromStdString(body));
              }));
    http.Post("/api/decode",
              routeBody("decode", [&api](const httplib::Request&, const std::string& body) {
                  return api.Decode(QByteArray::fromStdString(body));
              }));
    http.Post("/api/decode/batch",
              routeBody("decode_batch", [&api](const httplib::Request&, const std::string& body) {
                  return api.DecodeBatch(QByteArray::fromStdString(body));
              }));
    http.Options(
        R"(/api/.*)", [allowCors](const httplib::Request& request, httplib::Response& response) {
            if (!allowCors(request, response)) {
                response.status = 403;
                response.set_content("{\"error\":\"cross-origin requests are not allowed\"}",
                                     "application/json; charset=utf-8");
                return;
            }
            response.status = 204;
            response.set_header("Access-Control-Allow-Methods", "GET, POST");
            response.set_header("Access-Control-Allow-Headers", "Content-Type");
            response.set_header("Access-Control-Max-Age", "600");
        });
}

}  // namespace server
