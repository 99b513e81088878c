#pragma once
// One JSON document per key in the application's data folder; the text is stored as given, never parsed.

#include <filesystem>
#include <optional>
#include <string>

#include "lib/paths.hpp"
#include "lib/result.hpp"
#include "lib/router.hpp"

namespace korvenast {

// 1 to 64 ASCII letters, digits, "-" or "_": a key never names a file outside the folder.
bool is_valid_app_data_key(std::string_view key);

// Checks the key, creates the folder with its parents and gives "<folder>/<key>.json".
Result<std::filesystem::path> app_data_file_path(const AppPaths& paths, const std::string& key);

// The stored text, or "null" when the key has no document.
Result<std::string> load_app_data(const AppPaths& paths, const std::string& key);
// Replaces the key's document atomically; writes of one key land in the order they are made.
Result<void> save_app_data(const AppPaths& paths, const std::string& key, const std::string& json);

void register_app_data_commands(CommandTable& table);

}  // namespace korvenast
