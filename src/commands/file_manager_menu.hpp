#pragma once
// "Open / Merge / Print with Korvenast" on PDF files in the user's file managers: per-user entry files under the
// data home ($XDG_DATA_HOME, default ~/.local/share) that the XDG "Open With" list, Dolphin, Nemo and GNOME Files
// read.

#include <filesystem>
#include <string>

#include "lib/result.hpp"
#include "lib/router.hpp"

namespace korvenast {

// The argument as a Desktop Entry `Exec` key writes it: double-quoted when it holds a reserved character, then
// escaped for the key-file string, with "%" doubled.
std::string desktop_exec_argument(std::string_view argument);
// The argument in single quotes for a POSIX shell.
std::string shell_quote(std::string_view argument);

// The path entries start the program with: the stable launcher of an installed copy, else the executable.
Result<std::string> executable_path();
// Rebuilds the MIME cache of the data home's applications folder, which the "Open With" lists read; a missing tool
// only delays them.
void refresh_mime_cache(const std::filesystem::path& data_home);

// Writes (true) or removes (false) every entry; errors are the system error text of the failing step.
Result<void> set_context_menu(bool enable);
// True when the Open entry exists.
bool context_menu_enabled();

void register_file_manager_menu_commands(CommandTable& table);

}  // namespace korvenast
