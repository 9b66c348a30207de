/*
 * Turns request counts, latencies and /proc figures into Prometheus text, and formats access-log
 * lines. Record and RecordUnrouted add to maps under the mutex that Text also takes, so a scrape
 * reads one consistent snapshot while handler threads keep recording. GaugeText and ProcessText
 * keep no state: one formats values its caller passes, the other reads /proc on each call.
 * AccessLog writes each line whole to standard error under its own mutex.
 */
#include "server/Metrics.h"

#include <vector>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#ifndef ZELT_VERSION
// Joined as a string literal into the build-info line, so a value given at build time must be a
// quoted string.
#define ZELT_VERSION "0"
#endif

namespace server {

namespace {

// Up to nine significant digits without trailing zeros, so bucket bounds print as 0.0025 or 1.
std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

// A text between the double quotes of a label, or of a JSON string (the same escapes serve both
// for the bytes a path can hold): backslash, quote and control characters escaped.
std::string Escaped(const std::string& text, bool json) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\' || c == '"') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte == 0x7f || (byte == ' ' && !json)) {
            char escape[8];
            std::snprintf(escape, sizeof escape, json ? "\\u%04x" : "\\x%02x", byte);
            out += escape;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

std::string Metrics::ProcessText() {
    std::string out;
    out += "# HELP zelt_build_info The program's version.\n";
    out += "# TYPE zelt_build_info gauge\n";
    out += "zelt_build_info{version=\"" ZELT_VERSION "\"} 1\n";

    // Ticks per second and page size turn the tick and page counts of /proc/self/stat into seconds
    // and bytes.
    const long ticks = sysconf(_SC_CLK_TCK);
    const long page = sysconf(_SC_PAGESIZE);
    std::ifstream statFile("/proc/self/stat");
    std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
    // The fields after the command name, which is in parentheses and may hold blanks.
    const auto close = stat.rfind(')');
    // If the file is unreadable or the tick rate unknown, the CPU, memory and start-time lines are
    // left out.
    if (close != std::string::npos && ticks > 0) {
        // close + 2 skips the parenthesis and its blank, so the first word read is the state.
        std::istringstream fields(stat.substr(close + 2));
        std::vector<std::string> field;
        for (std::string word; fields >> word;)
            field.push_back(word);
        // Counted from the state (field 3 of the whole line): utime 14, stime 15, starttime 22,
        // rss 24.
        auto at = [&](size_t number) {
            return number - 3 < field.size() ? field[number - 3] : "0";
        };
        // With 100 ticks per second, utime 250 and stime 50 give 3 seconds; a field missing from a
        // short line reads as 0.
        const double cpu = (std::stod(at(14)) + std::stod(at(15))) / static_cast<double>(ticks);
        out += "# HELP process_cpu_seconds_total User and system CPU time spent in seconds.\n";
        out += "# TYPE process_cpu_seconds_total counter\n";
        out += "process_cpu_seconds_total " + Number(cpu) + "\n";
        out += "# HELP process_resident_memory_bytes Resident memory size in bytes.\n";
        out += "# TYPE process_resident_memory_bytes gauge\n";
        // rss counts pages: 1000 pages of 4096 bytes give 4096000.
        out += "process_resident_memory_bytes " +
               Number(std::stod(at(24)) * static_cast<double>(page)) + "\n";
        // starttime counts ticks since boot; adding btime (epoch seconds, from /proc/stat) makes
        // it an epoch time, e.g. btime 1000000 and starttime 5000 at 100 ticks give 1000050.00.
        std::ifstream uptimeFile("/proc/stat");
        double bootTime = 0;
        for (std::string line; std::getline(uptimeFile, line);) {
            if (line.rfind("btime ", 0) == 0)
                bootTime = std::stod(line.substr(6));
        }
        out +=
            "# HELP process_start_time_seconds Start time of the process since the epoch in "
            "seconds.\n";
        out += "# TYPE process_start_time_seconds gauge\n";
        char start[32];
        std::snprintf(start, sizeof start, "%.2f",
                      bootTime + std::stod(at(22)) / static_cast<double>(ticks));
        out += "process_start_time_seconds " + std::string(start) + "\n";
    }
    std::error_code error;
    size_t open = 0;
    // The error_code forms throw nothing; a failure stops the count at what was seen so far.
    for (std::filesystem::directory_iterator it("/proc/self/fd", error), end; !error && it != end;
         it.increment(error))
        ++open;
    out += "# HELP process_open_fds Number of open file descriptors.\n";
    out += "# TYPE process_open_fds gauge\n";
    out += "process_open_fds " + std::to_string(open) + "\n";
    // sysconf gives -1 when there is no fixed limit, and then the line is omitted.
    const long maxOpen = sysconf(_SC_OPEN_MAX);
    if (maxOpen > 0) {
        out += "# HELP process_max_fds Maximum number of open file descriptors.\n";
        out += "# TYPE process_max_fds gauge\n";
        out += "process_max_fds " + std::to_string(maxOpen) + "\n";
    }
    return out;
}

std::string AccessLog::Line(const std::string& method, const std::string& path, int status,
                            size_t bytes, double seconds) const {
    char duration[32];
    std::snprintf(duration, sizeof duration, "%.6f", seconds);
    // Six decimals of seconds in both forms; numbers go bare, while method and path are escaped
    // for the form chosen.
    if (json_) {
        return "{\"method\":\"" + Escaped(method, true) + "\",\"path\":\"" + Escaped(path, true) +
               "\",\"status\":" + std::to_string(status) + ",\"bytes\":" + std::to_string(bytes) +
               ",\"duration\":" + duration + "}";
    }
    return Escaped(method, false) + " " + Escaped(path, false) + " " + std::to_string(status) +
           " " + std::to_string(bytes) + " " + duration;
}

void AccessLog::Write(const std::string& method, const std::string& path, int status, size_t bytes,
                      double seconds) {
    // Formatted before locking; one fwrite per line under the mutex keeps the lines of concurrent
    // requests from interleaving.
    const std::string line = Line(method, path, status, bytes, seconds) + "\n";
    const std::lock_guard<std::mutex> lock(mutex_);
    std::fwrite(line.data(), 1, line.size(), stderr);
}

void Metrics::Record(const std::string& endpoint, int status, double seconds) {
    const std::lock_guard<std::mutex> lock(mutex_);
    ++requests_[{endpoint, status}];
    Histogram& histogram = latency_[endpoint];
    // Buckets are cumulative, as le requires: 0.003 seconds adds to the ten buckets from 0.005 up,
    // and anything over 5 seconds shows only in count, hence in +Inf.
    for (size_t i = 0; i < kBuckets.size(); ++i) {
        if (seconds <= kBuckets[i])
            ++histogram.buckets[i];
    }
    ++histogram.count;
    histogram.sum += seconds;
}

void Metrics::RecordUnrouted(int status) {
    const std::lock_guard<std::mutex> lock(mutex_);
    // Counted under the endpoint "other", with no latency kept.
    ++requests_[{"other", status}];
}

std::string Metrics::Text() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    std::string out;
    out += "# HELP zelt_http_requests_total HTTP requests answered, by endpoint and status.\n";
    out += "# TYPE zelt_http_requests_total counter\n";
    for (const auto& [key, count] : requests_) {
        out += "zelt_http_requests_total{endpoint=\"" + key.first + "\",status=\"" +
               std::to_string(key.second) + "\"} " + std::to_string(count) + "\n";
    }
    out +=
        "# HELP zelt_http_request_duration_seconds Time from a request's first byte (a new "
        "connection's accept) to its answer, by endpoint.\n";
    out += "# TYPE zelt_http_request_duration_seconds histogram\n";
    for (const auto& [endpoint, histogram] : latency_) {
        const std::string label =
            "zelt_http_request_duration_seconds_bucket{endpoint=\"" + endpoint;
        for (size_t i = 0; i < kBuckets.size(); ++i) {
            out += label + "\",le=\"" + Number(kBuckets[i]) + "\"} " +
                   std::to_string(histogram.buckets[i]) + "\n";
        }
        out += label + "\",le=\"+Inf\"} " + std::to_string(histogram.count) + "\n";
        out += "zelt_http_request_duration_seconds_sum{endpoint=\"" + endpoint + "\"} " +
               Number(histogram.sum) + "\n";
        out += "zelt_http_request_duration_seconds_count{endpoint=\"" + endpoint + "\"} " +
               std::to_string(histogram.count) + "\n";
    }
    return out;
}

std::string Metrics::GaugeText(long connections, long inFlight, long queued) {
    std::string out;
    out += "# HELP zelt_http_connections_open Client connections open.\n";
    out += "# TYPE zelt_http_connections_open gauge\n";
    out += "zelt_http_connections_open " + std::to_string(connections) + "\n";
    out +=
        "# HELP zelt_http_requests_in_flight Requests being answered by the catalogue "
        "logic.\n";
    out += "# TYPE zelt_http_requests_in_flight gauge\n";
    out += "zelt_http_requests_in_flight " + std::to_string(inFlight) + "\n";
    out += "# HELP zelt_http_requests_queued Requests waiting for the catalogue logic.\n";
    out += "# TYPE zelt_http_requests_queued gauge\n";
    out += "zelt_http_requests_queued " + std::to_string(queued) + "\n";
    return out;
}

}  // namespace server
