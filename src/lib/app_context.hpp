#pragma once
// The compiled-in configuration: identity, the main window, the page's policy and files, the capability.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace korvenast {

struct WindowConfig {
  std::string label;
  std::string page;
  std::string title;
  int width = 0;
  int height = 0;
  int min_width = 0;
  int min_height = 0;
};

// One page file, stored Brotli-compressed in the executable.
struct EmbeddedFile {
  std::string_view key;  // "/index.html", "/assets/..."
  const std::uint8_t* data;
  std::size_t size;
  std::size_t raw_size;
};

// The update feed and the key every downloaded package's signature must verify against.
struct UpdaterSettings {
  std::string endpoint;
  std::string public_key;  // base64 of a minisign public-key file
};

struct AppContext {
  std::string identifier;
  std::string product_name;
  std::string version;
  std::string description;
  WindowConfig main_window;
  std::string content_security_policy;
  UpdaterSettings updater;
  std::span<const EmbeddedFile> page_files;
  // "'sha256-<base64>'" of every script file, computed when the page was built.
  std::span<const std::string_view> script_digests;
  // 32 x 32 pixels, RGBA.
  std::span<const std::uint8_t> icon_rgba;
  static constexpr int icon_size = 32;
};

AppContext build_app_context();

}  // namespace korvenast
