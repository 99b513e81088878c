#pragma once
#include <memory>

#include "platform/plugin.hpp"

namespace korvenast::platform {
// Restarts the program; exiting is not offered to pages.
std::unique_ptr<Plugin> make_process_plugin();
}  // namespace korvenast::platform
