#pragma once
// Generated at build time from the page's build output (see tools/embed_page_files.cpp).

#include <span>
#include <string_view>

#include "lib/app_context.hpp"

namespace korvenast {
std::span<const EmbeddedFile> embedded_page_files();
std::span<const std::string_view> embedded_script_digests();
std::span<const std::uint8_t> embedded_window_icon();
}  // namespace korvenast
