#pragma once
// The HTTP client of the AI and gateway commands: a new connection per request, "accept: */*" and no user agent,
// up to 10 redirects, proxies from the environment in either letter case, the system's certificate store, and
// a cancel that ends even a stalled transfer at once. Error texts are one line and never hold a secret.

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvenast {

struct HttpHeader {
  std::string name;
  std::string value;
};

struct HttpRequest {
  std::string method = "POST";  // "POST" or "GET"
  std::string url;
  std::vector<HttpHeader> headers;
  // Dropped for good once a redirect leads to another scheme, host or port.
  std::optional<HttpHeader> credential;
  std::string body;
};

// The final response's status line, once its headers have arrived.
struct HttpHead {
  long status = 0;
  std::string url;  // the address after any redirects
};

// Lets another thread stop a transfer: `cancel` wakes it, and nothing guarded by `unless_cancelled` runs afterwards.
class CancelSignal {
 public:
  void cancel();
  bool cancelled() const;
  // Runs `action` unless cancelled; `cancel` waits for a running action, so none starts after it returns.
  bool unless_cancelled(const std::function<void()>& action);

  // Used by the transfer: how to wake it while it waits for the network.
  void set_waker(std::function<void()> waker);

 private:
  mutable std::mutex mutex_;
  bool cancelled_ = false;
  std::function<void()> waker_;
};

// Receives the final response's body in chunks as they arrive; returning false stops reading without an error.
using BodySink = std::function<bool(const HttpHead& head, std::string_view chunk)>;

struct HttpOutcome {
  std::optional<HttpHead> head;        // none when no final response arrived
  std::optional<std::string> failure;  // the client's error text when the exchange broke
  bool cancelled = false;
};

HttpOutcome http_send(const HttpRequest& request, const BodySink& sink, CancelSignal* cancel = nullptr);

// The whole exchange with the body collected; `failure` set when sending or reading failed.
struct HttpResponse {
  std::optional<HttpHead> head;
  std::string body;
  std::optional<std::string> failure;
};
HttpResponse http_fetch(const HttpRequest& request);

// The client's text for a body that is not the JSON expected.
std::string decoding_error_text(std::string_view detail);

// "scheme://host" with ":port" only when it is not the scheme's default; none for an address that cannot be read.
std::optional<std::string> canonical_origin(const std::string& url);

// The standard reason phrase of a status, or "<unknown status code>".
std::string_view reason_phrase(long status);

// The proxy for a scheme, from HTTPS_PROXY/https_proxy or HTTP_PROXY/http_proxy, then ALL_PROXY/all_proxy
// (upper case first; an empty value counts as unset); and the hosts that bypass it, from NO_PROXY/no_proxy.
struct ProxySettings {
  std::string proxy;  // empty: connect directly
  std::string no_proxy;
};
using EnvLookup = std::function<const char*(const char*)>;
ProxySettings proxy_settings(std::string_view scheme, const EnvLookup& env);

}  // namespace korvenast
