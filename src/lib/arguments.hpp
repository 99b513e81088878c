#pragma once
// Decoding of a command's named arguments, with the exact texts the page sees on a mismatch.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "lib/command_request.hpp"

namespace korvenast {

// Thrown by `CommandCall::arg`; the router turns it into the error reply. Never leaves the router.
class ArgumentError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Why a text argument is refused: the system calls would read it only up to the NUL.
inline constexpr std::string_view kNulRefusal = "the text holds a NUL character";

// How a JSON value is named in a type mismatch: "integer `5`", "string \"x\"", "map"...
std::string describe_json(const Json& value);

// The first argument of an object that is a text holding a NUL character, for callers that read their arguments
// themselves (the plug-ins); none when there is no such argument.
std::optional<std::string> argument_with_nul(const Json& args);

// Why a path from the page is refused (a NUL inside, or not absolute); none when it may be used.
std::optional<std::string> page_path_refusal(std::string_view path);

// One piece of a body the page sends in pieces: the id its `id_header` names, the byte offset its "x-offset" header
// gives, and its raw bytes (a view into `body`).
struct BodyChunk {
  std::string id;
  std::uint64_t offset = 0;
  std::string_view data;
};
Result<BodyChunk> decode_body_chunk(const HeaderMap& headers, const RequestBody& body, std::string_view id_header);

class CommandCall {
 public:
  explicit CommandCall(CommandRequest& request) : request_(request) {}

  // Decodes the argument `key` as T: std::string, bool, std::uint32_t, Json, or std::optional of
  // std::string, std::uint32_t or std::uint8_t.
  // Texts holding a NUL character are refused: the system calls would read them only up to it.
  template <class T>
  T arg(std::string_view key) const;

  // The argument `key` as a path: a text without NUL, and absolute, so that it never depends on the host's
  // working folder.
  std::string path(std::string_view key) const;
  // A path the command reads: also refused when it names something that is not a regular file (a device or a
  // pipe could keep the reader waiting forever). A missing file is left to the command to report.
  std::string input_path(std::string_view key) const;

  App& app() const { return *request_.app; }
  CommandRequest& request() const { return request_; }

 private:
  // The value under `key`, or nullptr when absent; fails for a raw-bytes body.
  const Json* find(std::string_view key) const;
  [[noreturn]] void reject(std::string_view key, const std::string& reason) const;
  const Json& require(std::string_view key) const;

  CommandRequest& request_;
};

}  // namespace korvenast
