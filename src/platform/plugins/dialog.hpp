#pragma once
#include <memory>

#include "platform/plugin.hpp"

namespace korvenast::platform {
// Native open, save and message dialogs; each replies when the user closes it.
std::unique_ptr<Plugin> make_dialog_plugin();
}  // namespace korvenast::platform
