/*
 * Keeps one process-wide copy of the arguments in a function-local static, which set_launch_args
 * replaces whole.
 */
#include "lib/launch_args.hpp"

namespace korvenast {
namespace {
std::vector<std::string>& stored() {
  static std::vector<std::string> args;
  return args;
}
}  // namespace

void set_launch_args(int argc, char** argv) { stored().assign(argv, argv + argc); }

const std::vector<std::string>& launch_args() { return stored(); }

}  // namespace korvenast
