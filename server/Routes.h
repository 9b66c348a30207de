#pragma once

#include "server/Api.h"
#include "server/HttpMessage.h"
#include "server/HttpServer.h"
#include "server/Metrics.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace server {

// The page, the API, /healthz and /metrics by method and path, with what every answer carries:
// the safety headers, the one origin allowed to call the API, compression for a client that
// accepts it, an entry in the access log and the metrics.
class Routes final {
public:
    // allowOrigin, when not empty, is the one origin whose pages may call the API; gauges are
    // the transport's, shown in /metrics.
    Routes(Api& api, Metrics& metrics, AccessLog& accessLog, std::string allowOrigin,
           const http::Gauges& gauges);
    Routes(const Routes&) = delete;
    Routes& operator=(const Routes&) = delete;

    http::Response Handle(http::Request& request);
    // Whether a request is answered without the catalogue (the page's files, /healthz, /metrics,
    // preflights and errors), so the transport need not queue it.
    bool Quick(const http::Request& request) const;
    // The transport's own refusals, as an error object like the API's.
    http::Response Refusal(const http::Request& request, int status);
    void Log(const http::Request& request, const http::Response& response);

private:
    using Handler = std::function<http::Response(const http::Request&)>;
    // A route's path as the few forms of pattern the routes use: characters to match, where '.'
    // stands for any character but a line end, then nothing more, ".*" (any characters but line
    // ends) or "(.+)" (one or more, given to the handler).
    class PathPattern {
    public:
        explicit PathPattern(std::string_view pattern);
        // Whether the whole path matches; the group's text in `group` when there is one.
        bool Match(const std::string& path, std::string* group) const;

    private:
        enum class Tail { None, Any, Group };
        std::string fixed_;
        Tail tail_ = Tail::None;
    };
    struct Route {
        std::string method;
        PathPattern pattern;
        std::string endpoint;  // its name in the metrics
        bool quick;
        Handler handler;
    };
    struct File {
        std::string body;
        std::string type;
        std::string etag;
    };

    void Add(std::string method, const char* pattern, std::string endpoint, bool quick,
             Handler handler);
    void AddFile(const char* path, const QString& resource, const char* type);
    const Route* Find(const http::Request& request, std::string& allowed) const;
    void Finish(const http::Request& request, http::Response& response) const;

    Api& api_;
    Metrics& metrics_;
    AccessLog& accessLog_;
    const std::string allowOrigin_;
    const http::Gauges& gauges_;
    std::vector<Route> routes_;
};

}  // namespace server
