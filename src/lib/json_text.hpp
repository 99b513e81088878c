#pragma once
// Pieces of JSON text for replies that fix their key order or number form, and a nesting check for JSON read in.

#include <string>
#include <string_view>

#include "lib/command_request.hpp"

namespace korvenast {

// A JSON string; ill-formed UTF-8 becomes U+FFFD.
std::string json_string_text(std::string_view text);

// The shortest decimal form that reads back to the same double (finite values only).
std::string json_number_text(double value);

// Compact JSON of a value; ill-formed UTF-8 inside becomes U+FFFD.
std::string json_value_text(const Json& value);

// Whether brackets nest no deeper than `max_depth` (strings skipped): a cheap check before parsing, since a parsed
// value is copied and destroyed by recursion.
bool json_depth_within(std::string_view text, std::size_t max_depth);

}  // namespace korvenast
