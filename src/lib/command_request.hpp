#pragma once
// One call of a named command, as the channel hands it to the router, and its reply.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "lib/result.hpp"

namespace korvenast {

using Json = nlohmann::json;
using Bytes = std::vector<std::uint8_t>;

class App;

// Request headers; names compare without regard to letter case.
class HeaderMap {
 public:
  void add(std::string name, std::string value) { entries_.emplace_back(std::move(name), std::move(value)); }
  std::optional<std::string_view> get(std::string_view name) const;
  const std::vector<std::pair<std::string, std::string>>& entries() const { return entries_; }

 private:
  std::vector<std::pair<std::string, std::string>> entries_;
};

// The request body: the JSON argument object, or raw bytes.
using RequestBody = std::variant<Json, Bytes>;

struct ReplyValue {
  Json value;
};
struct ReplyBytes {
  Bytes bytes;
};
// JSON text serialised by the body itself, for replies whose key order or number text is fixed.
struct ReplyJsonText {
  std::string text;
};
using CommandReply = std::variant<ReplyValue, ReplyBytes, ReplyJsonText, Error>;

inline CommandReply reply_value(Json value) { return ReplyValue{std::move(value)}; }
inline CommandReply reply_json_text(std::string text) { return ReplyJsonText{std::move(text)}; }
inline CommandReply reply_error(std::string text) { return Error{std::move(text)}; }

// Where a reply goes: the channel implements it for the web view; tests capture it.
class ReplySink {
 public:
  virtual ~ReplySink() = default;
  virtual void deliver(CommandReply reply) = 0;
};

// Takes exactly one reply, from any thread. Dropped unused, it replies an error so no promise hangs.
class ReplyHandle {
 public:
  explicit ReplyHandle(std::unique_ptr<ReplySink> sink) : sink_(std::move(sink)) {}
  ReplyHandle(const ReplyHandle&) = delete;
  ReplyHandle& operator=(const ReplyHandle&) = delete;
  ~ReplyHandle();

  void send(CommandReply reply);
  bool used() const;

 private:
  mutable std::mutex mutex_;
  std::unique_ptr<ReplySink> sink_;
};

struct CommandRequest {
  std::string name;
  RequestBody body = Json::object();
  HeaderMap headers;
  std::string window;  // the label of the window whose page sent it
  App* app = nullptr;
  std::shared_ptr<ReplyHandle> reply;
};

// How deep a request's JSON may nest: far beyond any real argument, far short of exhausting a stack.
inline constexpr std::size_t kMaxRequestNesting = 256;

// A request's body as the channel received it: raw bytes stay bytes; else its JSON ({} for an empty body).
// Fails with the text the page sees when the JSON is malformed or nests deeper than kMaxRequestNesting.
Result<RequestBody> decode_request_body(Bytes body, bool raw_bytes);

// Turns a body's outcome into the reply the page receives.
template <class T>
CommandReply to_reply(Result<T> result) {
  if (!result.ok()) return std::move(result).take_error();
  if constexpr (std::is_same_v<T, Bytes>) {
    return ReplyBytes{std::move(result).value()};
  } else {
    return ReplyValue{Json(std::move(result).value())};
  }
}

inline CommandReply to_reply(Result<void> result) {
  if (!result.ok()) return std::move(result).take_error();
  return ReplyValue{nullptr};
}

}  // namespace korvenast
