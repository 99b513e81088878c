#include "commands/command_table.hpp"

namespace korvenast {

const CommandTable& program_commands() {
  static const CommandTable table = [] {
    CommandTable t;
    return t;
  }();
  return table;
}

}  // namespace korvenast
