#pragma once

#include <array>
#include <map>
#include <mutex>
#include <string>

// Request counts and latency histograms per endpoint, written in the Prometheus text format.
namespace server {

class Metrics final {
public:
    // Upper bounds of the latency buckets, in seconds.
    static constexpr std::array<double, 12> kBuckets{0.001, 0.0025, 0.005, 0.01, 0.02, 0.05,
                                                     0.1,   0.25,   0.5,   1,    2.5,  5};

    void Record(const std::string& endpoint, int status, double seconds);
    // Requests that ended before reaching an endpoint (bad path, body too large).
    void RecordUnrouted(int status);
    std::string Text() const;
    // The transport's gauges at this moment: connections open, requests being answered and
    // requests waiting for a worker.
    static std::string GaugeText(long connections, long inFlight, long queued);
    // The program's version and the process's own figures (memory, CPU time, open files, start
    // time) in the usual names, read from /proc when asked.
    static std::string ProcessText();

private:
    struct Histogram {
        std::array<unsigned long long, kBuckets.size()> buckets{};
        unsigned long long count = 0;
        double sum = 0;
    };
    mutable std::mutex mutex_;
    std::map<std::pair<std::string, int>, unsigned long long> requests_;
    std::map<std::string, Histogram> latency_;
};

// One line per request on standard error: method, path without its query text, status, bytes of
// the body sent and the time taken. A plain line, or a JSON object per line. Control characters
// in the path are escaped, so a request cannot forge a line.
class AccessLog final {
public:
    explicit AccessLog(bool json) : json_(json) {}
    void Write(const std::string& method, const std::string& path, int status, size_t bytes,
               double seconds);
    // The line Write writes, without its newline.
    std::string Line(const std::string& method, const std::string& path, int status, size_t bytes,
                     double seconds) const;

private:
    bool json_;
    std::mutex mutex_;
};

}  // namespace server
