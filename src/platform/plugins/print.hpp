#pragma once
#include <memory>

#include "platform/plugin.hpp"

namespace korvenast::platform {
// Prints a PDF file through the system print dialog, each sheet in its page's own orientation.
std::unique_ptr<Plugin> make_print_plugin();
}  // namespace korvenast::platform
