/*
 * Runs an epoll-driven HTTP server: Run's loop accepts connections, reads bytes into each
 * Connection, feeds its RequestParser and writes answers. Requests that quick_ accepts are handled
 * on the loop thread. Others go to jobs_ under mutex_; handler threads put their answers in done_
 * and write the eventfd, which makes the loop call Finished. Each connection moves from Reading to
 * Handling to Writing, then back to Reading or into Draining, and CheckTimes enforces each phase's
 * deadline on every tick. Handler threads never touch connections_, which is indexed by
 * descriptor; they see only fd and serial.
 */
#include "server/HttpServer.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace server::http {

namespace {

// kReadChunk is both the recv buffer size and the threshold past which Parse compacts consumed
// input; kTickMilliseconds bounds how late CheckTimes runs.
constexpr size_t kReadChunk = 64 * 1024;
constexpr int kTickMilliseconds = 200;
constexpr std::chrono::seconds kDrainTime{2};
// Descriptors kept back from the connection limit for the catalogue, the log and the like.
constexpr size_t kReservedDescriptors = 64;

// Sends what it can at once; what is left is the caller's.
ssize_t SendSome(int fd, const char* data, size_t length) {
    // MSG_NOSIGNAL makes a send to a closed peer fail with EPIPE instead of raising SIGPIPE. EINTR
    // is retried, while EAGAIN and other errors go back to the caller.
    for (;;) {
        const ssize_t sent = ::send(fd, data, length, MSG_NOSIGNAL);
        if (sent >= 0 || errno != EINTR)
            return sent;
    }
}

}  // namespace

struct Server::Connection {
    Connection(int fd, unsigned long long serial, const Limits& limits)
        : fd(fd), serial(serial), parser(limits) {}

    // Draining: the answer went, and what the client still sends is read and dropped for a
    // moment before closing (closing with unread bytes would reset the connection, and the
    // client could lose the answer).
    enum class Phase { Reading, Handling, Writing, Draining };

    int fd;
    // Successive connections can reuse a descriptor number, so Finished compares serials to drop
    // answers meant for an earlier connection.
    unsigned long long serial;
    RequestParser parser;
    Phase phase = Phase::Reading;
    std::string in;
    size_t consumed = 0;
    std::string out;
    size_t sent = 0;
    bool closeAfterWrite = false;
    int served = 0;
    size_t budgeted = 0;  // body bytes counted against the server's budget
    Clock::time_point requestStart;
    // Its meaning depends on the phase: idle or request time while Reading, write time while
    // Writing and drain time while Draining. CheckTimes ignores it while Handling.
    Clock::time_point deadline;
    // The epoll event mask last registered, or 0 before the first registration; Watch compares
    // against it to skip redundant epoll_ctl calls.
    uint32_t watched = 0;
    // The request and answer being written, for the log once they have gone.
    Request request;
    Response response;
    bool keepAlive = true;
};

Server::Server(ServerLimits limits, Handler handler, Quick quick, Refusal refusal, Logger logger)
    : limits_(limits),
      handler_(std::move(handler)),
      quick_(std::move(quick)),
      refusal_(std::move(refusal)),
      logger_(std::move(logger)) {
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY) {
        // Caps maxConnections below the descriptor limit. With a soft limit of 1024, 960
        // connections are allowed; with 100, which is not above twice the reserve, the cap falls
        // to 64.
        const size_t allowed = files.rlim_cur > kReservedDescriptors * 2
                                   ? static_cast<size_t>(files.rlim_cur) - kReservedDescriptors
                                   : kReservedDescriptors;
        limits_.maxConnections = std::min(limits_.maxConnections, allowed);
    }
    epollFd_ = epoll_create1(EPOLL_CLOEXEC);
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    // A held descriptor that Accept can close when descriptors run out, so it can still accept and
    // refuse one client.
    spareFd_ = open("/dev/null", O_RDONLY | O_CLOEXEC);
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = wakeFd_;
    epoll_ctl(epollFd_, EPOLL_CTL_ADD, wakeFd_, &event);
    // Handler threads start here and wait on wake_ until jobs arrive or the destructor stops them.
    for (int i = 0; i < limits_.handlerThreads; ++i)
        handlers_.emplace_back([this] { HandlerMain(); });
}

// Handler threads return only once jobs_ is empty, so queued requests are still handled before the
// joins return. Descriptors are closed only after that, when no thread is left using them.
Server::~Server() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        handlersStopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& thread : handlers_)
        thread.join();
    for (size_t fd = 0; fd < connections_.size(); ++fd) {
        if (connections_[fd])
            ::close(static_cast<int>(fd));
    }
    for (const int fd : {listenFd_, epollFd_, wakeFd_, spareFd_}) {
        if (fd >= 0)
            ::close(fd);
    }
}

// Tries each resolved address until one socket binds and listens, then returns the port actually
// bound, which the system chooses when port is 0. On failure it returns -1 with errno from the
// last attempt, or EADDRNOTAVAIL when resolution fails.
int Server::Bind(const std::string& host, int port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0) {
        errno = EADDRNOTAVAIL;
        return -1;
    }
    const std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> addresses(found, freeaddrinfo);
    int error = EADDRNOTAVAIL;
    for (addrinfo* address = found; address; address = address->ai_next) {
        const int fd =
            ::socket(address->ai_family, address->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                     address->ai_protocol);
        if (fd < 0) {
            error = errno;
            continue;
        }
        const int on = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        // The longest queue the system allows (it cuts a larger number down to its maximum):
        // a short one drops connections that come together, and their clients wait a second
        // before trying again.
        if (::bind(fd, address->ai_addr, address->ai_addrlen) != 0 || ::listen(fd, INT_MAX) != 0) {
            error = errno;
            ::close(fd);
            continue;
        }
        sockaddr_storage bound{};
        socklen_t length = sizeof bound;
        getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length);
        listenFd_ = fd;
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.fd = listenFd_;
        epoll_ctl(epollFd_, EPOLL_CTL_ADD, listenFd_, &event);
        if (bound.ss_family == AF_INET6)
            return ntohs(reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port);
        return ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
    }
    errno = error;
    return -1;
}

// The eventfd write wakes epoll_wait at once instead of at the next tick, and Run sees stopping_
// when its loop comes round.
void Server::Stop() {
    stopping_.store(true);
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(wakeFd_, &one, sizeof one);
}

void Server::Run() {
    std::vector<epoll_event> events(256);
    while (!stopping_.load()) {
        const int count =
            epoll_wait(epollFd_, events.data(), static_cast<int>(events.size()), kTickMilliseconds);
        for (int i = 0; i < count; ++i) {
            const int fd = events[static_cast<size_t>(i)].data.fd;
            const uint32_t what = events[static_cast<size_t>(i)].events;
            if (fd == listenFd_) {
                Accept();
            } else if (fd == wakeFd_) {
                uint64_t value = 0;
                [[maybe_unused]] const ssize_t read = ::read(wakeFd_, &value, sizeof value);
                Finished();
            } else if (static_cast<size_t>(fd) < connections_.size() &&
                       connections_[static_cast<size_t>(fd)]) {
                Connection& connection = *connections_[static_cast<size_t>(fd)];
                // Errors and hang-ups close the connection at once, before any read or write on
                // the descriptor.
                if (what & (EPOLLERR | EPOLLHUP)) {
                    Close(fd);
                    continue;
                }
                if (what & EPOLLOUT)
                    Writable(connection);
                // Writable may have closed the connection, so the slot is checked again before
                // reading through the same reference.
                if ((what & EPOLLIN) && connections_[static_cast<size_t>(fd)])
                    Readable(connection);
            }
        }
        // Parse on one pipelined connection can finish an answer at once and queue the same
        // descriptor again, so the list is swapped out and rerun until it is empty.
        while (!pipelined_.empty()) {
            std::vector<int> ready;
            ready.swap(pipelined_);
            for (const int fd : ready) {
                Connection* connection = connections_[static_cast<size_t>(fd)].get();
                if (connection && connection->phase == Connection::Phase::Reading)
                    Parse(*connection);
            }
        }
        CheckTimes();
    }
}

// Accepts until EAGAIN, so one wakeup takes every waiting client.
void Server::Accept() {
    for (;;) {
        const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if ((errno == EMFILE || errno == ENFILE) && spareFd_ >= 0) {
                // No descriptor left: take the spare one back to turn the client away rather
                // than leave it waiting in the queue (and this thread spinning on it).
                ::close(spareFd_);
                const int refused =
                    accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
                if (refused >= 0)
                    Refuse(refused);
                spareFd_ = open("/dev/null", O_RDONLY | O_CLOEXEC);
                continue;
            }
            return;  // EAGAIN: none left; other errors concern that one client
        }
        // The count rises before the check, so it includes this client. Over the limit, an idle
        // kept-alive connection is closed to make room; only if none exists is this client refused
        // with 503.
        gauges_.connections.fetch_add(1);
        if (gauges_.connections.load() > static_cast<long>(limits_.maxConnections) &&
            !EvictIdle()) {
            gauges_.connections.fetch_sub(1);
            Refuse(fd);
            continue;
        }
        const int on = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        // connections_ grows to fit the largest descriptor seen.
        if (static_cast<size_t>(fd) >= connections_.size())
            connections_.resize(static_cast<size_t>(fd) + 1);
        auto connection = std::make_unique<Connection>(fd, ++nextSerial_, limits_.request);
        connection->requestStart = Clock::now();
        // Until its first byte arrives, a new connection has the idle time; Parse then sets the
        // request deadline.
        connection->deadline = connection->requestStart + limits_.idleTime;
        connections_[static_cast<size_t>(fd)] = std::move(connection);
        Watch(*connections_[static_cast<size_t>(fd)]);
    }
}

// Makes one send attempt with a blank request; whatever does not fit the socket buffer is dropped
// when the descriptor closes.
void Server::Refuse(int fd) {
    Request request;
    Response response = refusal_(request, 503);
    const std::string bytes = response.Serialize(false, false);
    SendSome(fd, bytes.data(), bytes.size());
    logger_(request, response);
    ::close(fd);
}

// A kept connection waiting for its next request gives way to a new one: the oldest such.
bool Server::EvictIdle() {
    // Candidates have served at least one request and hold no partial request or unsent bytes.
    // Their deadline is requestStart plus idleTime, so the earliest one belongs to the connection
    // idle longest.
    Connection* oldest = nullptr;
    for (const auto& connection : connections_) {
        if (connection && connection->phase == Connection::Phase::Reading &&
            !connection->parser.Started() && connection->out.empty() && connection->served > 0 &&
            (!oldest || connection->deadline < oldest->deadline)) {
            oldest = connection.get();
        }
    }
    if (!oldest)
        return false;
    Close(oldest->fd);
    return true;
}

// Interest is reading while Reading or Draining, and writing while bytes remain. A connection is
// added on first use and modified after that. With no interest it stays registered for errors and
// hang-ups, and watched becomes EPOLLERR so it no longer reads as unregistered.
void Server::Watch(Connection& connection) {
    uint32_t want = 0;
    if (connection.phase == Connection::Phase::Reading ||
        connection.phase == Connection::Phase::Draining)
        want |= EPOLLIN;
    if (connection.sent < connection.out.size())
        want |= EPOLLOUT;
    if (want == connection.watched && want != 0)
        return;
    epoll_event event{};
    event.events = want;
    event.data.fd = connection.fd;
    if (connection.watched == 0 && want != 0) {
        epoll_ctl(epollFd_, EPOLL_CTL_ADD, connection.fd, &event);
    } else {
        epoll_ctl(epollFd_, EPOLL_CTL_MOD, connection.fd, &event);
    }
    // Watched with no event still reports errors and hang-ups; 0 here means "added".
    connection.watched = want == 0 ? EPOLLERR : want;
}

void Server::Close(int fd) {
    auto& slot = connections_[static_cast<size_t>(fd)];
    if (!slot)
        return;
    // The connection's body bytes are returned to the server budget before the slot is freed.
    Budget(*slot, 0);
    epoll_ctl(epollFd_, EPOLL_CTL_DEL, fd, nullptr);
    ::close(fd);
    slot.reset();
    gauges_.connections.fetch_sub(1);
}

// Replaces the connection's share of bodyBytes_: with 100 budgeted and bytes 300, bodyBytes_ rises
// by 200, while bytes 0 returns the whole share.
void Server::Budget(Connection& connection, size_t bytes) {
    bodyBytes_ = bodyBytes_ - connection.budgeted + bytes;
    connection.budgeted = bytes;
}

// Reads until EAGAIN or a short read, parsing each chunk at once. Reading stops when the
// connection closes or leaves Reading, and later bytes stay in the socket.
void Server::Readable(Connection& connection) {
    char chunk[kReadChunk];
    for (;;) {
        const ssize_t got = ::recv(connection.fd, chunk, sizeof chunk, 0);
        if (got == 0) {
            Close(connection.fd);
            return;
        }
        if (got < 0) {
            if (errno == EINTR)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                Close(connection.fd);
            return;
        }
        // While Draining, received bytes are read and thrown away.
        if (connection.phase == Connection::Phase::Draining)
            continue;
        // Once everything has been parsed, the buffer restarts empty instead of growing.
        if (connection.consumed == connection.in.size()) {
            connection.in.clear();
            connection.consumed = 0;
        }
        connection.in.append(chunk, static_cast<size_t>(got));
        const int fd = connection.fd;
        Parse(connection);
        // fd is saved first because Parse can close the connection and free the Connection this
        // reference names.
        if (!connections_[static_cast<size_t>(fd)] ||
            connection.phase != Connection::Phase::Reading)
            return;
        if (static_cast<size_t>(got) < sizeof chunk)
            return;
    }
}

// Feeds the unparsed bytes, enforces the shared body budget, sends 100 Continue when asked, and
// dispatches a complete request. Bytes left after a complete request stay in the buffer, and
// Writable later queues them as pipelined.
void Server::Parse(Connection& connection) {
    const bool started = connection.parser.Started();
    const RequestParser::Result result = connection.parser.Feed(connection.in, connection.consumed);
    // What was read is dropped from the front once it is a good part of the buffer.
    if (connection.consumed > kReadChunk && connection.consumed * 2 > connection.in.size()) {
        // Example: with 150000 bytes held and 80000 consumed, both conditions hold and the 80000
        // consumed bytes are erased.
        connection.in.erase(0, connection.consumed);
        connection.in.shrink_to_fit();
        connection.consumed = 0;
    }
    if (!started && connection.parser.Started()) {
        // From its first byte, a request's head and body have a bounded time to come. (A new
        // connection's first request counts from the accept, set there.)
        if (connection.served > 0)
            connection.requestStart = Clock::now();
        connection.deadline = Clock::now() + limits_.requestTime;
    }
    if (result == RequestParser::Result::Failed) {
        Fail(connection, connection.parser.FailureStatus());
        return;
    }
    const size_t bodyBytes = connection.parser.BodyBytes();
    // Only growth is charged. BodyBytes counts an announced Content-Length in full once the
    // headers are in, so a large upload is refused with 503 before its body arrives whenever the
    // total across connections would pass bodyBudget.
    if (bodyBytes > connection.budgeted) {
        if (bodyBytes_ - connection.budgeted + bodyBytes > limits_.bodyBudget) {
            Fail(connection, 503);
            return;
        }
        Budget(connection, bodyBytes);
    }
    if (result == RequestParser::Result::NeedMore) {
        // The interim answer goes out at once; Writable sees the phase is still Reading and keeps
        // reading.
        if (connection.parser.WantsContinue()) {
            connection.parser.ContinueSent();
            connection.out += "HTTP/1.1 100 Continue\r\n\r\n";
            Writable(connection);
        }
        return;
    }
    Request request = connection.parser.Take();
    request.start = connection.requestStart;
    Dispatch(connection, std::move(request));
}

// The connection closes after this answer is written, passing through Draining first.
void Server::Fail(Connection& connection, int status) {
    Request request;
    Response response = refusal_(request, status);
    if (status == 503)
        response.SetHeader("Retry-After", "1");
    connection.closeAfterWrite = true;
    Answer(connection, request, std::move(response));
}

void Server::Dispatch(Connection& connection, Request request) {
    connection.phase = Connection::Phase::Handling;
    // With maxRequestsPerConnection 100, the request arriving after 99 have been served gets
    // keepAlive false, so the 100th answer closes the connection.
    connection.keepAlive =
        request.KeepAlive() && connection.served + 1 < limits_.maxRequestsPerConnection;
    Watch(connection);
    // quick_ requests run handler_ on the loop thread and block it meanwhile; a throw becomes a
    // 500 on either path.
    if (quick_(request)) {
        Response response;
        try {
            response = handler_(request);
        } catch (...) {
            response = refusal_(request, 500);
        }
        Answer(connection, request, std::move(response));
        return;
    }
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (jobs_.size() >= limits_.maxQueued) {
            lock.unlock();
            // Saturated: said at once, so the client can try again (or elsewhere) instead of
            // waiting in a queue that is only getting longer.
            Response response = refusal_(request, 503);
            response.SetHeader("Retry-After", "1");
            Answer(connection, request, std::move(response));
            return;
        }
        // The job carries fd and serial rather than the Connection, which may be closed and freed
        // before the answer returns.
        jobs_.push_back(Job{connection.fd, connection.serial, std::move(request)});
        gauges_.queued.fetch_add(1);
    }
    wake_.notify_one();
}

// Each thread takes jobs in arrival order, runs handler_ outside the lock, then queues the answer
// and writes the eventfd so Run picks it up.
void Server::HandlerMain() {
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return handlersStopping_ || !jobs_.empty(); });
            // Waking with nothing queued means the server is stopping, so any queued jobs are
            // finished before a thread returns.
            if (jobs_.empty())
                return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
            gauges_.queued.fetch_sub(1);
            gauges_.inFlight.fetch_add(1);
        }
        Response response;
        try {
            response = handler_(job.request);
        } catch (...) {
            response = refusal_(job.request, 500);
        }
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            gauges_.inFlight.fetch_sub(1);
            done_.push_back(Done{job.fd, job.serial, std::move(job.request), std::move(response)});
        }
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(wakeFd_, &one, sizeof one);
    }
}

// done_ is swapped out under the lock, so answers are written without holding mutex_.
void Server::Finished() {
    std::vector<Done> done;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        done.swap(done_);
    }
    for (Done& answer : done) {
        const auto fd = static_cast<size_t>(answer.fd);
        if (fd >= connections_.size() || !connections_[fd] ||
            connections_[fd]->serial != answer.serial)
            continue;  // the client went away meanwhile
        Answer(*connections_[fd], answer.request, std::move(answer.response));
    }
}

// Releases the body budget, serializes with the HEAD rule, and keeps method, path, start and the
// response for the log once the bytes have gone; Writable continues from here.
void Server::Answer(Connection& connection, const Request& request, Response response) {
    Budget(connection, 0);
    if (!connection.keepAlive)
        connection.closeAfterWrite = true;
    // Connection: keep-alive is announced only when the connection will stay open after this
    // answer.
    std::string bytes = response.Serialize(!connection.closeAfterWrite, request.method == "HEAD");
    if (connection.out.empty())
        connection.out = std::move(bytes);  // as a rule: nothing else is waiting to go
    else
        connection.out += bytes;
    connection.request.method = request.method;
    connection.request.path = request.path;
    connection.request.start = request.start;
    connection.response = std::move(response);
    connection.phase = Connection::Phase::Writing;
    connection.deadline = Clock::now() + limits_.writeTime;
    Writable(connection);
}

void Server::Writable(Connection& connection) {
    const int fd = connection.fd;
    while (connection.sent < connection.out.size()) {
        const ssize_t sent = SendSome(fd, connection.out.data() + connection.sent,
                                      connection.out.size() - connection.sent);
        if (sent < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                break;
            Close(fd);
            return;
        }
        connection.sent += static_cast<size_t>(sent);
    }
    if (connection.sent < connection.out.size()) {
        Watch(connection);
        return;
    }
    connection.out.clear();
    connection.out.shrink_to_fit();
    connection.sent = 0;
    if (connection.phase != Connection::Phase::Writing) {
        Watch(connection);  // a "100 Continue" went: reading goes on
        return;
    }
    // Logging waits until the socket has accepted the last byte of the answer.
    logger_(connection.request, connection.response);
    connection.response = Response();
    ++connection.served;
    if (connection.closeAfterWrite) {
        // The client may still be sending (a refused body): stop reading and let what was
        // written go before the connection closes, so it reads the answer, not a reset.
        ::shutdown(fd, SHUT_WR);
        connection.phase = Connection::Phase::Draining;
        connection.deadline = Clock::now() + kDrainTime;
        connection.in.clear();
        connection.in.shrink_to_fit();
        connection.consumed = 0;
        Watch(connection);
        return;
    }
    // Returns to Reading with an idle deadline; Parse replaces it with the request deadline once
    // the next request's first byte arrives.
    connection.phase = Connection::Phase::Reading;
    connection.requestStart = Clock::now();
    connection.deadline = connection.requestStart + limits_.idleTime;
    Watch(connection);
    // A pipelined request already read is answered next, in the order it came (from the loop,
    // so that a long run of them does not nest calls).
    if (connection.consumed < connection.in.size())
        pipelined_.push_back(fd);
}

// Runs on every tick over each connection past its deadline, except those in Handling, whose
// answer is still awaited. A started but unfinished request gets 408, while idle, stalled-writing
// and finished-draining connections are closed.
void Server::CheckTimes() {
    const Clock::time_point now = Clock::now();
    for (size_t fd = 0; fd < connections_.size(); ++fd) {
        Connection* connection = connections_[fd].get();
        if (!connection || connection->phase == Connection::Phase::Handling ||
            now < connection->deadline) {
            continue;
        }
        if (connection->phase == Connection::Phase::Reading && connection->parser.Started()) {
            Fail(*connection, 408);
        } else {
            Close(static_cast<int>(fd));
        }
    }
}

}  // namespace server::http
