/*
 * Gives a program a temporary output name beside the target, then syncs and renames the file on
 * commit, or deletes it on destruction without one.
 */
#include "commands/sidecar/staged_output.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <random>

#include "commands/sidecar/tool_runner.hpp"
#include "lib/text.hpp"

namespace korvenast {
namespace {

Result<void> sync_path(const std::filesystem::path& path, int flags) {
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return fail(system_error_text(errno));
  const int synced = ::fsync(fd);
  // Saved before close, which may change errno.
  const int error = errno;
  ::close(fd);
  if (synced != 0) return fail(system_error_text(error));
  return {};
}

}  // namespace

StagedOutput::StagedOutput(const std::string& target) : target_(path_argument(target)) {
  std::random_device random;
  // The same folder keeps the rename within one file system; the random numbers keep parallel runs
  // apart.
  staged_ = target_.parent_path() /
            ("." + target_.filename().string() + ".partial-" + std::to_string(random()) + std::to_string(random()));
}

StagedOutput::~StagedOutput() {
  if (committed_) return;
  std::error_code ec;
  std::filesystem::remove(staged_, ec);
}

Result<void> StagedOutput::commit() {
  // Synced before the rename, so a crash does not leave the target's name on unwritten data.
  if (auto synced = sync_path(staged_, O_RDONLY); !synced) return fail("write: " + synced.error());
  if (::rename(staged_.c_str(), target_.c_str()) != 0) return fail("write: " + system_error_text(errno));
  // The target is in place by now, so a failed folder sync below is ignored.
  committed_ = true;
  (void)sync_path(target_.parent_path(), O_RDONLY | O_DIRECTORY);
  return {};
}

}  // namespace korvenast
