/*
 * Binds three command names to the job folder and cancel functions; each handler does its work
 * directly and turns the result into a reply.
 */
#include "commands/sidecar/job_commands.hpp"

#include "commands/sidecar/job_dirs.hpp"
#include "commands/sidecar/jobs.hpp"

namespace korvenast {

void register_job_commands(CommandTable& table) {
  table.plain("job_temp_dir",
              [](const CommandCall& call) { return to_reply(job_temp_dir(call.arg<std::string>("jobId"))); });
  table.plain("job_cleanup",
              [](const CommandCall& call) { return to_reply(job_cleanup(call.arg<std::string>("jobId"))); });
  // Needs the app, whose state holds the cancel flags; the folder commands work from the
  // environment.
  table.plain("sidecar_cancel", [](const CommandCall& call) {
    return to_reply(sidecar_cancel(call.app(), call.arg<std::string>("jobId")));
  });
}

}  // namespace korvenast
