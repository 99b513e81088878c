#include "messages_api_standin.hpp"

#include <httplib.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>

namespace korvenast::testing {
namespace {

using Ordered = nlohmann::ordered_json;

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// Splits a text in two at a character boundary near its middle.
std::pair<std::string, std::string> halves(const std::string& text) {
  std::size_t middle = text.size() / 2;
  while (middle > 0 && (static_cast<unsigned char>(text[middle]) & 0xC0) == 0x80) --middle;
  return {text.substr(0, middle), text.substr(middle)};
}

// The path of an origin-form or absolute-form request target.
std::string path_of(const std::string& target) {
  if (target.rfind("http://", 0) != 0) return target;
  const auto slash = target.find('/', 7);
  return slash == std::string::npos ? "/" : target.substr(slash);
}

StatusAnswer json_answer(int status, const nlohmann::json& body) { return StatusAnswer{status, body.dump(), {}}; }

// stop() does nothing until the server is listening, so a stand-in destroyed
// at once would wait on accept for ever: return only once it listens.
std::thread listen_on_bound_port(httplib::Server& server) {
  std::thread thread([&server] { server.listen_after_bind(); });
  while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return thread;
}

}  // namespace

struct MessagesApiStandIn::Exchange {
  httplib::Response& response;
};

std::string RecordedRequest::header(const std::string& name) const {
  const auto it = headers.find(name);
  return it == headers.end() ? std::string() : it->second;
}

std::vector<std::string> answer_events(const std::string& text) {
  const auto [first, second] = halves(text);
  std::vector<Ordered> events = {
      {{"type", "message_start"},
       {"message",
        {{"id", "msg_01StandIn"},
         {"type", "message"},
         {"role", "assistant"},
         {"model", "claude-standin"},
         {"content", Ordered::array()},
         {"stop_reason", nullptr},
         {"stop_sequence", nullptr},
         {"usage",
          {{"input_tokens", 25},
           {"cache_creation_input_tokens", 0},
           {"cache_read_input_tokens", 0},
           {"output_tokens", 1}}}}}},
      {{"type", "content_block_start"}, {"index", 0}, {"content_block", {{"type", "text"}, {"text", ""}}}},
      {{"type", "ping"}},
      {{"type", "content_block_delta"}, {"index", 0}, {"delta", {{"type", "text_delta"}, {"text", first}}}},
      {{"type", "content_block_delta"}, {"index", 0}, {"delta", {{"type", "text_delta"}, {"text", second}}}},
      {{"type", "content_block_stop"}, {"index", 0}},
      {{"type", "message_delta"},
       {"delta", {{"stop_reason", "end_turn"}, {"stop_sequence", nullptr}}},
       {"usage", {{"output_tokens", 9}}}},
      {{"type", "message_stop"}},
  };
  std::vector<std::string> data;
  for (const auto& e : events) data.push_back(e.dump());
  return data;
}

std::string sse_text(const std::vector<std::string>& events) {
  std::string text;
  for (const auto& data : events) {
    text += "event: " + nlohmann::json::parse(data)["type"].get<std::string>() + "\n";
    text += "data: " + data + "\n\n";
  }
  return text;
}

std::string error_body(int status) {
  const auto [type, message] = [&]() -> std::pair<const char*, const char*> {
    switch (status) {
      case 400:
        return {"invalid_request_error", "model: String should have at least 1 character"};
      case 401:
        return {"authentication_error", "invalid x-api-key"};
      case 429:
        return {"rate_limit_error", "Number of request tokens has exceeded your per-minute rate limit"};
      case 529:
        return {"overloaded_error", "Overloaded"};
      default:
        return {"api_error", "Internal server error"};
    }
  }();
  return Ordered{{"type", "error"}, {"error", {{"type", type}, {"message", message}}}}.dump();
}

MessagesApiStandIn::MessagesApiStandIn() : server_(std::make_unique<httplib::Server>()) {
  const auto handle = [this](const httplib::Request& req, httplib::Response& res) {
    RecordedRequest recorded{req.method, req.target, path_of(req.path), {}, req.body};
    for (const auto& [name, value] : req.headers) recorded.headers.emplace(lower(name), value);
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(recorded);
    }
    changed_.notify_all();
    Exchange exchange{res};
    answer(recorded, exchange);
  };
  server_->Get(".*", handle);
  server_->Post(".*", handle);
  port_ = server_->bind_to_any_port("127.0.0.1");
  thread_ = listen_on_bound_port(*server_);
}

MessagesApiStandIn::~MessagesApiStandIn() {
  release_stalls();
  server_->stop();
  thread_.join();
}

std::string MessagesApiStandIn::base_url(const std::string& host) const {
  return "http://" + host + ":" + std::to_string(port_);
}

void MessagesApiStandIn::script(const std::string& path, ScriptedAnswer answer) {
  std::lock_guard lock(mutex_);
  scripts_[path].push_back(std::move(answer));
}

std::vector<RecordedRequest> MessagesApiStandIn::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

bool MessagesApiStandIn::wait_for_requests(std::size_t n, std::chrono::milliseconds limit) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, limit, [&] { return requests_.size() >= n; });
}

void MessagesApiStandIn::release_stalls() {
  {
    std::lock_guard lock(mutex_);
    released_ = true;
  }
  changed_.notify_all();
}

void MessagesApiStandIn::answer(const RecordedRequest& request, Exchange& reply) {
  std::optional<ScriptedAnswer> scripted;
  {
    std::lock_guard lock(mutex_);
    auto& queue = scripts_[request.path];
    if (!queue.empty()) {
      scripted = std::move(queue.front());
      queue.pop_front();
    }
  }

  if (!scripted) {
    const auto body = nlohmann::json::parse(request.body, nullptr, false);
    const std::string bearer = "Bearer " + gateway_token;
    if (request.path == "/v1/messages" && request.method == "POST") {
      if (request.header("x-api-key") != api_key) {
        scripted = StatusAnswer{401, error_body(401), {}};
      } else if (request.header("anthropic-version") != "2023-06-01" || !body.is_object() ||
                 body.value("model", "").empty()) {
        scripted = StatusAnswer{400, error_body(400), {}};
      } else if (body.value("stream", false)) {
        scripted = StreamAnswer{{sse_text(answer_events(answer_text))}};
      } else {
        scripted = json_answer(200, {{"type", "message"},
                                     {"role", "assistant"},
                                     {"content", {{{"type", "text"}, {"text", "Pong"}}}},
                                     {"stop_reason", "max_tokens"}});
      }
    } else if (request.path == "/api/vexlit/ai/messages" && request.method == "POST") {
      scripted = request.header("authorization") == bearer
                     ? ScriptedAnswer(StreamAnswer{{sse_text(answer_events(answer_text))}})
                     : ScriptedAnswer(StatusAnswer{401, error_body(401), {}});
    } else if (request.path == "/api/vexlit/auth/device-token" && request.method == "POST") {
      const bool known =
          body.is_object() && body.value("username", "") == username && body.value("password", "") == password;
      scripted = known ? json_answer(200, {{"success", true}, {"token", gateway_token}, {"user", {{"name", "Dana"}}}})
                       : json_answer(401, {{"success", false}, {"error", "Invalid username or password"}});
    } else if (request.path == "/api/vexlit/auth/me" && request.method == "GET") {
      scripted = request.header("authorization") == bearer ? json_answer(200, {{"user", {{"name", "Dana"}}}})
                                                           : json_answer(401, {{"error", "unauthorized"}});
    } else {
      scripted = StatusAnswer{404, "not found", {}, "text/plain"};
    }
  }

  httplib::Response& res = reply.response;
  if (auto* status = std::get_if<StatusAnswer>(&*scripted)) {
    res.status = status->status;
    for (const auto& [name, value] : status->headers) res.set_header(name, value);
    res.set_content(status->body, status->content_type);
    return;
  }
  auto stream = std::get<StreamAnswer>(*scripted);
  res.status = 200;
  res.set_header("cache-control", "no-cache");
  res.set_chunked_content_provider("text/event-stream", [this, stream](std::size_t, httplib::DataSink& sink) {
    for (std::size_t i = 0; i < stream.chunks.size(); ++i) {
      if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(15));
      if (!sink.write(stream.chunks[i].data(), stream.chunks[i].size())) return false;
    }
    if (stream.end == StreamAnswer::End::complete) {
      sink.done();
      return true;
    }
    if (stream.end == StreamAnswer::End::stall) {
      std::unique_lock lock(mutex_);
      while (!released_ && sink.is_writable()) changed_.wait_for(lock, std::chrono::milliseconds(20));
    }
    return false;  // closes the connection without the last chunk
  });
}

UntrustedTlsServer::UntrustedTlsServer() {
  char folder[] = "/tmp/korvenast-tls-XXXXXX";
  if (!::mkdtemp(folder)) throw std::runtime_error("mkdtemp failed");
  folder_ = folder;
  const std::string command = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=localhost -keyout '" +
                              folder_ + "/key.pem' -out '" + folder_ + "/cert.pem' 2>/dev/null";
  if (std::system(command.c_str()) != 0) throw std::runtime_error("openssl could not make a certificate");
  server_ = std::make_unique<httplib::SSLServer>((folder_ + "/cert.pem").c_str(), (folder_ + "/key.pem").c_str());
  server_->Post(".*", [this](const httplib::Request&, httplib::Response& res) {
    ++requests_;
    res.set_content("{}", "application/json");
  });
  port_ = server_->bind_to_any_port("127.0.0.1");
  thread_ = listen_on_bound_port(*server_);
}

UntrustedTlsServer::~UntrustedTlsServer() {
  server_->stop();
  thread_.join();
  std::filesystem::remove_all(folder_);
}

std::string UntrustedTlsServer::base_url() const { return "https://localhost:" + std::to_string(port_); }

std::size_t UntrustedTlsServer::requests() const { return requests_; }

}  // namespace korvenast::testing
