#pragma once
// Lenient reads of a plug-in call's arguments, which the plug-ins decode themselves: a missing or mistyped key
// reads as absent.

#include <optional>
#include <string>

#include "lib/command_request.hpp"

namespace korvenast::platform {

inline std::optional<std::string> optional_string_arg(const Json& args, const char* key) {
  const auto it = args.find(key);
  if (it == args.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// Empty when absent.
inline std::string string_arg(const Json& args, const char* key) { return optional_string_arg(args, key).value_or(""); }

inline bool bool_arg(const Json& args, const char* key) {
  const auto it = args.find(key);
  return it != args.end() && it->is_boolean() && it->get<bool>();
}

inline int int_arg(const Json& args, const char* key, int fallback) {
  const auto it = args.find(key);
  return it != args.end() && it->is_number() ? static_cast<int>(it->get<double>()) : fallback;
}

}  // namespace korvenast::platform
