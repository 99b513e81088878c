#pragma once
#include "lib/router.hpp"

namespace korvenast {
// The AI assistant's commands: credentials, the streamed relay and its cancel, key check, gateway sign-in.
void register_ai_commands(CommandTable& table);
}  // namespace korvenast
