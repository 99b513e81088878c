/*
 * Loads and saves small documents by key, each in a file of its own, and registers both operations
 * as commands. Both go through app_data_file_path, which refuses a bad key before it is joined to
 * a path, so that check must stay ahead of file access.
 */
#include "commands/app_data.hpp"

#include <cerrno>

#include "lib/app.hpp"
#include "lib/atomic_file.hpp"
#include "lib/folders.hpp"
#include "lib/text.hpp"
#include "lib/whole_file.hpp"

namespace korvenast {

bool is_valid_app_data_key(std::string_view key) { return is_short_file_token(key); }

Result<std::filesystem::path> app_data_file_path(const AppPaths& paths, const std::string& key) {
  if (!is_valid_app_data_key(key)) return fail("Invalid app data key: " + debug_quote(key));
  if (!paths.app_data_dir) return fail("No app data dir: unknown path");
  // This runs for loads too, so reading a key that was never saved still creates the folder.
  if (auto made = create_folders(*paths.app_data_dir); !made) {
    return fail("Failed to create app data dir: " + made.error());
  }
  return *paths.app_data_dir / (key + ".json");
}

Result<std::string> load_app_data(const AppPaths& paths, const std::string& key) {
  auto file = app_data_file_path(paths, key);
  if (!file) return std::move(file).take_error();
  WholeFileRead content = read_whole_file_or_errno(*file);
  // A missing file is the normal first state and reads as JSON null; other read errors are
  // reported.
  if (content.error == ENOENT) return std::string("null");
  if (content.error) return fail("Failed to read " + file->string() + ": " + system_error_text(content.error));
  // The text must be valid UTF-8 but need not be valid JSON, so callers have to expect parse
  // errors.
  if (!is_valid_utf8(content.bytes)) {
    return fail("Failed to read " + file->string() + ": stream did not contain valid UTF-8");
  }
  return std::move(content.bytes);
}

Result<void> save_app_data(const AppPaths& paths, const std::string& key, const std::string& json) {
  auto file = app_data_file_path(paths, key);
  if (!file) return std::move(file).take_error();
  if (auto written = write_file_atomically(*file, json); !written) {
    return fail("Failed to write " + file->string() + ": " + written.error());
  }
  return {};
}

void register_app_data_commands(CommandTable& table) {
  table.plain("load_app_data", [](const CommandCall& call) {
    return to_reply(load_app_data(call.app().paths(), call.arg<std::string>("key")));
  });
  table.plain("save_app_data", [](const CommandCall& call) {
    const auto key = call.arg<std::string>("key");
    const auto json = call.arg<std::string>("json");
    return to_reply(save_app_data(call.app().paths(), key, json));
  });
}

}  // namespace korvenast
