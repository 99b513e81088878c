#pragma once
#include <memory>

#include "platform/plugin.hpp"

namespace korvenast::platform {
// Opens addresses with the system's handler and reveals files in the file manager.
std::unique_ptr<Plugin> make_opener_plugin();
}  // namespace korvenast::platform
