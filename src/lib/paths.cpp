/*
 * Finds the program's own path, its resources and the user's data folder from /proc, the
 * environment and the password database; it creates no folder.
 */
#include "lib/paths.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

namespace korvenast {

std::optional<std::filesystem::path> user_data_home() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') return std::filesystem::path(xdg);
  const char* home = std::getenv("HOME");
  // A relative HOME counts as missing. The password entry's folder then has to pass the same
  // absolute-path test below.
  if (!home || home[0] != '/') {
    const passwd* entry = getpwuid(getuid());
    home = entry ? entry->pw_dir : nullptr;
  }
  if (!home || home[0] != '/') return std::nullopt;
  return std::filesystem::path(home) / ".local" / "share";
}

Result<std::filesystem::path> AppPaths::locate_app_data_dir() const {
  if (!app_data_dir) return fail("no home folder (HOME is not set and the user has no password entry)");
  return *app_data_dir;
}

AppPaths AppPaths::resolve(std::string_view identifier) {
  AppPaths paths;
  std::error_code ec;
  // Passing `ec` makes a failed read return an empty path instead of throwing.
  paths.executable = std::filesystem::read_symlink("/proc/self/exe", ec);
  paths.resource_dir = paths.executable.parent_path() / "resources";
  // Without a home folder app_data_dir stays empty, and the error appears only when
  // locate_app_data_dir is called.
  if (auto home = user_data_home()) paths.app_data_dir = *home / identifier;
  return paths;
}

}  // namespace korvenast
