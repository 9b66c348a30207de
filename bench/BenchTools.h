#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <vector>

// The bench's measuring tools: CPU and wall clocks, medians with their quartiles, memory, pauses
// of the event loop and child processes. The scenarios (zelt_bench.cpp) say what is measured.
namespace bench {

// Times are taken on the thread's CPU clock: on a shared, loaded machine that is what the work
// costs, while the wall clock also counts the time other programs held the cores. The wall time
// is kept beside it. In milliseconds.
double CpuNow();
// The CPU time of the whole process (every thread), in milliseconds.
double ProcessCpuNow();

class Clock final {
public:
    void start();
    double Cpu() const;
    double Wall() const;
    qint64 elapsed() const { return wall_.elapsed(); }

private:
    QElapsedTimer wall_;
    double cpu_ = 0;
};

// The CPU time since the clock started, in ms.
double Ms(const Clock& clock);

struct Stats {
    double median = 0, low = 0, high = 0;  // median and the quartiles around it
};
Stats Summarise(std::vector<double> values);
// A figure measured once: its own median and quartiles.
inline Stats Once(double value) {
    return Stats{value, value, value};
}

// A field of /proc/self/status in kB ("VmRSS"), -1 when it cannot be read.
long StatusKb(const char* field);
long PeakResidentKb();

// Lets events run until the condition holds (or ten minutes pass).
void RunUntil(const std::function<bool()>& done);

// The thread's CPU time of the longest stretch without a timer tick: how long the window
// stops answering while a search runs (a tick is the event loop's next turn).
class PauseMeter final {
public:
    PauseMeter();
    // Runs on every tick, also while a search lets events run.
    void Start(std::function<void()> probe);
    double Stop();

private:
    QTimer timer_;
    std::function<void()> probe_;
    double last_ = 0, longest_ = 0;
};

// Runs this program as a child; returns the CPU time it used (user and system, in ms), its wall
// time in `wall` and its first output line in `output`.
double RunChild(const QStringList& args, double* wall = nullptr, QString* output = nullptr);

}  // namespace bench
