#pragma once
#include <memory>

#include "platform/plugin.hpp"

namespace korvenast::platform {
// Checks the update feed, downloads the offered package, checks its signature and installs it.
std::unique_ptr<Plugin> make_updater_plugin();
}  // namespace korvenast::platform
