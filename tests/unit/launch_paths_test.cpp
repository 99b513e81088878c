/*
 * Checks how launch arguments become paths to open: a table drives the purely textual path
 * cleaner, and a second test runs the argument filter against real files and links. The filter
 * test makes a temporary folder the working folder, because relative names are resolved from
 * there, and puts the previous one back at the end.
 */
#include "commands/launch_paths.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include "temp_folder.hpp"

namespace korvenast {
namespace {

using testing::TempFolder;
using testing::write_text;
namespace fs = std::filesystem;

// Repeated slashes and inner dots go, but a leading "./" and "a/.." stay: if a were a symlink,
// dropping "a/.." could name another folder.
TEST(LaunchPaths, RebuildsPathsLexically) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"/jobs//plan.pdf", "/jobs/plan.pdf"},
      {"docs/./plan.pdf", "docs/plan.pdf"},
      {"./plan.pdf", "./plan.pdf"},
      {"/./a/.", "/a"},
      {"a/../b.pdf", "a/../b.pdf"},
      {"//a", "/a"},
      {"plan.pdf", "plan.pdf"},
  };
  for (const auto& c : cases) EXPECT_EQ(rebuild_path_lexically(c.in), c.out) << c.in;
}

TEST(LaunchPaths, KeepsFlagsAndExistingFiles) {
  TempFolder dir;
  fs::create_directories(dir / "docs");
  write_text(dir / "docs" / "plan.pdf", "%PDF");
  write_text(dir / "photo.jpg", "jpg");
  fs::create_symlink(dir / "docs" / "plan.pdf", dir / "link.pdf");
  fs::create_directory_symlink(dir / "docs", dir / "folder-link");
  const fs::path previous = fs::current_path();
  fs::current_path(dir.path());

  const std::string plan = (dir / "docs" / "plan.pdf").string();
  const std::vector<std::string> args = {
      "/usr/bin/korvenast",
      "--korvenast-merge",
      dir.path().string() + "//docs/plan.pdf",
      "--KORVENAST-PRINT",
      "--verbose",
      "docs/./plan.pdf",
      "missing.pdf",
      "docs",
      "folder-link",
      "link.pdf",
      "photo.jpg",
      "docs/plan.pdf/",
      "--korvenast-x\xFF",
      "docs/\xFFplan.pdf",
  };
  // Relative names come back whole, from the folder the program runs in.
  const std::string here = fs::current_path().string();
  // The link comes back under its own name, not its target's. Folders, a file name with a trailing
  // slash and the upper-case flag drop out, and the stray byte in the kept flag becomes U+FFFD.
  const std::vector<std::string> expected = {
      "--korvenast-merge",         plan, here + "/docs/plan.pdf", here + "/link.pdf", here + "/photo.jpg",
      "--korvenast-x\xEF\xBF\xBD",
  };
  EXPECT_EQ(cli_open_paths(args), expected);
  EXPECT_TRUE(cli_open_paths({"/usr/bin/korvenast"}).empty());
  EXPECT_TRUE(cli_open_paths({}).empty());
  fs::current_path(previous);
}

}  // namespace
}  // namespace korvenast
