#pragma once
// Job folders: one private folder per job id under the user's own jobs folder.

#include <filesystem>
#include <string>
#include <string_view>

#include "lib/result.hpp"

namespace korvenast {

// 1 to 64 ASCII letters, digits, "-" or "_".
bool is_valid_job_id(std::string_view job_id);

// "$XDG_RUNTIME_DIR/korvenast-jobs", else "$TMPDIR/korvenast-jobs-<uid>" (or under /tmp), created 0700 and
// refused when it is a link, belongs to someone else or is open to others.
Result<std::filesystem::path> jobs_root();

// The job's folder, created when missing. Fails with "invalid job id" or "temp dir: " and the error.
Result<std::filesystem::path> ensure_job_dir(std::string_view job_id);

Result<std::string> job_temp_dir(const std::string& job_id);
Result<void> job_cleanup(const std::string& job_id);

}  // namespace korvenast
