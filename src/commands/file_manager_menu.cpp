/*
 * Adds and removes the program's entries for PDF files in several file managers. One table of rows
 * drives both directions: writing expands a row into four files, and removing builds the same four
 * paths with the same helpers and unlinks them. Both clear entries with retired names first and
 * refresh the MIME cache once the rows are done. No state is kept in memory: whether the menu is
 * on is read from the disk. Desktop files and shell scripts quote the program's path by different
 * rules, hence the two quoting functions.
 */
#include "commands/file_manager_menu.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "lib/atomic_file.hpp"
#include "lib/folders.hpp"
#include "lib/paths.hpp"
#include "lib/text.hpp"
#include "lib/update/installer.hpp"

extern char** environ;

namespace korvenast {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPrefix = "com.korvenast.desktop.";
constexpr std::string_view kIcon = "com.korvenast.desktop";

// One menu entry in all four places. The verb is part of file names, so after a change the files
// under the old verb are found again just if that verb is added to kRetiredVerbs.
struct MenuRow {
  std::string_view verb;    // file names
  std::string_view action;  // Dolphin's action name
  std::string_view label;
  std::string_view flag;  // empty for Open
};

// Open has to stay first: context_menu_enabled() looks for the file of row 0.
constexpr MenuRow kRows[] = {
    {"open", "Open", "Open with Korvenast", ""},
    {"merge", "Merge", "Merge with Korvenast", "--korvenast-merge"},
    {"print", "Print", "Print with Korvenast", "--korvenast-print"},
};

// Earlier entries of ours that no longer exist; removed on every call.
constexpr std::string_view kRetiredVerbs[] = {"edit", "korvenast"};

// A file still to be written. The mode is set for files that must be executable; nullopt leaves
// the choice to write_file_atomically.
struct EntryFile {
  fs::path path;
  std::string content;
  std::optional<mode_t> mode;
};

// For "/opt/my apps/k" and the merge row this gives "/opt/my apps/k" in double quotes, then
// --korvenast-merge %F. The %F is added after the escaping, which would otherwise double its
// percent sign and stop it from standing for the chosen files.
std::string exec_line(const std::string& exe, const MenuRow& row) {
  std::string line = desktop_exec_argument(exe);
  if (!row.flag.empty()) line += " " + std::string(row.flag);
  return line + " %F";
}

fs::path open_with_entry(const fs::path& data_home, std::string_view verb) {
  return data_home / "applications" / (std::string(kPrefix) + std::string(verb) + ".desktop");
}
fs::path dolphin_entry(const fs::path& data_home, std::string_view verb) {
  return data_home / "kio" / "servicemenus" / (std::string(kPrefix) + std::string(verb) + ".desktop");
}
fs::path nemo_entry(const fs::path& data_home, std::string_view verb) {
  return data_home / "nemo" / "actions" / (std::string(kPrefix) + std::string(verb) + ".nemo_action");
}
// Nautilus shows a script under its file name, so the label itself is the name here, without
// prefix or extension.
fs::path nautilus_script(const fs::path& data_home, const MenuRow& row) {
  return data_home / "nautilus" / "scripts" / std::string(row.label);
}

// The files of one row, in the order they are written.
std::vector<EntryFile> row_files(const fs::path& data_home, const std::string& exe, const MenuRow& row) {
  const std::string exec = exec_line(exe, row);
  const std::string label(row.label), action(row.action);
  std::vector<EntryFile> files;
  files.push_back({open_with_entry(data_home, row.verb),
                   "[Desktop Entry]\nType=Application\nName=" + label + "\nIcon=" + std::string(kIcon) +
                       "\nExec=" + exec + "\nMimeType=application/pdf;\nNoDisplay=true\nTerminal=false\n",
                   std::nullopt});
  // Recent Dolphin versions ignore service menus that are not executable.
  files.push_back({dolphin_entry(data_home, row.verb),
                   "[Desktop Entry]\nType=Service\nX-KDE-ServiceTypes=KonqPopupMenu/Plugin\n"
                   "MimeType=application/pdf;\nActions=" +
                       action + ";\n\n[Desktop Action " + action + "]\nName=" + label + "\nIcon=" + std::string(kIcon) +
                       "\nExec=" + exec + "\n",
                   0755});
  files.push_back({nemo_entry(data_home, row.verb),
                   "[Nemo Action]\nName=" + label + "\nExec=" + exec + "\nExtensions=pdf;\nSelection=notnone\n",
                   std::nullopt});
  // This is a shell script, so the path takes shell quoting and not the Exec form. "$@" passes
  // each selected file as one argument even when its name holds spaces, and exec replaces the
  // shell with the program.
  std::string script = "#!/bin/sh\nexec " + shell_quote(exe);
  if (!row.flag.empty()) script += " " + std::string(row.flag);
  files.push_back({nautilus_script(data_home, row), script + " \"$@\"\n", 0755});
  return files;
}

// A file that is already missing counts as removed, so turning the menu off twice, or without ever
// having turned it on, succeeds.
Result<void> remove_file(const fs::path& path) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return fail(system_error_text(errno));
  return {};
}

// Failures are ignored here: a leftover that can't be removed must not keep the current entries
// from being written or removed.
void remove_retired_entries(const fs::path& data_home) {
  for (const std::string_view verb : kRetiredVerbs) {
    for (const fs::path& path :
         {open_with_entry(data_home, verb), dolphin_entry(data_home, verb), nemo_entry(data_home, verb)}) {
      (void)remove_file(path);
    }
  }
}

}  // namespace

// Blocks until the tool has ended. Failures go to stderr alone, so callers can't tell them from
// success.
void refresh_mime_cache(const fs::path& data_home) {
  const std::string folder = (data_home / "applications").string();
  const char* argv[] = {"update-desktop-database", "-q", folder.c_str(), nullptr};
  pid_t pid = 0;
  int status = 0;
  // posix_spawnp searches PATH and returns the error number instead of setting errno. The argument
  // list points into `folder`, which must live until the call returns.
  const int error = ::posix_spawnp(&pid, argv[0], nullptr, nullptr, const_cast<char* const*>(argv), environ);
  if (error != 0) {
    std::fprintf(stderr, "update-desktop-database could not be started: %s\n", system_error_text(error).c_str());
    return;
  }
  // A signal can interrupt the wait, so it is repeated. Without a completed wait the status would
  // be meaningless and the ended child would stay as a zombie.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "update-desktop-database failed for %s\n", folder.c_str());
  }
}

// /proc/self/exe links to the running binary, so the result depends neither on argv[0] nor on the
// current folder.
Result<std::string> executable_path() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return fail(system_error_text(ec.value()));
  return utf8_lossy(stable_launcher_path(exe).string());
}

namespace {

Result<fs::path> data_home() {
  auto home = user_data_home();
  if (!home) return fail(system_error_text(ENOENT));
  return *home;
}

// The program's path is resolved before the disk is touched. A later failure returns at once and
// leaves the files written so far; calling again writes them anew.
Result<void> write_entries(const fs::path& home) {
  auto exe = executable_path();
  if (!exe) return std::move(exe).take_error();
  remove_retired_entries(home);
  for (const MenuRow& row : kRows) {
    for (const EntryFile& file : row_files(home, *exe, row)) {
      if (auto made = create_folders(file.path.parent_path()); !made) return made;
      if (auto written = write_file_atomically(file.path, file.content, file.mode); !written) return written;
    }
  }
  refresh_mime_cache(home);
  return {};
}

// Stops at the first file that can't be removed. A repeated call gets past those already gone,
// since a missing file is no error.
Result<void> remove_entries(const fs::path& home) {
  remove_retired_entries(home);
  for (const MenuRow& row : kRows) {
    for (const fs::path& path : {open_with_entry(home, row.verb), dolphin_entry(home, row.verb),
                                 nemo_entry(home, row.verb), nautilus_script(home, row)}) {
      if (auto removed = remove_file(path); !removed) return removed;
    }
  }
  refresh_mime_cache(home);
  return {};
}

}  // namespace

// Works in two passes because a reader undoes two levels: first the key-file string, then the Exec
// quoting. The path /opt/a$b% becomes "/opt/a\$b%" after the first pass and "/opt/a\\$b%%" after
// the second, the double quotes being part of the result. Swapping the passes would leave the
// backslashes of the quoting undoubled.
std::string desktop_exec_argument(std::string_view argument) {
  constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
  std::string quoted;
  if (argument.find_first_of(kReserved) == std::string_view::npos) {
    quoted = argument;
  } else {
    quoted = "\"";
    for (const char c : argument) {
      if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
      quoted += c;
    }
    quoted += '"';
  }
  // The key-file string level: backslashes doubled, line breaks escaped; then field codes.
  std::string line;
  for (const char c : quoted) {
    switch (c) {
      case '\\':
        line += "\\\\";
        break;
      case '\n':
        line += "\\n";
        break;
      case '\t':
        line += "\\t";
        break;
      case '\r':
        line += "\\r";
        break;
      case '%':
        line += "%%";
        break;
      default:
        line += c;
    }
  }
  return line;
}

// Inside single quotes a shell treats nothing but the closing quote as special. A quote in the
// argument therefore closes the string, adds an escaped quote and opens a new string: it's becomes
// 'it'\''s'.
std::string shell_quote(std::string_view argument) {
  std::string quoted = "'";
  for (const char c : argument) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

Result<void> set_context_menu(bool enable) {
  auto home = data_home();
  if (!home) return std::move(home).take_error();
  return enable ? write_entries(*home) : remove_entries(*home);
}

// The Open entry stands for the whole menu, so a partly written or partly removed set is judged by
// that file alone. O_NONBLOCK keeps the open from hanging should the path be a FIFO.
bool context_menu_enabled() {
  const auto home = user_data_home();
  if (!home) return false;
  const int fd = ::open(open_with_entry(*home, kRows[0].verb).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

void register_file_manager_menu_commands(CommandTable& table) {
  table.plain("set_context_menu",
              [](const CommandCall& call) { return to_reply(set_context_menu(call.arg<bool>("enable"))); });
  table.plain("context_menu_enabled", [](const CommandCall&) { return reply_value(context_menu_enabled()); });
}

}  // namespace korvenast
