#include "lib/json_text.hpp"

#include <charconv>

namespace korvenast {

std::string json_string_text(std::string_view text) { return json_value_text(Json(std::string(text))); }

std::string json_number_text(double value) {
  char buf[32];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  return ec == std::errc() ? std::string(buf, end) : "null";
}

std::string json_value_text(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace korvenast
