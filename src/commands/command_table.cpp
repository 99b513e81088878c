#include "commands/command_table.hpp"

#include "commands/sidecar/job_commands.hpp"

namespace korvenast {

const CommandTable& program_commands() {
  static const CommandTable table = [] {
    CommandTable t;
    register_job_commands(t);
    return t;
  }();
  return table;
}

}  // namespace korvenast
