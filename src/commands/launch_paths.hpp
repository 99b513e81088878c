#pragma once
// Which of the launch arguments the page should act on: the program's own flags and existing files.

#include <string>
#include <vector>

#include "lib/router.hpp"

namespace korvenast {

// Drops empty and "." names (but a leading "." of a relative path) and repeated separators; looks at nothing.
std::string rebuild_path_lexically(const std::string& path);

// The arguments after the program's path: "--korvenast-" flags as given, paths of existing non-folders rebuilt.
std::vector<std::string> cli_open_paths(const std::vector<std::string>& args);

std::vector<std::string> get_cli_open_paths();

void register_launch_path_commands(CommandTable& table);

}  // namespace korvenast
