#pragma once
// A loopback stand-in of the AI provider's Messages API and of the AI gateway, for tests. Without a script a path
// answers as the real service does; a script makes it stream given chunks (split anywhere, cut off or stalled),
// answer a status, or redirect. Every request it receives is recorded.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <variant>
#include <vector>

namespace httplib {
class Server;
}

namespace korvenast::testing {

struct RecordedRequest {
  std::string method;
  std::string target;  // as the request line has it: absolute when it came to the stand-in as a proxy
  std::string path;
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;

  std::string header(const std::string& name) const;
  bool has_header(const std::string& name) const { return headers.count(name) != 0; }
};

// A streamed 200 answer: each chunk is one write, with a pause between so that they arrive apart.
struct StreamAnswer {
  enum class End { complete, cut, stall };
  StreamAnswer(std::vector<std::string> chunks, End end = End::complete) : chunks(std::move(chunks)), end(end) {}
  std::vector<std::string> chunks;
  End end;
};

// Any other answer: a status with a body and headers (a redirect names its target in "Location").
struct StatusAnswer {
  StatusAnswer(int status, std::string body, std::map<std::string, std::string> headers = {},
               std::string content_type = "application/json")
      : status(status), body(std::move(body)), headers(std::move(headers)), content_type(std::move(content_type)) {}
  int status;
  std::string body;
  std::map<std::string, std::string> headers;
  std::string content_type;
};

using ScriptedAnswer = std::variant<StreamAnswer, StatusAnswer>;

// The data of the events of one streamed answer with this text, exactly as the service sends them.
std::vector<std::string> answer_events(const std::string& text);
// The events as the service frames them: "event: <type>", "data: <json>", blank line, each ended by LF.
std::string sse_text(const std::vector<std::string>& events);
// The error body of the service for a status (401, 429, 500, 529...).
std::string error_body(int status);

class MessagesApiStandIn {
 public:
  MessagesApiStandIn();
  ~MessagesApiStandIn();
  MessagesApiStandIn(const MessagesApiStandIn&) = delete;
  MessagesApiStandIn& operator=(const MessagesApiStandIn&) = delete;

  // "http://127.0.0.1:<port>", or with another loopback name for the host.
  std::string base_url(const std::string& host = "127.0.0.1") const;

  // The next request to this path gets this answer (scripts of a path are used in order).
  void script(const std::string& path, ScriptedAnswer answer);

  std::vector<RecordedRequest> requests() const;
  // Waits until at least n requests were received; false when none came within the time.
  bool wait_for_requests(std::size_t n, std::chrono::milliseconds limit = std::chrono::seconds(5)) const;
  // Ends every stalled answer (by closing its connection).
  void release_stalls();

  // What the unscripted answers accept and hand out.
  std::string api_key = "sk-standin-key";
  std::string gateway_token = "gw-standin-token";
  std::string username = "dana";
  std::string password = "p\u00e4ss word";
  std::string answer_text = "Hello, w\u00f6rld \u2014 \U0001F44B";

 private:
  struct Exchange;
  void answer(const RecordedRequest& request, Exchange& reply);

  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<RecordedRequest> requests_;
  std::map<std::string, std::deque<ScriptedAnswer>> scripts_;
  bool released_ = false;
};

// An https server on loopback whose certificate no authority signed: a client that checks certificates refuses it.
class UntrustedTlsServer {
 public:
  UntrustedTlsServer();
  ~UntrustedTlsServer();
  UntrustedTlsServer(const UntrustedTlsServer&) = delete;
  UntrustedTlsServer& operator=(const UntrustedTlsServer&) = delete;

  std::string base_url() const;  // "https://localhost:<port>"
  std::size_t requests() const;  // requests that got past the handshake

 private:
  std::string folder_;
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
  std::atomic<std::size_t> requests_{0};
};

}  // namespace korvenast::testing
