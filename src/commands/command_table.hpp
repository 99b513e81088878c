#pragma once
#include "lib/router.hpp"

namespace korvenast {
// Every command of the program, registered group by group.
const CommandTable& program_commands();
}  // namespace korvenast
