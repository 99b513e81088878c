#pragma once
// The process's command-line arguments as given, kept by main() for the commands that read them.

#include <string>
#include <vector>

namespace korvenast {

void set_launch_args(int argc, char** argv);
// argv as raw bytes, the program's path first; empty until main() has set them.
const std::vector<std::string>& launch_args();

}  // namespace korvenast
