/*
 * Finds, creates and removes the private folder of a job. The root folder is chosen from the
 * environment and checked on each use, then the job's own folder goes through the same check. Ids
 * are validated before they become part of a path, so an id cannot lead outside the root.
 */
#include "commands/sidecar/job_dirs.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "lib/text.hpp"

namespace korvenast {
namespace {

// Makes the folder (0700) when missing and checks that it is ours alone.
Result<void> private_folder(const std::filesystem::path& folder) {
  // Creating first and accepting EEXIST lets two callers race for the same folder; the checks
  // below then apply to a new and an existing folder alike.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return fail(system_error_text(errno));
  struct stat info {};
  // lstat looks at the link itself, so a link to a folder is refused even if its target would
  // pass.
  if (::lstat(folder.c_str(), &info) != 0) return fail(system_error_text(errno));
  if (!S_ISDIR(info.st_mode)) return fail(folder.string() + " is not a private folder (a link or a file)");
  if (info.st_uid != ::geteuid()) return fail(folder.string() + " belongs to another user");
  // 0750 leaves 050 under the mask and is refused; 0700 leaves 0. The mode of an existing folder
  // is not changed.
  if ((info.st_mode & 077) != 0) return fail(folder.string() + " is open to other users");
  return {};
}

}  // namespace

bool is_valid_job_id(std::string_view job_id) { return is_short_file_token(job_id); }

Result<std::filesystem::path> jobs_root() {
  std::filesystem::path root;
  // An unset, empty or relative value falls through to the temporary folder.
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/') {
    root = std::filesystem::path(runtime) / "korvenast-jobs";
  } else {
    // This folder may be shared between users, so the name below carries the user id.
    const char* tmp = std::getenv("TMPDIR");
    root =
        std::filesystem::path(tmp && tmp[0] == '/' ? tmp : "/tmp") / ("korvenast-jobs-" + std::to_string(::geteuid()));
  }
  if (auto checked = private_folder(root); !checked) return std::move(checked).take_error();
  return root;
}

Result<std::filesystem::path> ensure_job_dir(std::string_view job_id) {
  if (!is_valid_job_id(job_id)) return fail("invalid job id");
  auto root = jobs_root();
  if (!root) return fail("temp dir: " + root.error());
  const std::filesystem::path folder = *root / std::string(job_id);
  if (auto checked = private_folder(folder); !checked) return fail("temp dir: " + checked.error());
  return folder;
}

Result<std::string> job_temp_dir(const std::string& job_id) {
  auto folder = ensure_job_dir(job_id);
  if (!folder) return std::move(folder).take_error();
  return folder->string();
}

Result<void> job_cleanup(const std::string& job_id) {
  if (!is_valid_job_id(job_id)) return fail("invalid job id");
  auto root = jobs_root();
  if (!root) return fail("cleanup: " + root.error());
  const std::filesystem::path folder = *root / job_id;
  std::error_code ec;
  // A folder that does not exist counts as success, so cleanup can be repeated. A link is not
  // followed and stays in place.
  if (!std::filesystem::is_directory(std::filesystem::symlink_status(folder, ec))) return {};  // nothing of ours
  std::filesystem::remove_all(folder, ec);
  if (ec) return fail("cleanup: " + system_error_text(ec.value()));
  return {};
}

}  // namespace korvenast
