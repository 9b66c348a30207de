#pragma once

#include "server/HttpMessage.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The HTTP transport: one thread waits on every connection at once (epoll), reads requests as
// their bytes come and writes answers, and hands each request to a pool of handler threads. A
// slow, silent or oversized client costs a connection's buffers, never a thread: its head and
// body must come within a bounded time, and it is dropped (408) when they do not.
namespace server::http {

struct ServerLimits {
    Limits request;
    size_t maxConnections = 1024;                  // lowered to what the open-file limit allows
    std::chrono::milliseconds requestTime{10000};  // for a request's head and body
    std::chrono::milliseconds idleTime{5000};      // a kept connection's wait for its next request
    std::chrono::milliseconds writeTime{10000};    // for an answer to be taken by the client
    int handlerThreads = 8;
    size_t maxQueued = 128;                 // requests waiting for a handler; beyond it 503 at once
    size_t bodyBudget = 64u * 1024 * 1024;  // body bytes held by all connections at once
    int maxRequestsPerConnection = 1000;
};

// Read at any time (for the metrics).
struct Gauges {
    std::atomic<long> connections{0};
    std::atomic<long> inFlight{0};  // requests being handled
    std::atomic<long> queued{0};    // requests waiting for a handler thread
};

class Server final {
public:
    // Answers a request; runs on a handler thread, or on the transport's own thread when quick()
    // says the request is answered without the catalogue (so it never waits behind one that is).
    using Handler = std::function<Response(Request&)>;
    using Quick = std::function<bool(const Request&)>;
    // The answer for a request the transport refuses itself (400, 408, 413, 414, 431, 501, 503,
    // 505); request holds what was read of it.
    using Refusal = std::function<Response(const Request& request, int status)>;
    // Called once an answer has been handed to the system in whole.
    using Logger = std::function<void(const Request&, const Response&)>;

    Server(ServerLimits limits, Handler handler, Quick quick, Refusal refusal, Logger logger);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Listens on host:port with the system's longest accept queue; port 0 takes a free port.
    // The port, or -1 with errno set.
    int Bind(const std::string& host, int port);
    // Serves until Stop(); the handler threads finish what they started.
    void Run();
    // From any thread.
    void Stop();
    const Gauges& CurrentGauges() const { return gauges_; }

private:
    struct Connection;
    // A request handed to the handler threads, and its answer handed back; the serial tells
    // whether the connection is still the one that asked.
    struct Job {
        int fd;
        unsigned long long serial;
        Request request;
    };
    struct Done {
        int fd;
        unsigned long long serial;
        Request request;
        Response response;
    };

    void Accept();
    void Refuse(int fd);  // at the connection limit: a 503 as it is accepted, and closed
    bool EvictIdle();
    void Readable(Connection& connection);
    void Writable(Connection& connection);
    void Parse(Connection& connection);
    void Dispatch(Connection& connection, Request request);
    void Answer(Connection& connection, const Request& request, Response response);
    void Fail(Connection& connection, int status);
    void Watch(Connection& connection);
    void Close(int fd);
    void CheckTimes();
    void Finished();
    void HandlerMain();
    void Budget(Connection& connection, size_t bytes);

    ServerLimits limits_;
    Handler handler_;
    Quick quick_;
    Refusal refusal_;
    Logger logger_;
    Gauges gauges_;
    int listenFd_ = -1;
    int epollFd_ = -1;
    int wakeFd_ = -1;
    int spareFd_ = -1;  // given up to accept and refuse a connection when no descriptor is left
    std::atomic<bool> stopping_{false};
    unsigned long long nextSerial_ = 0;
    size_t bodyBytes_ = 0;
    std::vector<std::unique_ptr<Connection>> connections_;  // by descriptor
    std::vector<int> pipelined_;  // connections with a request read but not yet parsed

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    std::vector<Done> done_;
    bool handlersStopping_ = false;
    std::vector<std::thread> handlers_;
};

}  // namespace server::http
