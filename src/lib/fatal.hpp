#pragma once
#include <string_view>

namespace korvenast {
// Writes the message to standard error and ends the process with exit code 101.
[[noreturn]] void fatal_error(std::string_view message);
}  // namespace korvenast
