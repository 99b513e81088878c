/*
 * Writes JSON text through the library's dump or to_chars, and measures bracket nesting in one
 * pass without parsing.
 */
#include "lib/json_text.hpp"

#include <charconv>

namespace korvenast {

std::string json_string_text(std::string_view text) { return json_value_text(Json(std::string(text))); }

std::string json_number_text(double value) {
  char buf[32];
  // Without a precision argument to_chars picks the shortest round-trip form, which fits in 32
  // bytes for every double.
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  return ec == std::errc() ? std::string(buf, end) : "null";
}

std::string json_value_text(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

// The character after a backslash is skipped, so \" does not end a string. With max_depth 1,
// "[[1]]" fails at the second bracket. Malformed text can pass.
bool json_depth_within(std::string_view text, std::size_t max_depth) {
  std::size_t depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (const char c : text) {
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > max_depth) return false;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return true;
}

}  // namespace korvenast
