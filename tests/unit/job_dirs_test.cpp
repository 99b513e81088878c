/*
 * Checks the per-job folders under XDG_RUNTIME_DIR: which job ids are accepted, that folders are
 * created private and removed on cleanup, and that an unsuitable root is refused. The fixture
 * points the variable at its own base folder before each test, so the job functions work on real
 * directories there. Creation and cleanup can both be repeated for the same id.
 */
#include "commands/sidecar/job_dirs.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace korvenast {
namespace {

namespace fs = std::filesystem;

// Points the jobs root at a fresh folder for each test.
class JobDirs : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep tests running at the same time out of each other's
    // folders.
    base_ = fs::temp_directory_path() / ("korvenast-jobdirs-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A crashed run may have left a folder under the same process id.
    fs::remove_all(base_);
    fs::create_directories(base_);
    ::setenv("XDG_RUNTIME_DIR", base_.c_str(), 1);
  }
  void TearDown() override { fs::remove_all(base_); }
  fs::path base_;
};

TEST_F(JobDirs, JobIdRule) {
  for (const char* good : {"job-0123456789abcdef0123456789abcdef", "a", "A_b-9"}) EXPECT_TRUE(is_valid_job_id(good));
  // The refused ids are empty, one of 65 characters, and ones with a dot, slash, space or
  // non-ASCII letter. Both folder functions must apply the rule themselves, or "../x" would lead
  // outside the root.
  for (const std::string& bad : {std::string(), std::string(65, 'a'), std::string("../x"), std::string("a b"),
                                 std::string("a/b"), std::string("é")}) {
    EXPECT_FALSE(is_valid_job_id(bad)) << bad;
    EXPECT_EQ(job_temp_dir(bad).error(), "invalid job id");
    EXPECT_EQ(job_cleanup(bad).error(), "invalid job id");
  }
}

TEST_F(JobDirs, CreatesPrivateFoldersAndCleansUp) {
  auto dir = job_temp_dir("job-1");
  ASSERT_TRUE(dir.ok()) << dir.error();
  EXPECT_EQ(*dir, (base_ / "korvenast-jobs" / "job-1").string());
  struct stat info {};
  ASSERT_EQ(::stat(dir->c_str(), &info), 0);
  // The mask drops the file type bits that st_mode also carries.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  std::ofstream(*dir + "/input.pdf") << "x";
  EXPECT_TRUE(job_temp_dir("job-1").ok());  // again: the folder is kept
  EXPECT_TRUE(fs::exists(*dir + "/input.pdf"));
  EXPECT_TRUE(job_cleanup("job-1").ok());
  EXPECT_FALSE(fs::exists(*dir));
  EXPECT_TRUE(job_cleanup("job-1").ok());  // already gone is no error

  // Cleanup removes directories only: a plain file under a job's name is left alone, and that is
  // not an error.
  std::ofstream(base_ / "korvenast-jobs" / "job-2") << "a file, not a job folder";
  EXPECT_TRUE(job_cleanup("job-2").ok());
  EXPECT_TRUE(fs::exists(base_ / "korvenast-jobs" / "job-2"));
}

TEST_F(JobDirs, RefusesARootThatIsNotPrivate) {
  fs::create_directories(base_ / "elsewhere");
  fs::create_directory_symlink(base_ / "elsewhere", base_ / "korvenast-jobs");
  // rfind at position 0 tests for the prefix; the root here is a symlink.
  EXPECT_EQ(job_temp_dir("job-1").error().rfind("temp dir: ", 0), 0u);
  fs::remove(base_ / "korvenast-jobs");
  fs::create_directory(base_ / "korvenast-jobs");
  // perms::all is 0777. The root is now a real directory, so its mode is what gets it refused.
  fs::permissions(base_ / "korvenast-jobs", fs::perms::all);
  EXPECT_NE(job_temp_dir("job-1").error().find("open to other users"), std::string::npos);
}

}  // namespace
}  // namespace korvenast
