/*
 * Checks that register_desktop_entry writes a launcher for the running program into the user's
 * data folder just when no entry exists, neither in the system folders nor there. The result tells
 * whether an entry was written, so finding one is a success with the value false. The home and
 * system folders are arguments, which lets temporary folders stand for both.
 */
#include "commands/desktop_entry.hpp"

#include <gtest/gtest.h>

#include "temp_folder.hpp"

namespace korvenast {
namespace {

using testing::read_text;
using testing::TempFolder;
using testing::write_text;
namespace fs = std::filesystem;

TEST(DesktopEntry, RegistersTheRunningProgramOnlyWhereNoEntryIsInstalled) {
  TempFolder dir;
  const fs::path home = dir / "home";
  const fs::path system = dir / "system";
  const fs::path entry = home / "applications" / "com.korvenast.desktop.desktop";
  const std::string program = "/src/Korvenast clone/build/src/korvenast";

  fs::create_directories(system / "applications");
  write_text(system / "applications" / "com.korvenast.desktop.desktop", "[Desktop Entry]\n");
  // The missing first folder is passed over, and the entry in the second one is enough to stop the
  // registration.
  auto installed = register_desktop_entry(home, {dir / "missing", system}, program);
  ASSERT_TRUE(installed.ok()) << installed.error();
  EXPECT_FALSE(installed.value());
  EXPECT_FALSE(fs::exists(entry));

  // No applications folder exists under home yet; the call has to create it.
  auto registered = register_desktop_entry(home, {dir / "missing"}, program);
  ASSERT_TRUE(registered.ok()) << registered.error();
  EXPECT_TRUE(registered.value());
  const std::string text = read_text(entry);
  // The program path holds a space, so it must be quoted, with %F outside the quotes.
  EXPECT_NE(text.find("\nExec=\"/src/Korvenast clone/build/src/korvenast\" %F\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nMimeType=application/pdf;\n"), std::string::npos) << text;

  // Once written, it is the user's own entry: a second call leaves it alone.
  write_text(entry, "[Desktop Entry]\nExec=/elsewhere %F\n");
  auto again = register_desktop_entry(home, {}, program);
  ASSERT_TRUE(again.ok()) << again.error();
  EXPECT_FALSE(again.value());
  EXPECT_EQ(read_text(entry), "[Desktop Entry]\nExec=/elsewhere %F\n");
}

TEST(DesktopEntry, ReportsAnUnwritableDataHome) {
  TempFolder dir;
  write_text(dir / "home", "a file where the folder should be");
  // The data home is a plain file, so no applications folder can be made in it, and the system's
  // reason must reach the caller.
  auto result = register_desktop_entry(dir / "home", {}, "/usr/bin/korvenast");
  ASSERT_FALSE(result.ok());
  EXPECT_NE(result.error().find("Not a directory"), std::string::npos) << result.error();
}

}  // namespace
}  // namespace korvenast
