#pragma once
// The program's own desktop entry (com.korvenast.desktop.desktop), which the desktop needs before it can make the
// program the default PDF application. An installed copy brings it; a copy built and never installed registers
// itself for the user.

#include <filesystem>
#include <string>
#include <vector>

#include "lib/result.hpp"
#include "lib/router.hpp"

namespace korvenast {

// The entry that starts `program` with the files given.
std::string program_desktop_entry(const std::string& program);

// Writes the entry into the data home's applications folder unless one of the data folders (the data home first,
// then `data_dirs`) has it already. True when it wrote one.
Result<bool> register_desktop_entry(const std::filesystem::path& data_home,
                                    const std::vector<std::filesystem::path>& data_dirs, const std::string& program);

// The same for the running program, from the user's data home and $XDG_DATA_DIRS.
Result<bool> register_running_program();

void register_desktop_entry_commands(CommandTable& table);

}  // namespace korvenast
