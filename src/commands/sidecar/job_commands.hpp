#pragma once
#include "lib/router.hpp"

namespace korvenast {
// job_temp_dir, job_cleanup and the other outside-tool job commands.
void register_job_commands(CommandTable& table);
}  // namespace korvenast
