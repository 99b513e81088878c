#pragma once
// The folders the host works in, resolved once at start-up.

#include <filesystem>
#include <optional>
#include <string_view>

#include "lib/result.hpp"

namespace korvenast {

struct AppPaths {
  std::filesystem::path executable;
  // "$XDG_DATA_HOME/<identifier>" (default ~/.local/share); none when no home can be found.
  std::optional<std::filesystem::path> app_data_dir;
  // "resources" beside the executable: the outside tools and the built-in templates.
  std::filesystem::path resource_dir;

  static AppPaths resolve(std::string_view identifier);

  // The application-data folder, or the reason it cannot be located.
  Result<std::filesystem::path> locate_app_data_dir() const;
};

// The per-user data home ($XDG_DATA_HOME when absolute, else ~/.local/share), or none.
std::optional<std::filesystem::path> user_data_home();

}  // namespace korvenast
