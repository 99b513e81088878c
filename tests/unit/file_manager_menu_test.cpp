/*
 * Checks the context menu entries for several file managers: the quoting of the program path, the
 * files written and removed, and the behaviour when a step fails. The MenuEntries fixture points
 * XDG_DATA_HOME at a temporary folder, so set_context_menu and context_menu_enabled work there and
 * not on the user's own menus. Its tests switch the menu on and off and compare the resulting tree
 * and texts. The variable belongs to the whole process and is removed after each test.
 */
#include "commands/file_manager_menu.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "temp_folder.hpp"

namespace korvenast {
namespace {

using testing::read_text;
using testing::TempFolder;
using testing::write_text;
namespace fs = std::filesystem;

TEST(FileManagerMenu, QuotesExecArguments) {
  // Two layers of escaping add up: a quote becomes \" and then \\", and one backslash becomes
  // four. A space or an apostrophe calls for surrounding quotes. A % is doubled, since a single
  // one starts a field code, but needs no quotes by itself.
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"/usr/bin/korvenast", "/usr/bin/korvenast"},
      {"/opt/My Apps/korvenast", "\"/opt/My Apps/korvenast\""},
      {"/opt/o'k/korvenast", "\"/opt/o'k/korvenast\""},
      {"/a b/\"x\"$y`z`\\w", "\"/a b/\\\\\"x\\\\\"\\\\$y\\\\`z\\\\`\\\\\\\\w\""},
      {"/opt/100%/korvenast", "/opt/100%%/korvenast"},
      {"/opt/100% off/k", "\"/opt/100%% off/k\""},
  };
  for (const auto& c : cases) EXPECT_EQ(desktop_exec_argument(c.in), c.out) << c.in;
  // A single-quoted shell word can't hold an apostrophe, so the word is closed, an escaped
  // apostrophe added and the word opened again.
  EXPECT_EQ(shell_quote("/opt/it's here/korvenast"), "'/opt/it'\\''s here/korvenast'");
  EXPECT_EQ(shell_quote("/usr/bin/korvenast"), "'/usr/bin/korvenast'");
}

class MenuEntries : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("XDG_DATA_HOME", dir.path().c_str(), 1);
    // The entries must start the running program, which here is the test binary itself.
    exe = fs::read_symlink("/proc/self/exe").string();
  }
  void TearDown() override { ::unsetenv("XDG_DATA_HOME"); }

  // Every file under the data home, relative, with its mode.
  std::vector<std::string> listing() const {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
      // The cache appears just where the desktop database tool is installed, so listing it would
      // tie the result to the machine.
      if (!entry.is_regular_file() || entry.path().filename() == "mimeinfo.cache") continue;
      struct stat info {};
      ::stat(entry.path().c_str(), &info);
      // Any execute bit counts as x.
      files.push_back(fs::relative(entry.path(), dir.path()).string() + " " + ((info.st_mode & 0111) ? "x" : "-"));
    }
    // The iterator promises no order, and the expected list is sorted.
    std::sort(files.begin(), files.end());
    return files;
  }

  TempFolder dir;
  std::string exe;
};

TEST_F(MenuEntries, EnableWritesEveryEntryAndDisableRemovesThem) {
  // Two entries under names that aren't in the expected list. Enabling must clear them away, and
  // until then they don't make the menu count as enabled.
  fs::create_directories(dir / "applications");
  fs::create_directories(dir / "nemo" / "actions");
  write_text(dir / "applications" / "com.korvenast.desktop.edit.desktop", "old");
  write_text(dir / "nemo" / "actions" / "com.korvenast.desktop.korvenast.nemo_action", "old");
  EXPECT_FALSE(context_menu_enabled());

  ASSERT_TRUE(set_context_menu(true).ok());
  ASSERT_TRUE(set_context_menu(true).ok());  // again: rewritten, nothing added
  // Three actions in four places give twelve files. The service menus and the Nautilus scripts
  // must be executable; the other entries must not be.
  const std::vector<std::string> expected = {
      "applications/com.korvenast.desktop.merge.desktop -",
      "applications/com.korvenast.desktop.open.desktop -",
      "applications/com.korvenast.desktop.print.desktop -",
      "kio/servicemenus/com.korvenast.desktop.merge.desktop x",
      "kio/servicemenus/com.korvenast.desktop.open.desktop x",
      "kio/servicemenus/com.korvenast.desktop.print.desktop x",
      "nautilus/scripts/Merge with Korvenast x",
      "nautilus/scripts/Open with Korvenast x",
      "nautilus/scripts/Print with Korvenast x",
      "nemo/actions/com.korvenast.desktop.merge.nemo_action -",
      "nemo/actions/com.korvenast.desktop.open.nemo_action -",
      "nemo/actions/com.korvenast.desktop.print.nemo_action -",
  };
  EXPECT_EQ(listing(), expected);
  EXPECT_TRUE(context_menu_enabled());

  const std::string exec = desktop_exec_argument(exe);
  EXPECT_EQ(read_text(dir / "applications" / "com.korvenast.desktop.merge.desktop"),
            "[Desktop Entry]\nType=Application\nName=Merge with Korvenast\nIcon=com.korvenast.desktop\nExec=" + exec +
                " --korvenast-merge %F\nMimeType=application/pdf;\nNoDisplay=true\nTerminal=false\n");
  EXPECT_EQ(read_text(dir / "kio" / "servicemenus" / "com.korvenast.desktop.print.desktop"),
            "[Desktop Entry]\nType=Service\nX-KDE-ServiceTypes=KonqPopupMenu/Plugin\nMimeType=application/pdf;\n"
            "Actions=Print;\n\n[Desktop Action Print]\nName=Print with Korvenast\nIcon=com.korvenast.desktop\nExec=" +
                exec + " --korvenast-print %F\n");
  // Opening is the action without an option, so the files follow the program directly.
  EXPECT_EQ(read_text(dir / "nemo" / "actions" / "com.korvenast.desktop.open.nemo_action"),
            "[Nemo Action]\nName=Open with Korvenast\nExec=" + exec + " %F\nExtensions=pdf;\nSelection=notnone\n");
  // This one is a shell script, so the path takes shell quoting instead of the Exec rules, and
  // "$@" keeps file names with spaces whole.
  EXPECT_EQ(read_text(dir / "nautilus" / "scripts" / "Merge with Korvenast"),
            "#!/bin/sh\nexec " + shell_quote(exe) + " --korvenast-merge \"$@\"\n");
  if (fs::exists("/usr/bin/update-desktop-database")) {
    EXPECT_NE(read_text(dir / "applications" / "mimeinfo.cache").find("com.korvenast.desktop.open.desktop"),
              std::string::npos);
  }

  ASSERT_TRUE(set_context_menu(false).ok());
  // Counts files; emptied folders may stay behind.
  EXPECT_TRUE(listing().empty());
  EXPECT_FALSE(context_menu_enabled());
  EXPECT_TRUE(set_context_menu(false).ok());  // nothing left to remove is no error
}

TEST_F(MenuEntries, StopsAtTheFirstFailure) {
  // A plain file where the folder belongs makes the enabling fail with error 17.
  write_text(dir / "applications", "a file where the folder belongs");
  EXPECT_EQ(set_context_menu(true).error(), "File exists (os error 17)");
  fs::remove(dir / "applications");

  ASSERT_TRUE(set_context_menu(true).ok());
  const fs::path merge = dir / "applications" / "com.korvenast.desktop.merge.desktop";
  fs::remove(merge);
  // A folder, and not an empty one, now has the entry's name, so removing it as a file fails with
  // error 21.
  fs::create_directories(merge / "inside");
  EXPECT_EQ(set_context_menu(false).error(), "Is a directory (os error 21)");
  // Removal goes action by action: open is already gone from all its places when merge fails, and
  // print isn't reached.
  EXPECT_FALSE(fs::exists(dir / "nautilus" / "scripts" / "Open with Korvenast"));  // the row before is gone
  EXPECT_TRUE(fs::exists(dir / "nemo" / "actions" / "com.korvenast.desktop.print.nemo_action"));  // later stay
}

}  // namespace
}  // namespace korvenast
