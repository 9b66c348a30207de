#include "server/Metrics.h"

#include <cstdio>

namespace server {

namespace {

std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

}  // namespace

void Metrics::Record(const std::string& endpoint, int status, double seconds) {
    const std::lock_guard<std::mutex> lock(mutex_);
    ++requests_[{endpoint, status}];
    Histogram& histogram = latency_[endpoint];
    for (size_t i = 0; i < kBuckets.size(); ++i) {
        if (seconds <= kBuckets[i])
            ++histogram.buckets[i];
    }
    ++histogram.count;
    histogram.sum += seconds;
}

void Metrics::RecordUnrouted(int status) {
    const std::lock_guard<std::mutex> lock(mutex_);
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
        "# HELP zelt_http_request_duration_seconds Time from a request's routing to its "
        "answer, by endpoint.\n";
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

}  // namespace server
