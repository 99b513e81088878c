#pragma once
// A plain HTTPS GET for public files (the update feed and its packages), with time-outs and a size cap.

#include <cstddef>
#include <string>

#include "lib/command_request.hpp"

namespace korvenast {

struct HttpGetOptions {
  std::size_t max_bytes = 64 * 1024 * 1024;
  long connect_timeout_s = 15;
  long low_speed_timeout_s = 30;     // gives up when less than 1 byte/s arrives for this long
  bool allow_loopback_http = false;  // test builds only: http to 127.0.0.1
};

// The body of a 2xx answer; any other outcome fails with a short English reason.
Result<Bytes> http_get(const std::string& url, const HttpGetOptions& options = {});

}  // namespace korvenast
