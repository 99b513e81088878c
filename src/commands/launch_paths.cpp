/*
 * Filters the launch arguments into the list the page asks for, keeping their order. Flags pass
 * through as text, while a file name must exist and is then made absolute and tidied by text
 * alone.
 */
#include "commands/launch_paths.hpp"

#include <sys/stat.h>

#include <filesystem>

#include "lib/launch_args.hpp"
#include "lib/text.hpp"

namespace korvenast {
namespace {

constexpr std::string_view kFlagPrefix = "--korvenast-";

// A NUL is refused first because stat reads only up to it and would test a shorter name.
bool is_existing_file(const std::string& path) {
  struct stat info {};
  return path.find('\0') == std::string::npos && ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

// A relative name is made whole against the folder the program was started in: the tab, the recent list and
// later saves must still find the file once the program runs from elsewhere.
std::string whole_path(const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::current_path(error);
  return error ? path : folder.string() + "/" + path;
}

}  // namespace

// For example, "./a//b/./c" becomes "./a/b/c" and "/x/./y/" becomes "/x/y". A ".." is kept:
// removing it together with the name before it could lead to another file when that name is a
// link.
std::string rebuild_path_lexically(const std::string& path) {
  const bool absolute = !path.empty() && path[0] == '/';
  std::string rebuilt = absolute ? "/" : "";
  bool first = true;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string_view name(path.data() + start, end - start);
    const bool keep = !name.empty() && (name != "." || (first && !absolute && start == 0));
    if (keep) {
      if (!first) rebuilt += '/';
      rebuilt += name;
      first = false;
    }
    start = end + 1;
  }
  return rebuilt;
}

std::vector<std::string> cli_open_paths(const std::vector<std::string>& args) {
  std::vector<std::string> result;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // The prefix is tested before the disk, so an argument that starts with it counts as a flag
    // even if a file has that name. Flags are made valid UTF-8, while a file name that is not is
    // dropped, since a repaired name would no longer match the file.
    if (arg.compare(0, kFlagPrefix.size(), kFlagPrefix) == 0) {
      result.push_back(utf8_lossy(arg));
    } else if (is_valid_utf8(arg) && is_existing_file(arg)) {
      result.push_back(rebuild_path_lexically(whole_path(arg)));
    }
  }
  return result;
}

std::vector<std::string> get_cli_open_paths() { return cli_open_paths(launch_args()); }

void register_launch_path_commands(CommandTable& table) {
  table.plain("get_cli_open_paths", [](const CommandCall&) { return reply_value(Json(get_cli_open_paths())); });
}

}  // namespace korvenast
