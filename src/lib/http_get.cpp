/*
 * Fetches one address into memory with a blocking libcurl transfer. http_get() checks the scheme,
 * sets up a handle for this call and performs the request; meanwhile on_data() appends each block
 * to the Sink or stops the transfer at the size limit. The size is judged first, then the
 * transfer, then the status, and only a 2xx answer returns the body.
 */
#include "lib/http_get.hpp"

#include <memory>

#include "lib/curl_library.hpp"

namespace korvenast {
namespace {

struct Sink {
  Bytes body;
  std::size_t max_bytes;
  bool too_large = false;
};

size_t on_data(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const size_t n = size * count;
  // A body of exactly max_bytes passes: with a limit of 10 and 8 bytes held, 2 more fit and 3 do
  // not. Returning less than n makes libcurl abort.
  if (sink->body.size() + n > sink->max_bytes) {
    sink->too_large = true;
    return 0;
  }
  sink->body.insert(sink->body.end(), data, data + n);
  return n;
}

}  // namespace

Result<Bytes> http_get(const std::string& url, const HttpGetOptions& options) {
  const bool loopback = url.starts_with("http://127.0.0.1:") || url.starts_with("http://127.0.0.1/");
  if (!url.starts_with("https://") && !(options.allow_loopback_http && loopback)) {
    return fail("only https addresses are fetched: " + url);
  }
  const auto& library = curl_library();
  if (!library) return fail(library.error());
  const CurlLibrary& lib = *library.value();
  std::unique_ptr<CURL, void (*)(CURL*)> curl(lib.easy_init(), lib.easy_cleanup);
  if (!curl) return fail("the HTTP client could not start");
  Sink sink{{}, options.max_bytes};
  char error[CURL_ERROR_SIZE] = "";
  lib.easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
  lib.easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 1L);
  lib.easy_setopt(curl.get(), CURLOPT_MAXREDIRS, 5L);
  lib.easy_setopt(curl.get(), CURLOPT_REDIR_PROTOCOLS_STR, options.allow_loopback_http ? "https,http" : "https");
  lib.easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, options.allow_loopback_http ? "https,http" : "https");
  lib.easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT, options.connect_timeout_s);
  // Gives up when the speed stays below 1 byte per second for low_speed_timeout_s; no limit is set
  // on the total time, so a slow download can finish.
  lib.easy_setopt(curl.get(), CURLOPT_LOW_SPEED_LIMIT, 1L);
  lib.easy_setopt(curl.get(), CURLOPT_LOW_SPEED_TIME, options.low_speed_timeout_s);
  lib.easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
  lib.easy_setopt(curl.get(), CURLOPT_USERAGENT, "Korvenast");
  lib.easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, on_data);
  lib.easy_setopt(curl.get(), CURLOPT_WRITEDATA, &sink);
  lib.easy_setopt(curl.get(), CURLOPT_ERRORBUFFER, error);
  const CURLcode code = lib.easy_perform(curl.get());
  // Tested before the code, since the abort from on_data() would otherwise show as a write error.
  if (sink.too_large) return fail("the download is larger than expected");
  if (code != CURLE_OK) return fail(error[0] ? error : lib.easy_strerror(code));
  long status = 0;
  lib.easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
  if (status < 200 || status >= 300) return fail("the server answered " + std::to_string(status));
  return std::move(sink.body);
}

}  // namespace korvenast
