#pragma once
// Pieces of JSON text for replies that fix their key order or number form.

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

}  // namespace korvenast
