#pragma once

#include "server/Api.h"
#include "server/Metrics.h"

#include <httplib.h>

#include <string>

namespace server {

// Sets up the server's limits, safety headers and access log, and routes the page, the API,
// /healthz and /metrics to their handlers. allowOrigin, when not empty, is the one origin whose
// pages may call the API.
void SetUpRoutes(httplib::Server& http, Api& api, Metrics& metrics, AccessLog& accessLog,
                 const std::string& allowOrigin);

}  // namespace server
