/*
 * Makes the program known to the desktop by writing a desktop entry under the user's data home,
 * unless an entry of that file name exists there or in a system data folder. The command collects
 * the data home, the system folders and the program's path, and register_desktop_entry then
 * searches, writes and refreshes the MIME cache, in that order.
 */
#include "commands/desktop_entry.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

#include "commands/file_manager_menu.hpp"
#include "lib/atomic_file.hpp"
#include "lib/folders.hpp"
#include "lib/paths.hpp"
#include "lib/text.hpp"

namespace korvenast {
namespace {

namespace fs = std::filesystem;

constexpr const char* kEntryName = "com.korvenast.desktop.desktop";

// stat follows symbolic links, so a link to a regular file counts and a dangling link doesn't. The
// entry's content is not compared, so an entry that starts another copy of the program counts too.
bool has_entry(const fs::path& data_dir) {
  struct stat info {};
  return ::stat((data_dir / "applications" / kEntryName).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// $XDG_DATA_DIRS, or its default, as the desktop reads it.
std::vector<fs::path> system_data_dirs() {
  const char* value = std::getenv("XDG_DATA_DIRS");
  const std::string list = value && *value ? value : "/usr/local/share:/usr/share";
  std::vector<fs::path> dirs;
  std::size_t start = 0;
  // "/a::b:/c" gives "/a" and "/c": the empty piece and the relative "b" are skipped. After the
  // last piece, start is one past the list's size, which ends the loop.
  while (start <= list.size()) {
    std::size_t end = list.find(':', start);
    if (end == std::string::npos) end = list.size();
    if (end > start && list[start] == '/') dirs.emplace_back(list.substr(start, end - start));
    start = end + 1;
  }
  return dirs;
}

}  // namespace

std::string program_desktop_entry(const std::string& program) {
  return "[Desktop Entry]\nType=Application\nName=Korvenast\nGenericName=PDF Editor\n"
         "Comment=Open, mark up, fill, sign and assemble PDF documents\nExec=" +
         desktop_exec_argument(program) +
         " %F\nIcon=com.korvenast.desktop\nTerminal=false\nCategories=Office;Viewer;Graphics;\n"
         "MimeType=application/pdf;\nStartupWMClass=korvenast\n";
}

Result<bool> register_desktop_entry(const fs::path& data_home, const std::vector<fs::path>& data_dirs,
                                    const std::string& program) {
  // The search ends before anything is created, so a false answer means that the disk is
  // unchanged.
  if (has_entry(data_home)) return false;
  for (const fs::path& dir : data_dirs) {
    if (has_entry(dir)) return false;
  }
  const fs::path folder = data_home / "applications";
  if (auto made = create_folders(folder); !made) return std::move(made).take_error();
  if (auto written = write_file_atomically(folder / kEntryName, program_desktop_entry(program)); !written) {
    return std::move(written).take_error();
  }
  // The refresh has to follow the write, or the cache would be built without the new entry. It
  // returns nothing, so its failure doesn't change the answer.
  refresh_mime_cache(data_home);
  return true;
}

Result<bool> register_running_program() {
  const auto home = user_data_home();
  if (!home) return fail(system_error_text(ENOENT));
  auto program = executable_path();
  if (!program) return std::move(program).take_error();
  return register_desktop_entry(*home, system_data_dirs(), *program);
}

void register_desktop_entry_commands(CommandTable& table) {
  table.plain("register_desktop_entry", [](const CommandCall&) { return to_reply(register_running_program()); });
}

}  // namespace korvenast
