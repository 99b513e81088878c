/*
 * Checks that write_file_atomically swaps in new content as a whole, keeps permissions and links,
 * and cleans up after itself. The tests work on real files in a temporary folder and list it
 * afterwards, because a forgotten temporary file beside the target would show up there. One test
 * lowers a limit of the whole process and has to restore it; another fakes the leftovers of
 * writers that were killed.
 */
#include "lib/atomic_file.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>

#include "temp_folder.hpp"

namespace korvenast {
namespace {

using testing::folder_names;
using testing::read_text;
using testing::TempFolder;
using testing::write_text;
namespace fs = std::filesystem;

mode_t mode_of(const fs::path& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  // Drops the file type bits and keeps the permission, set-id and sticky bits.
  return info.st_mode & 07777;
}

TEST(AtomicFile, ReplacesWholeAndKeepsPermissions) {
  TempFolder dir;
  const fs::path target = dir / "plan.pdf";
  // Longer than the new text, so an overwrite in place without truncation would leave a visible
  // tail.
  write_text(target, "old content that is longer");
  ::chmod(target.c_str(), 0640);
  ASSERT_TRUE(write_file_atomically(target, "new").ok());
  EXPECT_EQ(read_text(target), "new");
  EXPECT_EQ(mode_of(target), 0640u);
  EXPECT_EQ(folder_names(dir.path()), std::vector<std::string>{"plan.pdf"});

  // The optional last argument sets the mode of a file that doesn't exist yet.
  ASSERT_TRUE(write_file_atomically(dir / "script", "#!/bin/sh\n", 0755).ok());
  EXPECT_EQ(mode_of(dir / "script"), 0755u);
}

TEST(AtomicFile, WritesWhereALinkPoints) {
  TempFolder dir;
  write_text(dir / "real.pdf", "old");
  // This link is relative and must be resolved from its own folder; the next is absolute and its
  // target doesn't exist yet.
  fs::create_symlink("real.pdf", dir / "link.pdf");
  fs::create_symlink(dir / "future.pdf", dir / "dangling.pdf");
  ASSERT_TRUE(write_file_atomically(dir / "link.pdf", "new").ok());
  ASSERT_TRUE(write_file_atomically(dir / "dangling.pdf", "made").ok());
  // Renaming a temporary file onto the link's own path would have turned it into a plain file.
  EXPECT_TRUE(fs::is_symlink(dir / "link.pdf"));
  EXPECT_EQ(read_text(dir / "real.pdf"), "new");
  EXPECT_EQ(read_text(dir / "future.pdf"), "made");
}

TEST(AtomicFile, FailuresNameTheSystemError) {
  TempFolder dir;
  write_text(dir / "file", "x");
  fs::create_directory(dir / "folder");
  const struct {
    fs::path target;
    const char* error;
  } cases[] = {
      {dir / "missing" / "a.pdf", "No such file or directory (os error 2)"},
      {dir / "file" / "a.pdf", "Not a directory (os error 20)"},
      {dir / "folder", "Is a directory (os error 21)"},
      {"", "No such file or directory (os error 2)"},
  };
  for (const auto& c : cases) {
    const auto written = write_file_atomically(c.target, "data");
    ASSERT_FALSE(written.ok()) << c.target;
    EXPECT_EQ(written.error(), c.error) << c.target;
  }
  EXPECT_EQ(folder_names(dir.path()), (std::vector<std::string>{"file", "folder"}));
}

// A write cut off part-way (here by the file-size limit) leaves the old file whole and no temporary file.
TEST(AtomicFile, FailedWriteKeepsTheOldFile) {
  TempFolder dir;
  const fs::path target = dir / "plan.pdf";
  write_text(target, "the original bytes");
  rlimit saved{};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  // Writing past the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets the
  // write fail with error 27 instead.
  const auto previous_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limited = saved;
  // Lowering just the soft limit lets the process raise it again afterwards.
  limited.rlim_cur = 4096;
  ::setrlimit(RLIMIT_FSIZE, &limited);
  // 1048576 bytes against a limit of 4096, so the write can't complete. The limit and handler go
  // back before the assertions, which may leave the test early.
  const auto written = write_file_atomically(target, std::string(1 << 20, 'x'));
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous_handler);

  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error(), "File too large (os error 27)");
  EXPECT_EQ(read_text(target), "the original bytes");
  EXPECT_EQ(folder_names(dir.path()), std::vector<std::string>{"plan.pdf"});
}

// A process id that no process has now: a child that has ended and been waited for.
pid_t ended_process() {
  const pid_t child = ::fork();
  // _exit skips the exit handlers and buffer flushes the child inherited. The wait that follows
  // matters: until then the ended child still holds its id.
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

TEST(AtomicFile, RemovesWhatKilledWritersLeftInTheFolderOnly) {
  TempFolder dir;
  const std::string dead = std::to_string(ended_process());
  // The parent process serves as a writer that is still running.
  const std::string alive = std::to_string(::getppid());
  // A leftover is named with a dot, the target's name, .tmp-, a process id and two numbers. The
  // second row has .tmp- in the target's name too, so the first match isn't the right one.
  const struct {
    std::string name;
    bool removed;
  } cases[] = {
      {".plan.pdf.tmp-" + dead + "-3-123456", true},
      {".a.tmp-b.pdf.tmp-" + dead + "-0-7", true},
      {".plan.pdf.tmp-" + alive + "-3-123456", false},  // its writer still runs
      {".plan.pdf.tmp-" + dead + "-3", false},          // not the writer's pattern
      {".plan.pdf.tmp-" + dead + "-3-12x", false},
      {"plan.pdf.tmp-" + dead + "-3-1", false},
      {"plan.pdf", false},
  };
  // Older than this process, so age doesn't protect these files and the name and process id
  // decide.
  const auto an_hour_ago = fs::file_time_type::clock::now() - std::chrono::hours(1);
  for (const auto& c : cases) {
    write_text(dir / c.name, "left behind");
    fs::last_write_time(dir / c.name, an_hour_ago);
  }
  // Changed after this process started: a writer of this run may still use it.
  const std::string recent = ".plan.pdf.tmp-" + dead + "-9-9";
  write_text(dir / recent, "new");

  // Writing to another name in the folder is enough to trigger the removal.
  ASSERT_TRUE(write_file_atomically(dir / "other.pdf", "x").ok());
  for (const auto& c : cases) EXPECT_EQ(!fs::exists(dir / c.name), c.removed) << c.name;
  EXPECT_TRUE(fs::exists(dir / recent));
}

}  // namespace
}  // namespace korvenast
