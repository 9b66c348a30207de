// zelt-server: the finder, the order wizard and the decipherer over HTTP, with the web page.
#include "server/Api.h"
#include "server/HttpServer.h"
#include "server/Metrics.h"
#include "server/Routes.h"

#include "catalogue/EngineError.h"
#include "startup/modsqg.h"
#include "ui/ScriptedServices.h"

#include <QGuiApplication>

#include <malloc.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

namespace {

const char* const kUsage =
    "Usage: zelt-server [--data DIR | --test-data] [--listen ADDR:PORT] [--threads N]\n"
    "                   [--allow-origin ORIGIN] [--log-format text|json]\n"
    "       zelt-server -h | --help | --version\n"
    "\n"
    "Serves the price list's web page at / and its API under /api on ADDR:PORT (default\n"
    "ZELT_LISTEN, else 127.0.0.1:8080; port 0 takes a free port, printed at start). The\n"
    "catalogue folder is DIR, the sample catalogue with --test-data, else ZELT_DATA_FOLDER, else\n"
    "the setting [data] folder=, else /opt/zelt/qsg. The workgroup account comes from\n"
    "ZELT_WORKGROUP_USER and ZELT_WORKGROUP_PASSWORD, else from [workgroup] user= and password=\n"
    "in the first settings file that sets them: ~/.config/ZELT/zelt.ini, /etc/zelt/zelt.ini,\n"
    "zelt.ini beside the program. N worker threads run the catalogue logic (default\n"
    "ZELT_THREADS, else one per processor); connections are many more (up to 1024, within the\n"
    "open-file limit), and requests beyond what the workers can take soon are answered 503 at\n"
    "once. An option wins over its variable; --opt=value is read as --opt value.\n"
    "--allow-origin lets pages of ORIGIN (e.g. https://shop.example.com) call the API.\n"
    "\n"
    "Each request is logged on standard error, one line each (JSON lines with --log-format\n"
    "json). SIGHUP opens the catalogue again, as does a new catalogue put in place (looked for\n"
    "every second); requests running finish on the catalogue they began on. SIGINT and SIGTERM\n"
    "stop the server. /healthz and /metrics say which catalogue is served.\n"
    "\n"
    "Exit status: 0 stopped by SIGINT or SIGTERM, 2 usage, 3 the catalogue cannot be opened,\n"
    "4 cannot listen on ADDR:PORT.\n";

constexpr int kExitUsage = 2;
constexpr int kExitCatalogue = 3;
constexpr int kExitListen = 4;
int DefaultThreads() {
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

struct Options {
    QString dataFolder;
    bool dataChosen = false;
    std::string host = "127.0.0.1";
    int port = 8080;
    int threads = DefaultThreads();
    std::string allowOrigin;
    bool jsonLog = false;
};

[[noreturn]] void UsageExit(const QString& message) {
    std::fprintf(stderr, "zelt-server: %s\n%s", message.toUtf8().constData(), kUsage);
    std::exit(kExitUsage);
}

// ADDR:PORT (an IPv6 address in brackets) into the options; false when it is not one.
bool ReadListen(const QString& listen, Options& options) {
    const auto colon = listen.lastIndexOf(u':');
    bool ok = false;
    const int port = listen.mid(colon + 1).toInt(&ok);
    QString host = listen.left(colon);
    if (host.startsWith(u'[') && host.endsWith(u']'))
        host = host.mid(1, host.size() - 2);
    if (colon <= 0 || !ok || port < 0 || port > 65535 || host.isEmpty())
        return false;
    options.host = host.toStdString();
    options.port = port;
    return true;
}

bool ReadThreads(const QString& text, Options& options) {
    bool ok = false;
    const int threads = text.toInt(&ok);
    if (!ok || threads < 1 || threads > 1024)
        return false;
    options.threads = threads;
    return true;
}

Options ReadOptions(const QStringList& arguments) {
    Options options;
    bool listenGiven = false;
    bool threadsGiven = false;
    QStringList args;
    for (const QString& argument : arguments) {
        const auto equals = argument.indexOf(u'=');
        if (argument.startsWith(QLatin1String("--")) && equals > 2) {
            args << argument.left(equals) << argument.mid(equals + 1);
        } else {
            args << argument;
        }
    }
    while (!args.isEmpty()) {
        const QString option = args.takeFirst();
        auto value = [&]() {
            if (args.isEmpty())
                UsageExit(option + QStringLiteral(" needs a value"));
            return args.takeFirst();
        };
        if (option == QLatin1String("--help") || option == QLatin1String("-h")) {
            std::fputs(kUsage, stdout);
            std::exit(0);
        } else if (option == QLatin1String("--version")) {
            std::puts("zelt-server " ZELT_VERSION);
            std::exit(0);
        } else if (option == QLatin1String("--test-data")) {
            options.dataFolder = modsqg::ChooseDataFolder(QStringLiteral("TestData"));
            options.dataChosen = true;
        } else if (option == QLatin1String("--data")) {
            options.dataFolder = value();
            options.dataChosen = true;
        } else if (option == QLatin1String("--listen")) {
            const QString listen = value();
            if (!ReadListen(listen, options))
                UsageExit(QStringLiteral("--listen takes ADDR:PORT, not \"%1\"").arg(listen));
            listenGiven = true;
        } else if (option == QLatin1String("--threads")) {
            if (!ReadThreads(value(), options))
                UsageExit(QStringLiteral("--threads takes a number from 1 to 1024"));
            threadsGiven = true;
        } else if (option == QLatin1String("--allow-origin")) {
            options.allowOrigin = value().toStdString();
        } else if (option == QLatin1String("--log-format")) {
            const QString format = value();
            if (format != QLatin1String("text") && format != QLatin1String("json"))
                UsageExit(QStringLiteral("--log-format takes text or json"));
            options.jsonLog = format == QLatin1String("json");
        } else {
            UsageExit(QStringLiteral("unknown option ") + option);
        }
    }
    // The variables where no option was given (the service's environment file sets them).
    const QString listenVariable = qEnvironmentVariable("ZELT_LISTEN");
    if (!listenGiven && !listenVariable.isEmpty() && !ReadListen(listenVariable, options)) {
        UsageExit(QStringLiteral("ZELT_LISTEN takes ADDR:PORT, not \"%1\"").arg(listenVariable));
    }
    const QString threadsVariable = qEnvironmentVariable("ZELT_THREADS");
    if (!threadsGiven && !threadsVariable.isEmpty() && !ReadThreads(threadsVariable, options))
        UsageExit(QStringLiteral("ZELT_THREADS takes a number from 1 to 1024"));
    if (!options.dataChosen)
        options.dataFolder = modsqg::ChooseDataFolder(QString());
    return options;
}

sigset_t HandledSignals() {
    sigset_t handled;
    sigemptyset(&handled);
    sigaddset(&handled, SIGINT);
    sigaddset(&handled, SIGTERM);
    sigaddset(&handled, SIGHUP);
    return handled;
}

// Puts a new catalogue issue into service on SIGHUP, and when the file in service is replaced
// (looked at once a second: a stat and a 4-byte read), until stopped.
class Reloader final {
public:
    explicit Reloader(server::Api& api) : api_(api), thread_([this] { Main(); }) {}
    ~Reloader() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    Reloader(const Reloader&) = delete;
    Reloader& operator=(const Reloader&) = delete;

    void Hangup() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            hangup_ = true;
        }
        wake_.notify_all();
    }

private:
    void Main() {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!stopping_) {
            wake_.wait_for(lock, std::chrono::seconds(1), [this] { return stopping_ || hangup_; });
            if (stopping_)
                break;
            const bool hangup = hangup_;
            hangup_ = false;
            lock.unlock();
            if (hangup) {
                try {
                    api_.Reload();
                    Served(QStringLiteral("SIGHUP"));
                } catch (const catalogue::EngineError& e) {
                    Kept(QStringLiteral("error %1: %2").arg(e.Number()).arg(e.Description()));
                }
            } else {
                bool reloaded = false;
                if (const std::optional<QString> failure = api_.ReloadIfReplaced(reloaded))
                    Kept(*failure);
                if (reloaded)
                    Served(QStringLiteral("a new catalogue file"));
            }
            lock.lock();
        }
    }

    void Served(const QString& cause) {
        const auto issue = api_.Current();
        std::fprintf(stderr, "zelt-server: %s: serving %s of %s (sha256 %s)\n",
                     cause.toUtf8().constData(), issue->name.toUtf8().constData(),
                     issue->modified.toUtf8().constData(), issue->sha256.toUtf8().constData());
    }

    void Kept(const QString& failure) {
        const auto issue = api_.Current();
        std::fprintf(stderr,
                     "zelt-server: the new catalogue cannot be opened (%s); still serving %s of "
                     "%s\n",
                     failure.toUtf8().constData(), issue->name.toUtf8().constData(),
                     issue->modified.toUtf8().constData());
    }

    server::Api& api_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    bool hangup_ = false;
    std::thread thread_;  // last: starts when the rest is ready
};

// Serves until SIGINT or SIGTERM; the exit status.
int Serve(const Options& options) {
    std::unique_ptr<server::Api> owned;
    try {
        owned = std::make_unique<server::Api>(options.dataFolder, options.threads);
    } catch (const catalogue::EngineError& e) {
        std::fprintf(stderr, "zelt-server: error %d: %s\n", static_cast<int>(e.Number()),
                     e.Description().toUtf8().constData());
        return kExitCatalogue;
    }
    server::Api& api = *owned;
    server::Metrics metrics;
    server::AccessLog accessLog(options.jsonLog);
    // Declared before the transport, whose handler threads use them until it is gone.
    std::unique_ptr<server::Routes> routes;
    server::http::ServerLimits limits;
    // Enough threads to keep every worker busy while others wait on theirs; the connections
    // themselves cost no thread.
    limits.handlerThreads = std::max(8, options.threads * 2);
    server::http::Server http(
        limits, [&routes](server::http::Request& request) { return routes->Handle(request); },
        [&routes](const server::http::Request& request) { return routes->Quick(request); },
        [&routes](const server::http::Request& request, int status) {
            return routes->Refusal(request, status);
        },
        [&routes](const server::http::Request& request, const server::http::Response& response) {
            routes->Log(request, response);
        });
    routes = std::make_unique<server::Routes>(api, metrics, accessLog, options.allowOrigin,
                                              http.CurrentGauges());

    errno = 0;
    const int port = http.Bind(options.host, options.port);
    if (port < 0) {
        const int error = errno;
        std::fprintf(stderr, "zelt-server: cannot listen on %s:%d: %s\n", options.host.c_str(),
                     options.port,
                     error != 0 ? std::strerror(error) : "the address cannot be used");
        return kExitListen;
    }
    std::printf("zelt-server: listening on http://%s:%d/\n",
                options.host.find(':') != std::string::npos ? ("[" + options.host + "]").c_str()
                                                            : options.host.c_str(),
                port);
    std::fflush(stdout);

    Reloader reloader(api);
    // SIGINT and SIGTERM stop the server cleanly, SIGHUP reloads the catalogue: a thread waits
    // for them (every thread has them blocked since start).
    const sigset_t handled = HandledSignals();
    std::atomic<bool> stopped{false};
    std::thread signalWaiter([&http, &reloader, &stopped, handled] {
        for (;;) {
            int signal = 0;
            sigwait(&handled, &signal);
            if (stopped.load() || signal != SIGHUP)
                break;
            reloader.Hangup();
        }
        http.Stop();
    });
    http.Run();
    // Stopped some other way: wake the waiting thread.
    stopped.store(true);
    pthread_kill(signalWaiter.native_handle(), SIGTERM);
    signalWaiter.join();
    return 0;
}

// Standard error carries the access log, one line per request (JSON lines with --log-format
// json): the window system's layer, started only for the fonts of a quote's PDF, must not add a
// line of its own there. Its note that a service has no runtime folder of a user's session is
// dropped; every other message goes where Qt sends it.
QtMessageHandler qtMessages = nullptr;
void QtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg &&
        message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR")))
        return;
    if (qtMessages)
        qtMessages(type, context, message);
}

}  // namespace

int main(int argc, char** argv) {
    // Blocked before any thread starts, so that every thread inherits it and only the waiting
    // thread takes the signals.
    const sigset_t handled = HandledSignals();
    pthread_sigmask(SIG_BLOCK, &handled, nullptr);
    // Request bodies and answers of a few hundred kilobytes and up are mapped of their own and
    // given back to the system when freed, instead of raising the heap for good.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    // A quote's PDF needs fonts, and with them the window system's layer, here without a screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qtMessages = qInstallMessageHandler(QtMessage);
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments();
    args.removeFirst();
    const Options options = ReadOptions(args);

    ui::ScriptedServices services;
    ui::SetToolkit(&services);
    const int status = Serve(options);
    ui::SetToolkit(nullptr);
    return status;
}
