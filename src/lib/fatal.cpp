/*
 * Prints a last message, flushes it and ends the process without exit handlers or destructors.
 */
#include "lib/fatal.hpp"

#include <cstdio>
#include <cstdlib>

namespace korvenast {
void fatal_error(std::string_view message) {
  std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
  std::fflush(stderr);
  std::_Exit(101);
}
}  // namespace korvenast
