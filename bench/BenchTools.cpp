/*
 * Holds the measuring helpers the scenarios share: millisecond readings of the thread's and the
 * process's CPU clocks, a Clock that starts a wall timer and a thread CPU reading together,
 * quartile summaries, fields of /proc/self/status, an event pump with a ten-minute cap, a pause
 * meter and a runner that starts this same binary as a child. Clock::start must come before Cpu,
 * Wall or elapsed are read, and PauseMeter::Start before Stop. The pause meter's probe runs inside
 * its timer's ticks, so it only fires while something such as RunUntil lets events run.
 */
#include "bench/BenchTools.h"

#include <QCoreApplication>
#include <QFile>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace bench {

namespace {

double ClockMs(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    // Seconds and nanoseconds are folded into one millisecond figure: 2 s and 500,000 ns give
    // 2000.5.
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

}  // namespace

double CpuNow() {
    return ClockMs(CLOCK_THREAD_CPUTIME_ID);
}

double ProcessCpuNow() {
    return ClockMs(CLOCK_PROCESS_CPUTIME_ID);
}

void Clock::start() {
    wall_.start();
    cpu_ = CpuNow();
}

double Clock::Cpu() const {
    return CpuNow() - cpu_;
}

double Clock::Wall() const {
    return static_cast<double>(wall_.nsecsElapsed()) / 1e6;
}

double Ms(const Clock& clock) {
    return clock.Cpu();
}

Stats Summarise(std::vector<double> values) {
    Stats s;
    // An empty list leaves all three figures at 0, which PrintTable reads as no baseline.
    if (values.empty())
        return s;
    std::sort(values.begin(), values.end());
    auto at = [&](double q) {
        // Quantiles interpolate between sorted neighbours: for {1, 2, 3, 4} the median sits at pos
        // 0.5 * 3 = 1.5, so i = 1 and frac = 0.5, giving 2 * 0.5 + 3 * 0.5 = 2.5. A single value
        // gives pos 0 and is returned for all three figures.
        const double pos = q * static_cast<double>(values.size() - 1);
        const auto i = static_cast<size_t>(pos);
        const double frac = pos - static_cast<double>(i);
        return i + 1 < values.size() ? values[i] * (1 - frac) + values[i + 1] * frac : values[i];
    };
    s.median = at(0.5);
    s.low = at(0.25);
    s.high = at(0.75);
    return s;
}

long StatusKb(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        // A line such as "VmHWM:  12345 kB" is cut after the key, trimmed and split on spaces, so
        // the first word, 12345, is returned; a missing field gives -1.
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

long PeakResidentKb() {
    return StatusKb("VmHWM");
}

void RunUntil(const std::function<bool()>& done) {
    Clock clock;
    clock.start();
    // elapsed() is wall milliseconds, so 600000 is the ten-minute cap; each processEvents call
    // runs for at most 1 ms so that done() is checked again often.
    while (!done() && clock.elapsed() < 600000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

PauseMeter::PauseMeter() {
    timer_.setInterval(0);
    // With an interval of 0 the timer fires on each turn of the event loop, so the thread CPU time
    // between two ticks is the longest stretch spent in one piece of work.
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        const double now = CpuNow();
        longest_ = std::max(longest_, now - last_);
        last_ = now;
        if (probe_)
            probe_();
    });
}

void PauseMeter::Start(std::function<void()> probe) {
    probe_ = std::move(probe);
    longest_ = 0;
    last_ = CpuNow();
    timer_.start();
}

double PauseMeter::Stop() {
    timer_.stop();
    // The stretch since the last tick is counted too, so work that never lets the loop turn still
    // reports its whole length.
    return std::max(longest_, CpuNow() - last_);
}

double RunChild(const QStringList& args, double* wall, QString* output) {
    // The child is this same binary, found through /proc/self/exe, so that parent and child are
    // the same build.
    const QByteArray program =
        QFile::encodeName(QFile::symLinkTarget(QStringLiteral("/proc/self/exe")));
    std::vector<QByteArray> words{program};
    for (const QString& a : args)
        words.push_back(QFile::encodeName(a));
    std::vector<char*> argv;
    for (QByteArray& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    int out[2];
    if (pipe(out) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    QElapsedTimer clock;
    clock.start();
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, program.constData(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copy of the write end is closed so that read returns 0 once the child exits;
    // otherwise the loop below would wait forever.
    close(out[1]);
    QByteArray text;
    char buffer[4096];
    for (ssize_t n; rc == 0 && (n = read(out[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, n);
    close(out[0]);
    int status = 0;
    rusage usage{};
    // wait4 both reaps the child and fills its resource usage. A failed spawn or exit is only
    // reported on stderr: the usage is still returned, and it stays zero when wait4 was never
    // reached.
    if (rc != 0 || wait4(pid, &status, 0, &usage) < 0 || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        std::fprintf(stderr, "zelt-bench: child %s failed\n", qPrintable(args.join(u' ')));
    if (wall)
        *wall = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    if (output)
        *output = QString::fromUtf8(text).trimmed();
    auto ms = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
    };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

}  // namespace bench
