/*
 * Turns the named values of a command's request into typed C++ values, or into the exact refusal
 * text the page sees. The arg specializations fetch a value through find or require, check its
 * JSON type and range, and end in reject, which throws ArgumentError, when it does not fit. Path
 * arguments build on the text decoding and add their own checks. Bodies sent in pieces take a
 * separate way that reads headers and returns a Result instead of throwing.
 */
#include "lib/arguments.hpp"

#include <sys/stat.h>

#include <charconv>
#include <limits>

#include "lib/text.hpp"
#include "lib/whole_file.hpp"

namespace korvenast {
namespace {

// Floats print in plain decimal and always show a decimal point ("1000.0").
std::string float_text(double value) {
  // Room for any double in fixed form: the largest has 309 digits before the point.
  char buf[512];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  std::string text = ec == std::errc() ? std::string(buf, end) : std::to_string(value);
  // to_chars gives the shortest text, so 1000.0 arrives as "1000" and gains ".0"; infinities and
  // NaN stay as they are.
  if (text.find('.') == std::string::npos && text.find("inf") == std::string::npos &&
      text.find("nan") == std::string::npos) {
    text += ".0";
  }
  return text;
}

std::string invalid_type(const Json& found, std::string_view expected) {
  return "invalid type: " + describe_json(found) + ", expected " + std::string(expected);
}

// Returns the number when it fits Int, else sets reason and returns none. For u8, 255 passes and
// 300 gives "invalid value: integer `300`, expected u8"; 5.0 is a type mismatch, not a rounded
// number.
template <class Int>
std::optional<Int> as_unsigned(const Json& value, std::string_view expected, std::string& reason) {
  if (value.is_number_unsigned()) {
    const auto n = value.get<std::uint64_t>();
    if (n <= std::numeric_limits<Int>::max()) return static_cast<Int>(n);
    reason = "invalid value: " + describe_json(value) + ", expected " + std::string(expected);
  } else if (value.is_number_integer()) {
    reason = "invalid value: " + describe_json(value) + ", expected " + std::string(expected);
  } else {
    reason = invalid_type(value, expected);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> argument_with_nul(const Json& args) {
  if (!args.is_object()) return std::nullopt;
  for (const auto& [key, value] : args.items()) {
    // Looks at the top level only: a NUL in a text inside a nested array or object is not found.
    if (value.is_string() && value.get_ref<const std::string&>().find('\0') != std::string::npos) return key;
  }
  return std::nullopt;
}

Result<BodyChunk> decode_body_chunk(const HeaderMap& headers, const RequestBody& body, std::string_view id_header) {
  const auto id = headers.get(id_header);
  if (!id) return fail("missing " + std::string(id_header) + " header");
  const auto value = headers.get("x-offset");
  if (!value) return fail("missing x-offset header");
  std::uint64_t offset = 0;
  const auto [end, error] = std::from_chars(value->data(), value->data() + value->size(), offset);
  // The whole header must be one decimal number: "12x" stops early and is refused, as are an empty
  // text, a sign and a value beyond 64 bits.
  if (error != std::errc() || end != value->data() + value->size()) return fail("invalid x-offset header");
  const Bytes* bytes = std::get_if<Bytes>(&body);
  if (!bytes) return fail("expected raw body");
  // The id is copied but data points into body, which must outlive the chunk.
  return BodyChunk{std::string(*id), offset,
                   std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size())};
}

std::optional<std::string> page_path_refusal(std::string_view path) {
  if (path.find('\0') != std::string_view::npos) return std::string(kNulRefusal);
  // Refuses the empty text as well.
  if (!path.starts_with('/')) return "the path is not absolute";
  return std::nullopt;
}

std::string describe_json(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    // Unsigned and signed numbers are read by their own types, so values above the signed 64-bit
    // range print correctly.
    case Json::value_t::number_unsigned:
      return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    case Json::value_t::number_integer:
      return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
    case Json::value_t::number_float:
      return "floating point `" + float_text(value.get<double>()) + "`";
    case Json::value_t::string:
      return "string " + debug_quote(value.get_ref<const std::string&>());
    case Json::value_t::array:
      return "sequence";
    case Json::value_t::object:
      return "map";
    default:
      return "unknown";
  }
}

// A JSON body that is not an object holds no arguments: required ones are then reported missing
// and optional ones read as none. The pointer leads into the request's body and is good only while
// that stays unchanged.
const Json* CommandCall::find(std::string_view key) const {
  if (std::holds_alternative<Bytes>(request_.body)) {
    reject(key, "command " + request_.name + " expected a value for key " + std::string(key) +
                    " but the IPC call used a bytes payload");
  }
  const Json& body = std::get<Json>(request_.body);
  if (!body.is_object()) return nullptr;
  const auto it = body.find(key);
  return it == body.end() ? nullptr : &*it;
}

// A null value counts as present, so it gets past here and is left to the caller's type check.
const Json& CommandCall::require(std::string_view key) const {
  const Json* value = find(key);
  if (!value) reject(key, "command " + request_.name + " missing required key " + std::string(key));
  return *value;
}

void CommandCall::reject(std::string_view key, const std::string& reason) const {
  // Without its "file" argument, delete_user_template gives "invalid args `file` for command
  // `delete_user_template`: command delete_user_template missing required key file".
  throw ArgumentError("invalid args `" + std::string(key) + "` for command `" + request_.name + "`: " + reason);
}

template <>
std::string CommandCall::arg<std::string>(std::string_view key) const {
  const Json& value = require(key);
  // Has to precede get_ref, which throws the JSON library's own exception on another type.
  if (!value.is_string()) reject(key, invalid_type(value, "a string"));
  const auto& text = value.get_ref<const std::string&>();
  if (text.find('\0') != std::string::npos) reject(key, std::string(kNulRefusal));
  return text;
}

std::string CommandCall::path(std::string_view key) const {
  std::string text = arg<std::string>(key);
  if (auto refusal = page_path_refusal(text)) reject(key, *refusal);
  return text;
}

std::string CommandCall::input_path(std::string_view key) const {
  std::string text = path(key);
  struct stat info {};
  // stat follows links, so a link to a pipe is refused like the pipe. Folders pass, and so does
  // any path stat fails on.
  if (::stat(text.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) {
    reject(key, std::string(kNotRegularFileText));
  }
  return text;
}

template <>
bool CommandCall::arg<bool>(std::string_view key) const {
  const Json& value = require(key);
  if (!value.is_boolean()) reject(key, invalid_type(value, "a boolean"));
  return value.get<bool>();
}

template <>
std::uint32_t CommandCall::arg<std::uint32_t>(std::string_view key) const {
  std::string reason;
  if (auto n = as_unsigned<std::uint32_t>(require(key), "u32", reason)) return *n;
  // No return is needed after this: reject always throws.
  reject(key, reason);
}

template <>
Json CommandCall::arg<Json>(std::string_view key) const {
  // Hands out a copy, null included; only an absent key is refused.
  return require(key);
}

template <>
std::optional<std::string> CommandCall::arg<std::optional<std::string>>(std::string_view key) const {
  const Json* value = find(key);
  // Absent and null both mean none, while a value of the wrong type is still refused rather than
  // ignored.
  if (!value || value->is_null()) return std::nullopt;
  if (!value->is_string()) reject(key, invalid_type(*value, "a string"));
  const auto& text = value->get_ref<const std::string&>();
  if (text.find('\0') != std::string::npos) reject(key, std::string(kNulRefusal));
  return text;
}

template <>
std::optional<std::uint32_t> CommandCall::arg<std::optional<std::uint32_t>>(std::string_view key) const {
  const Json* value = find(key);
  if (!value || value->is_null()) return std::nullopt;
  std::string reason;
  if (auto n = as_unsigned<std::uint32_t>(*value, "u32", reason)) return n;
  reject(key, reason);
}

template <>
std::optional<std::uint8_t> CommandCall::arg<std::optional<std::uint8_t>>(std::string_view key) const {
  const Json* value = find(key);
  if (!value || value->is_null()) return std::nullopt;
  std::string reason;
  // The limit comes from the template type: 256 is refused here, though the 32-bit form takes it.
  if (auto n = as_unsigned<std::uint8_t>(*value, "u8", reason)) return n;
  reject(key, reason);
}

}  // namespace korvenast
