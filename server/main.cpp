// zelt-server: the finder, the order wizard and the decipherer over HTTP, with the web page.
#include "server/Api.h"
#include "server/Metrics.h"

#include "catalogue/EngineError.h"
#include "startup/modsqg.h"
#include "ui/ScriptedServices.h"

#include <httplib.h>

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

namespace {

// The usage text is printed to standard output on --help, and to standard error after any usage
// error.
const char* const kUsage =
    "Usage: zelt-server [--data DIR | --test-data] [--listen ADDR:PORT] [--threads N]\n"
    "                   [--allow-origin ORIGIN]\n"
    "\n"
    "Serves the price list's web page at / and its API under /api on ADDR:PORT (default\n"
    "127.0.0.1:8080; port 0 takes a free port, printed at start). The catalogue folder is DIR,\n"
    "the sample catalogue with --test-data, else ZELT_DATA_FOLDER, else /opt/zelt/qsg; the\n"
    "workgroup account comes from ZELT_WORKGROUP_USER and ZELT_WORKGROUP_PASSWORD, else from\n"
    "zelt.ini beside the program. N worker threads run the catalogue logic (default: one per\n"
    "processor); up to 64 connections are served at once.\n"
    "--allow-origin lets pages of ORIGIN (e.g. https://shop.example.com) call the API.\n";

// Exit statuses: 2 for a bad command line, 3 when the catalogue cannot be opened (in main or while
// the Api is built), 4 when the address cannot be bound; Serve returns 0 after a normal stop.
constexpr int kExitUsage = 2;
constexpr int kExitCatalogue = 3;
constexpr int kExitListen = 4;
// 1024 * 1024 = 1048576 bytes, the largest request body accepted; the 413 text in ErrorText states
// this same limit.
constexpr size_t kMaxBody = 1024 * 1024;

// A strict policy: the page's own files only, no inline script or style, no framing.
const char* const kContentSecurityPolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; "
    "connect-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

// Connections served at once; a connection beyond them waits for one to end.
constexpr size_t kConnectionThreads = 64;

// hardware_concurrency may return 0 when the count is unknown; taking the larger with 1u keeps at
// least one worker.
int DefaultThreads() {
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

// dataChosen records that --data or --test-data was given, so the default folder is looked up only
// otherwise. A port of 0 asks for any free port.
struct Options {
    QString dataFolder;
    bool dataChosen = false;
    std::string host = "127.0.0.1";
    int port = 8080;
    int threads = DefaultThreads();
    std::string allowOrigin;
};

// Prints the message and then the usage to standard error and exits with 2. It never returns, so
// callers go on without an else branch.
[[noreturn]] void UsageExit(const QString& message) {
    std::fprintf(stderr, "zelt-server: %s\n%s", message.toUtf8().constData(), kUsage);
    std::exit(kExitUsage);
}

// Options are read left to right, so a repeated option overwrites the earlier one. The value
// lambda takes the next argument, or exits with a usage error when none is left.
Options ReadOptions(QStringList args) {
    Options options;
    while (!args.isEmpty()) {
        const QString option = args.takeFirst();
        auto value = [&]() {
            if (args.isEmpty())
                UsageExit(option + QStringLiteral(" needs a value"));
            return args.takeFirst();
        };
        // --help exits at once, and any options after it are never read.
        if (option == QLatin1String("--help")) {
            std::fputs(kUsage, stdout);
            std::exit(0);
        } else if (option == QLatin1String("--test-data")) {
            options.dataFolder = modsqg::ChooseDataFolder(QStringLiteral("TestData"));
            options.dataChosen = true;
        } else if (option == QLatin1String("--data")) {
            options.dataFolder = value();
            options.dataChosen = true;
        } else if (option == QLatin1String("--listen")) {
            const QString listen = value();
            // The last colon splits host from port, so the colons of an IPv6 address stay in the
            // host. For example, "[::1]:8080" gives colon 5, host "::1" once the brackets are
            // stripped, and port 8080. With no colon, colon is -1, and with ":8080" it is 0; both
            // fail the colon <= 0 test.
            const auto colon = listen.lastIndexOf(u':');
            bool ok = false;
            const int port = listen.mid(colon + 1).toInt(&ok);
            QString host = listen.left(colon);
            if (host.startsWith(u'[') && host.endsWith(u']'))
                host = host.mid(1, host.size() - 2);
            // Port 0 passes this test on purpose: it means any free port.
            if (colon <= 0 || !ok || port < 0 || port > 65535 || host.isEmpty())
                UsageExit(QStringLiteral("--listen takes ADDR:PORT, not \"%1\"").arg(listen));
            options.host = host.toStdString();
            options.port = port;
        } else if (option == QLatin1String("--threads")) {
            bool ok = false;
            options.threads = value().toInt(&ok);
            if (!ok || options.threads < 1 || options.threads > 1024)
                UsageExit(QStringLiteral("--threads takes a number from 1 to 1024"));
        } else if (option == QLatin1String("--allow-origin")) {
            options.allowOrigin = value().toStdString();
        } else {
            UsageExit(QStringLiteral("unknown option ") + option);
        }
    }
    // --test-data asks ChooseDataFolder for "TestData"; with neither option given, an empty name
    // asks it for its default.
    if (!options.dataChosen)
        options.dataFolder = modsqg::ChooseDataFolder(QString());
    return options;
}

// Reads a page file from the Qt resources under :/web/. A missing file gives an empty string
// rather than an error.
std::string Resource(const QString& name) {
    QFile file(QStringLiteral(":/web/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().toStdString();
}

// Texts for statuses the HTTP library answers on its own; any other status becomes "HTTP error N".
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

// Callers check has_param first wherever a missing parameter matters.
QString Param(const httplib::Request& request, const char* name) {
    return QString::fromStdString(request.get_param_value(name));
}

// The same set is used twice: it is blocked in main and waited for in Serve.
sigset_t StopSignals() {
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    return stop;
}

// Serves until SIGINT or SIGTERM; the exit status.
int Serve(const Options& options) {
    std::unique_ptr<server::Api> owned;
    try {
        // The Api starts its worker threads here; an EngineError from it ends the server with
        // status 3 before it listens.
        owned = std::make_unique<server::Api>(options.threads);
    } catch (const catalogue::EngineError& e) {
        std::fprintf(stderr, "zelt-server: error %d: %s\n", static_cast<int>(e.Number()),
                     e.Description().toUtf8().constData());
        return kExitCatalogue;
    }
    server::Api& api = *owned;
    server::Metrics metrics;
    httplib::Server http;
    // Connections are handled on a pool of kConnectionThreads threads, separate from the Api's
    // workers.
    http.new_task_queue = [] { return new httplib::ThreadPool(kConnectionThreads); };
    http.set_payload_max_length(kMaxBody);
    // An answer goes out as soon as it is written: without this, the header and the body of a
    // larger answer wait for the client's delayed acknowledgement (some 40 ms each).
    http.set_tcp_nodelay(true);
    // A client that stops sending or reading is dropped after a few seconds.
    http.set_read_timeout(5, 0);
    http.set_write_timeout(5, 0);
    // An idle kept-alive connection is closed after 5 seconds, and any one connection serves at
    // most 1000 requests.
    http.set_keep_alive_timeout(5);
    http.set_keep_alive_max_count(1000);
    // These headers are set on every response, error answers included.
    http.set_default_headers({{"Content-Security-Policy", kContentSecurityPolicy},
                              {"X-Content-Type-Options", "nosniff"},
                              {"X-Frame-Options", "DENY"},
                              {"Referrer-Policy", "no-referrer"},
                              {"Cache-Control", "no-store"}});

    // The origin is copied into the lambda, which outlives this scope in the handlers.
    const std::string allowOrigin = options.allowOrigin;
    // Adds the CORS headers only when --allow-origin was given and the request's Origin header
    // equals it exactly, and returns whether it did. With no option given, no request ever gets
    // them.
    auto allowCors = [allowOrigin](const httplib::Request& request, httplib::Response& response) {
        if (allowOrigin.empty() || request.get_header_value("Origin") != allowOrigin)
            return false;
        response.set_header("Access-Control-Allow-Origin", allowOrigin);
        response.set_header("Vary", "Origin");
        return true;
    };

    using Handler = std::function<server::Reply(const httplib::Request&)>;
    // Wraps a handler so that each call is timed and recorded under the endpoint name. A
    // std::exception is logged to standard error and answered with 500; an exception of any other
    // type is not caught here.
    auto route = [&metrics, allowCors](std::string endpoint, Handler handler) {
        return [&metrics, allowCors, endpoint = std::move(endpoint), handler = std::move(handler)](
                   const httplib::Request& request, httplib::Response& response) {
            // steady_clock is unaffected by changes to the wall clock, and the duration<double>
            // count is in seconds.
            const auto start = std::chrono::steady_clock::now();
            server::Reply reply;
            try {
                reply = handler(request);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "zelt-server: %s %s: %s\n", request.method.c_str(),
                             request.path.c_str(), e.what());
                reply = server::ErrorReply(500, QStringLiteral("internal error"));
            }
            response.status = reply.status;
            response.set_content(reply.body, reply.contentType.c_str());
            allowCors(request, response);
            metrics.Record(
                endpoint, reply.status,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        };
    };
    // The file is read once, when the route is made at start-up, and every request returns a copy
    // of that same reply.
    auto page = [&route](const char* file, const char* type) {
        server::Reply reply;
        reply.body = Resource(QString::fromLatin1(file));
        reply.contentType = type;
        return route("page", [reply](const httplib::Request&) { return reply; });
    };

    // Query texts over the limit are refused before any endpoint reads them.
    http.set_pre_routing_handler(
        [&metrics](const httplib::Request& request, httplib::Response& response) {
            // Each query value's length is counted in QString (UTF-16) units. The first value over
            // kMaxQueryText gets a 400, no route runs, and the request is counted as unrouted.
            for (const auto& [name, value] : request.params) {
                if (QString::fromStdString(value).size() > server::kMaxQueryText) {
                    const server::Reply reply = server::ErrorReply(
                        400, QStringLiteral("the query text \"%1\" is longer than %2 characters")
                                 .arg(QString::fromStdString(name))
                                 .arg(server::kMaxQueryText));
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
            // A response that already has a body, such as an error a route wrote itself, is left
            // as it is; the route has already recorded it in the metrics.
            if (!response.body.empty())
                return httplib::Server::HandlerResponse::Unhandled;
            metrics.RecordUnrouted(response.status);
            const server::Reply reply =
                server::ErrorReply(response.status, ErrorText(response.status));
            response.set_content(reply.body, reply.contentType.c_str());
            return httplib::Server::HandlerResponse::Handled;
        }));

    http.Get("/", page("index.html", "text/html; charset=utf-8"));
    http.Get("/app.js", page("app.js", "text/javascript; charset=utf-8"));
    http.Get("/style.css", page("style.css", "text/css; charset=utf-8"));
    http.Get("/healthz", route("healthz", [](const httplib::Request&) {
                 server::Reply reply;
                 reply.body = "{\"status\":\"ok\"}";
                 return reply;
             }));
    http.Get("/metrics", route("metrics", [&metrics](const httplib::Request&) {
                 server::Reply reply;
                 reply.body = metrics.Text();
                 reply.contentType = "text/plain; version=0.0.4; charset=utf-8";
                 return reply;
             }));
    http.Get("/api/search", route("search", [&api](const httplib::Request& request) {
                 if (!request.has_param("q"))
                     return server::ErrorReply(400, QStringLiteral("the search text q is needed"));
                 // limit is optional. When given, it must parse as an integer from 1 to
                 // kMaxSearchRows, so a value like "abc" or "0" gets a 400.
                 int limit = server::kDefaultSearchRows;
                 if (request.has_param("limit")) {
                     bool ok = false;
                     limit = Param(request, "limit").toInt(&ok);
                     if (!ok || limit < 1 || limit > server::kMaxSearchRows) {
                         return server::ErrorReply(
                             400, QStringLiteral("limit takes a number from 1 to %1")
                                      .arg(server::kMaxSearchRows));
                     }
                 }
                 return api.Search(Param(request, "q"), limit);
             }));
    http.Get("/api/guide", route("guide", [&api](const httplib::Request& request) {
                 // Keys are taken in the order input, function, output and stop at the first one
                 // missing, so keys always holds a leading run of the steps.
                 QStringList keys;
                 for (const char* name : {"input", "function", "output"}) {
                     if (!request.has_param(name))
                         break;
                     keys << Param(request, name);
                 }
                 for (const char* name : {"function", "output"}) {
                     // function needs 2 keys and output needs 3 (name[0] tells the two apart). For
                     // example, function=a without input leaves keys empty, so the answer is
                     // "function needs the steps before it".
                     if (request.has_param(name) && keys.size() < (name[0] == 'f' ? 2 : 3)) {
                         return server::ErrorReply(400,
                                                   QStringLiteral("%1 needs the steps before it")
                                                       .arg(QString::fromLatin1(name)));
                     }
                 }
                 const QString types =
                     request.has_param("types") ? Param(request, "types") : QStringLiteral("1,2");
                 return api.Guide(types, keys);
             }));
    // The capture takes everything after /api/parts/, slashes included, as the part's key.
    http.Get(R"(/api/parts/(.+))", route("parts", [&api](const httplib::Request& request) {
                 return api.Part(QString::fromStdString(request.matches[1].str()));
             }));
    http.Post(R"(/api/wizard/(.+))", route("wizard", [&api](const httplib::Request& request) {
                  return api.Wizard(QString::fromStdString(request.matches[1].str()),
                                    QByteArray::fromStdString(request.body));
              }));
    http.Post("/api/decode", route("decode", [&api](const httplib::Request& request) {
                  return api.Decode(QByteArray::fromStdString(request.body));
              }));
    http.Post("/api/decode/batch", route("decode_batch", [&api](const httplib::Request& request) {
                  return api.DecodeBatch(QByteArray::fromStdString(request.body));
              }));
    // Answers CORS preflight requests for any /api path. A request from any other origin gets 403;
    // an allowed one gets 204 with GET, POST and Content-Type allowed for 600 seconds. This
    // handler is not wrapped in route, so it is not counted in the metrics.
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

    // bind_to_any_port returns the port it took, or -1 on failure; bind_to_port returns only
    // success, so a failure is turned into -1 here.
    int port = options.port;
    if (port == 0) {
        port = http.bind_to_any_port(options.host);
    } else if (!http.bind_to_port(options.host, port)) {
        port = -1;
    }
    if (port < 0) {
        std::fprintf(stderr, "zelt-server: cannot listen on %s:%d\n", options.host.c_str(),
                     options.port);
        return kExitListen;
    }
    // A host containing a colon is an IPv6 address and is printed in brackets, so the printed
    // address can be used as it stands.
    std::printf("zelt-server: listening on http://%s:%d/\n",
                options.host.find(':') != std::string::npos ? ("[" + options.host + "]").c_str()
                                                            : options.host.c_str(),
                port);
    std::fflush(stdout);

    // SIGINT and SIGTERM stop the server cleanly: a thread waits for them (every thread has
    // them blocked since start).
    const sigset_t stopSignals = StopSignals();
    // Waits for SIGINT or SIGTERM, then stops the server, which makes listen_after_bind return.
    std::thread stopper([&http, stopSignals] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        http.stop();
    });
    // Blocks here, serving, until the server is stopped.
    http.listen_after_bind();
    // Stopped some other way: wake the waiting thread.
    pthread_kill(stopper.native_handle(), SIGTERM);
    stopper.join();
    return 0;
}

}  // namespace

// Order of start-up: block the signals, read the options, install the toolkit services, open the
// catalogue, then serve. The toolkit is cleared before services goes out of scope.
int main(int argc, char** argv) {
    // Blocked before any thread starts, so that every thread inherits it and only the waiting
    // thread takes the stop signals.
    const sigset_t stopSignals = StopSignals();
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    // The first argument is the program's name.
    args.removeFirst();
    const Options options = ReadOptions(args);

    ui::ScriptedServices services;
    ui::SetToolkit(&services);
    try {
        // The catalogue is opened once here, before the Api is built. If it fails, the program
        // exits with 3 before anything listens.
        modsqg::OpenCatalogue(options.dataFolder);
    } catch (const catalogue::EngineError& e) {
        std::fprintf(stderr, "zelt-server: error %d: %s\n", static_cast<int>(e.Number()),
                     e.Description().toUtf8().constData());
        return kExitCatalogue;
    }

    const int status = Serve(options);
    ui::SetToolkit(nullptr);
    return status;
}
