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

// How a JSON value is named in a type mismatch: "integer `5`", "string \"x\"", "map"...
std::string describe_json(const Json& value);

class CommandCall {
 public:
  explicit CommandCall(CommandRequest& request) : request_(request) {}

  // Decodes the argument `key` as T: std::string, bool, std::uint32_t, Json, or std::optional of
  // std::string, std::uint32_t or std::uint8_t.
  template <class T>
  T arg(std::string_view key) const;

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
