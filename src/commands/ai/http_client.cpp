/*
 * Sends requests with libcurl and follows redirects itself, one transfer per hop. http_send keeps
 * the mutable request in an Exchange and loops: it checks the current address, lets run_hop drive
 * a transfer, and then either returns the outcome or rewrites the Exchange for the next address.
 * During a transfer on_header and on_body share a Hop, where the headers decide whether body bytes
 * reach the sink or are dropped. A CancelSignal can break the wait from another thread. http_fetch
 * wraps http_send for callers that want the whole body in one string.
 */
#include "commands/ai/http_client.hpp"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <utility>

#include "commands/ai/endpoints.hpp"
#include "lib/curl_library.hpp"

namespace korvenast {
namespace {

// Ten redirects are followed, so one call makes at most eleven requests.
constexpr int max_redirects = 10;

// The library for this file's helpers; http_send and canonical_origin check first that it loads.
const CurlLibrary& libcurl() { return *curl_library().value(); }

// Changes ASCII letters only, whatever the locale: 'A' (65) becomes 'a' (97), and the bytes of a
// multi-byte character stay as they are.
std::string lowercase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
  return text;
}

// Only the text is lowered, so the prefix must be given in lower case or it can never match.
bool starts_with_nocase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && lowercase(std::string(text.substr(0, prefix.size()))) == prefix;
}

// Also drops the CR LF that ends a raw header line. The result points into the argument and must
// not outlive it.
std::string_view trim_http_space(std::string_view text) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return text;
}

// A header value may hold no control character but the tab: a line break would start a header of its own.
bool header_value_ok(std::string_view value) {
  return std::none_of(value.begin(), value.end(), [](char c) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and non-ASCII
    // values would be refused as control characters.
    const auto u = static_cast<unsigned char>(c);
    return (u < 0x20 && u != '\t') || u == 0x7F;
  });
}

// Owns one libcurl address handle, hence no copies: two owners would free it twice. The handle
// remembers its address between calls to set, which is how http_send resolves a relative Location.
class Url {
 public:
  Url() : handle_(libcurl().url()) {}
  ~Url() { libcurl().url_cleanup(handle_); }
  Url(const Url&) = delete;
  Url& operator=(const Url&) = delete;

  // Sets an absolute address, or resolves a relative one against the current address.
  CURLUcode set(const std::string& url) { return libcurl().url_set(handle_, CURLUPART_URL, url.c_str(), 0); }

  // None when the address lacks the part or libcurl reports an error. The text is allocated by
  // libcurl, so it is copied and released with libcurl's own free.
  std::optional<std::string> part(CURLUPart which, unsigned flags = 0) const {
    char* text = nullptr;
    if (libcurl().url_get(handle_, which, &text, flags) != CURLUE_OK || !text) return std::nullopt;
    std::string value(text);
    libcurl().free(text);
    return value;
  }

  // Setting a part to null removes it from the address.
  void clear(CURLUPart which) { libcurl().url_set(handle_, which, nullptr, 0); }

 private:
  CURLU* handle_;
};

// Decides whether a redirect may keep the credential: all three fields must be equal.
struct Origin {
  std::string scheme, host, port;
  bool operator==(const Origin&) const = default;
};

Origin origin_of(const Url& url) {
  return Origin{lowercase(url.part(CURLUPART_SCHEME).value_or("")), lowercase(url.part(CURLUPART_HOST).value_or("")),
                url.part(CURLUPART_PORT, CURLU_DEFAULT_PORT).value_or("")};
}

// The address as error texts show it: without any user name or password.
std::string display_url(const std::string& url) {
  Url parsed;
  if (parsed.set(url) != CURLUE_OK) return url;
  parsed.clear(CURLUPART_USER);
  parsed.clear(CURLUPART_PASSWORD);
  return parsed.part(CURLUPART_URL).value_or(url);
}

std::string failure_text(std::string_view kind, const std::string& url, std::string_view detail) {
  std::string text = std::string(kind) + " for url (" + display_url(url) + ")";
  if (!detail.empty()) text += ": " + std::string(detail);
  return text;
}

bool is_redirect_status(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// State of one transfer, filled in by the callbacks and read by http_send once run_hop returns.
// The pointers are borrowed and must outlive the transfer. A redirect to follow sets `redirect`
// and leaves `head` empty; `sink_stopped` tells a stop the sink asked for from a real write error.
struct Hop {
  const std::string* url = nullptr;
  const BodySink* sink = nullptr;
  CancelSignal* cancel = nullptr;
  long status = 0;
  std::string location;
  bool redirect = false;
  std::optional<HttpHead> head;
  bool sink_stopped = false;
};

// libcurl calls this once per header line, and the data is not null-terminated. A status line
// starts a new response, header lines fill it in, and the blank line settles what it is.
size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto& hop = *static_cast<Hop*>(user);
  const std::string_view line(data, size * count);
  if (line.substr(0, 5) == "HTTP/") {
    const auto space = line.find(' ');
    hop.status =
        space == std::string_view::npos ? 0 : std::strtol(std::string(line.substr(space + 1, 3)).c_str(), nullptr, 10);
    // Several responses can arrive in one transfer, such as a 103 before the 200; a Location from
    // an earlier one must not count for the next.
    hop.location.clear();
  } else if (trim_http_space(line).empty()) {
    // Statuses below 200 are interim, so the final response is still to come.
    if (hop.status >= 200) {
      // A redirect status without a Location cannot be followed, so it is handed to the caller as
      // the final response.
      hop.redirect = is_redirect_status(hop.status) && !hop.location.empty();
      if (!hop.redirect) hop.head = HttpHead{hop.status, *hop.url};
    }
  } else if (starts_with_nocase(line, "location:")) {
    // Skips the nine characters of "location:", so "Location: /v2" with its line end gives "/v2".
    hop.location = std::string(trim_http_space(line.substr(9)));
  }
  return size * count;
}

// Returning fewer bytes than were offered makes libcurl end the transfer with a write error; both
// returns of 0 rely on that.
size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto& hop = *static_cast<Hop*>(user);
  if (hop.cancel && hop.cancel->cancelled()) return 0;
  // Claims the bytes as consumed, so a redirect's body is read to its end without the sink seeing
  // it.
  if (hop.redirect || !hop.head) return size * count;
  if (!(*hop.sink)(*hop.head, std::string_view(data, size * count))) {
    hop.sink_stopped = true;
    return 0;
  }
  return size * count;
}

// `cancelled` takes precedence over `code`, which can still be CURLE_OK when a cancel cut the
// transfer short.
struct HopResult {
  CURLcode code = CURLE_OK;
  std::string detail;
  bool cancelled = false;
};

// Frees the list on destruction. libcurl does not copy the list given to CURLOPT_HTTPHEADER, so it
// has to live until the transfer is over.
struct CurlList {
  curl_slist* list = nullptr;
  ~CurlList() { libcurl().slist_free_all(list); }
  void add(const std::string& line) { list = libcurl().slist_append(list, line.c_str()); }
};

// What the next hop will send. Redirects change this copy and leave the caller's request alone;
// the body is only pointed to, so a large one is not copied.
struct Exchange {
  std::string method;
  std::string url;
  std::vector<HttpHeader> headers;
  std::optional<HttpHeader> credential;
  const std::string* body;
};

// Runs one transfer to its end, a cancel or an error. Redirect following stays off, libcurl's
// default, so a 3xx answer comes back to http_send, which checks the new address before
// connecting.
HopResult run_hop(const Exchange& exchange, Hop& hop, CancelSignal* cancel) {
  // New handles for each hop, so no connection or option carries over. They are destroyed in
  // reverse order, the multi handle before the easy one.
  std::unique_ptr<CURL, decltype(CurlLibrary::easy_cleanup)> easy(libcurl().easy_init(), libcurl().easy_cleanup);
  std::unique_ptr<CURLM, decltype(CurlLibrary::multi_cleanup)> multi(libcurl().multi_init(), libcurl().multi_cleanup);
  if (!easy || !multi) return {CURLE_OUT_OF_MEMORY, "out of memory"};

  CurlList headers;
  headers.add("accept: */*");
  headers.add("Expect:");  // no 100-continue round trip before large bodies
  for (const auto& h : exchange.headers) headers.add(h.name + ": " + h.value);
  if (exchange.credential) headers.add(exchange.credential->name + ": " + exchange.credential->value);

  // Chosen anew for each hop, since a redirect can change the scheme.
  const ProxySettings proxy = proxy_settings(lowercase(exchange.url.substr(0, exchange.url.find(':'))), std::getenv);
  // Starts empty so that a first byte of 0 later means libcurl wrote no message of its own.
  char error[CURL_ERROR_SIZE] = {0};
  CURL* e = easy.get();
  libcurl().easy_setopt(e, CURLOPT_URL, exchange.url.c_str());
  libcurl().easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  // Keeps libcurl from using signals, which are unsafe in a program with several threads.
  libcurl().easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  libcurl().easy_setopt(e, CURLOPT_HTTPHEADER, headers.list);
  // Always set: libcurl would otherwise read only the lower-case http_proxy on its own.
  libcurl().easy_setopt(e, CURLOPT_PROXY, proxy.proxy.c_str());
  libcurl().easy_setopt(e, CURLOPT_NOPROXY, proxy.no_proxy.c_str());
  // Otherwise on_header would take a proxy's "200" answer to CONNECT for the final response and
  // set the head before the server had said anything.
  libcurl().easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  libcurl().easy_setopt(e, CURLOPT_ERRORBUFFER, error);
  libcurl().easy_setopt(e, CURLOPT_HEADERFUNCTION, on_header);
  libcurl().easy_setopt(e, CURLOPT_HEADERDATA, &hop);
  libcurl().easy_setopt(e, CURLOPT_WRITEFUNCTION, on_body);
  libcurl().easy_setopt(e, CURLOPT_WRITEDATA, &hop);
  if (exchange.method == "POST") {
    libcurl().easy_setopt(e, CURLOPT_POST, 1L);
    // libcurl keeps this pointer without copying, so the body must outlive the transfer. The
    // explicit size lets it hold null bytes.
    libcurl().easy_setopt(e, CURLOPT_POSTFIELDS, exchange.body->data());
    libcurl().easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(exchange.body->size()));
  } else {
    libcurl().easy_setopt(e, CURLOPT_HTTPGET, 1L);
  }

  libcurl().multi_add_handle(multi.get(), e);
  // A cancel made before this point finds no waker, but it has set the flag, which the loop checks
  // before it first waits.
  if (cancel) cancel->set_waker([m = multi.get()] { libcurl().multi_wakeup(m); });
  HopResult result;
  for (int running = 1;;) {
    if (libcurl().multi_perform(multi.get(), &running) != CURLM_OK || running == 0) break;
    if (cancel && cancel->cancelled()) break;
    // Waits for network activity, a wake-up or one second, whichever comes first.
    libcurl().multi_poll(multi.get(), nullptr, 0, 1000, nullptr);
    if (cancel && cancel->cancelled()) break;
  }
  // Must come before the multi handle is destroyed. cancel() calls the waker under the same mutex,
  // so once this returns no wake-up can reach the handle.
  if (cancel) cancel->set_waker(nullptr);
  result.cancelled = cancel && cancel->cancelled();

  int queued = 0;
  // The result has to be read before the easy handle is removed, because removal invalidates its
  // message.
  while (CURLMsg* message = libcurl().multi_info_read(multi.get(), &queued)) {
    if (message->msg == CURLMSG_DONE) result.code = message->data.result;
  }
  libcurl().multi_remove_handle(multi.get(), e);
  if (result.code != CURLE_OK) result.detail = error[0] ? trim_http_space(error) : libcurl().easy_strerror(result.code);
  return result;
}

}  // namespace

// The waker runs with the mutex held, so it must not call back into this signal or it would
// deadlock. The flag is never reset: a signal serves for one cancellation.
void CancelSignal::cancel() {
  std::lock_guard lock(mutex_);
  cancelled_ = true;
  if (waker_) waker_();
}

bool CancelSignal::cancelled() const {
  std::lock_guard lock(mutex_);
  return cancelled_;
}

// Holds the mutex while the action runs, which is what makes cancel() wait. The action must
// therefore not use this signal itself, and a slow one delays the cancel.
bool CancelSignal::unless_cancelled(const std::function<void()>& action) {
  std::lock_guard lock(mutex_);
  if (cancelled_) return false;
  action();
  return true;
}

void CancelSignal::set_waker(std::function<void()> waker) {
  std::lock_guard lock(mutex_);
  waker_ = std::move(waker);
}

// Each pass of the loop is one request. An outcome can hold both a head and a failure, when the
// body broke off after the headers; a cancelled outcome holds neither.
HttpOutcome http_send(const HttpRequest& request, const BodySink& sink, CancelSignal* cancel) {
  HttpOutcome outcome;
  if (const auto& library = curl_library(); !library) {
    // Not failure_text: showing the address parses it with the library that is missing.
    outcome.failure = "error sending request: " + library.error();
    return outcome;
  }
  const bool headers_ok = std::all_of(request.headers.begin(), request.headers.end(),
                                      [](const HttpHeader& h) { return header_value_ok(h.value); }) &&
                          (!request.credential || header_value_ok(request.credential->value));
  if (!headers_ok) {
    outcome.failure = "builder error";
    return outcome;
  }

  Exchange exchange{request.method, request.url, request.headers, request.credential, &request.body};
  const std::string no_body;
  Url current;
  // No flags are given, so an address without a scheme is an error here and not guessed at.
  if (const CURLUcode rc = current.set(request.url); rc != CURLUE_OK) {
    outcome.failure = failure_text("builder error", request.url, libcurl().url_strerror(rc));
    return outcome;
  }
  for (int redirects = 0;; ++redirects) {
    const Origin origin = origin_of(current);
    // Runs for every hop before it connects, so a redirect cannot lead to an address that would be
    // refused as a first one.
    if (!address_allowed(origin.scheme, origin.host)) {
      outcome.failure = failure_text(redirects == 0 ? "builder error" : "error following redirect", exchange.url,
                                     "only https addresses are allowed");
      return outcome;
    }

    Hop hop;
    hop.url = &exchange.url;
    hop.sink = &sink;
    hop.cancel = cancel;
    const HopResult result = run_hop(exchange, hop, cancel);
    if (result.cancelled) {
      outcome.cancelled = true;
      return outcome;
    }
    if (!hop.redirect || result.code != CURLE_OK) {
      outcome.head = hop.head;
      // A stop asked for by the sink also ends in a libcurl error, but the caller wanted it, so it
      // is not reported.
      if (result.code != CURLE_OK && !hop.sink_stopped) {
        outcome.failure = failure_text(hop.head ? "request or response body error" : "error sending request",
                                       exchange.url, result.detail);
      }
      return outcome;
    }

    if (redirects == max_redirects) {
      outcome.failure = failure_text("error following redirect", exchange.url, "too many redirects");
      return outcome;
    }
    if (const CURLUcode rc = current.set(hop.location); rc != CURLUE_OK) {
      outcome.failure = failure_text("error following redirect", exchange.url, libcurl().url_strerror(rc));
      return outcome;
    }
    // The credential is gone from the Exchange for the rest of the loop, so a later redirect back
    // to the first origin does not bring it back.
    if (!(origin_of(current) == origin)) exchange.credential.reset();
    // Of the redirect statuses, 301, 302 and 303 turn a POST into a GET without a body or content
    // type; 307 and 308 repeat the POST unchanged.
    if (hop.status <= 303 && exchange.method == "POST") {
      exchange.method = "GET";
      exchange.body = &no_body;
      std::erase_if(exchange.headers, [](const HttpHeader& h) { return lowercase(h.name) == "content-type"; });
    }
    exchange.url = current.part(CURLUPART_URL).value_or(hop.location);
  }
}

// When reading fails midway, the body holds what had arrived, so check `failure` before using it.
HttpResponse http_fetch(const HttpRequest& request) {
  HttpResponse response;
  HttpOutcome outcome = http_send(request, [&](const HttpHead&, std::string_view chunk) {
    response.body.append(chunk);
    return true;
  });
  response.head = std::move(outcome.head);
  response.failure = std::move(outcome.failure);
  return response;
}

std::string decoding_error_text(std::string_view detail) {
  return "error decoding response body: " + std::string(detail);
}

std::optional<std::string> canonical_origin(const std::string& url) {
  if (!curl_library()) return std::nullopt;
  Url parsed;
  if (parsed.set(url) != CURLUE_OK) return std::nullopt;
  const std::string scheme = lowercase(parsed.part(CURLUPART_SCHEME).value_or(""));
  std::string origin = scheme + "://" + lowercase(parsed.part(CURLUPART_HOST).value_or(""));
  const auto port = parsed.part(CURLUPART_PORT);
  const bool default_port = (scheme == "https" && port == "443") || (scheme == "http" && port == "80");
  if (port && !default_port) origin += ":" + *port;
  return origin;
}

std::string_view reason_phrase(long status) {
  static constexpr std::pair<long, std::string_view> phrases[] = {
      {100, "Continue"},
      {101, "Switching Protocols"},
      {102, "Processing"},
      {200, "OK"},
      {201, "Created"},
      {202, "Accepted"},
      {203, "Non Authoritative Information"},
      {204, "No Content"},
      {205, "Reset Content"},
      {206, "Partial Content"},
      {207, "Multi-Status"},
      {208, "Already Reported"},
      {226, "IM Used"},
      {300, "Multiple Choices"},
      {301, "Moved Permanently"},
      {302, "Found"},
      {303, "See Other"},
      {304, "Not Modified"},
      {305, "Use Proxy"},
      {307, "Temporary Redirect"},
      {308, "Permanent Redirect"},
      {400, "Bad Request"},
      {401, "Unauthorized"},
      {402, "Payment Required"},
      {403, "Forbidden"},
      {404, "Not Found"},
      {405, "Method Not Allowed"},
      {406, "Not Acceptable"},
      {407, "Proxy Authentication Required"},
      {408, "Request Timeout"},
      {409, "Conflict"},
      {410, "Gone"},
      {411, "Length Required"},
      {412, "Precondition Failed"},
      {413, "Payload Too Large"},
      {414, "URI Too Long"},
      {415, "Unsupported Media Type"},
      {416, "Range Not Satisfiable"},
      {417, "Expectation Failed"},
      {418, "I'm a teapot"},
      {421, "Misdirected Request"},
      {422, "Unprocessable Entity"},
      {423, "Locked"},
      {424, "Failed Dependency"},
      {426, "Upgrade Required"},
      {428, "Precondition Required"},
      {429, "Too Many Requests"},
      {431, "Request Header Fields Too Large"},
      {451, "Unavailable For Legal Reasons"},
      {500, "Internal Server Error"},
      {501, "Not Implemented"},
      {502, "Bad Gateway"},
      {503, "Service Unavailable"},
      {504, "Gateway Timeout"},
      {505, "HTTP Version Not Supported"},
      {506, "Variant Also Negotiates"},
      {507, "Insufficient Storage"},
      {508, "Loop Detected"},
      {510, "Not Extended"},
      {511, "Network Authentication Required"},
  };
  for (const auto& [code, phrase] : phrases) {
    if (code == status) return phrase;
  }
  return "<unknown status code>";
}

// Schemes other than "https" use the HTTP_PROXY pair. With HTTPS_PROXY empty and https_proxy set,
// the lower-case value wins; ALL_PROXY is looked at only when both are unset or empty.
ProxySettings proxy_settings(std::string_view scheme, const EnvLookup& env) {
  const auto first = [&](std::initializer_list<const char*> names) -> std::string {
    for (const char* name : names) {
      const char* value = env(name);
      if (value && *value) return value;
    }
    return {};
  };
  ProxySettings settings;
  settings.proxy = scheme == "https" ? first({"HTTPS_PROXY", "https_proxy"}) : first({"HTTP_PROXY", "http_proxy"});
  if (settings.proxy.empty()) settings.proxy = first({"ALL_PROXY", "all_proxy"});
  settings.no_proxy = first({"NO_PROXY", "no_proxy"});
  return settings;
}

}  // namespace korvenast
