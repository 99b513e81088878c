#pragma once
// Whole-file writes that never leave a half-written target: the bytes go to a temporary file in the target's
// folder, are flushed to disk and renamed over the target, and the folder is flushed. Until the rename the old
// file stays whole; a failure removes the temporary file.

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "lib/result.hpp"

namespace korvenast {

class AtomicFileWriter {
 public:
  // Starts a replacement of `target`, which must be a regular file or not exist. Without `mode` the file keeps the old file's permissions, or gets the
  // usual ones (0666 less the umask) when it is new. A target that is a link is replaced where the link points.
  static Result<AtomicFileWriter> begin(const std::filesystem::path& target, std::optional<mode_t> mode = {});

  AtomicFileWriter(AtomicFileWriter&& other) noexcept;
  AtomicFileWriter& operator=(AtomicFileWriter&&) = delete;
  ~AtomicFileWriter();  // discards the temporary file unless committed

  // The temporary file, open for writing.
  int fd() const { return fd_; }
  Result<void> write(std::string_view bytes);
  // Flushes, renames over the target and flushes the folder.
  Result<void> commit();

 private:
  AtomicFileWriter(std::filesystem::path target, std::filesystem::path temporary, int fd);
  void discard();

  std::filesystem::path target_;
  std::filesystem::path temporary_;
  int fd_ = -1;
};

// Removes the temporary files that writers of an earlier run left in `folder` when they were killed: names of the
// writer's own pattern whose process is gone, unchanged since this process started. A write does this once per
// folder by itself; start-up calls it for the program's own data folder.
void remove_stale_temporaries(const std::filesystem::path& folder);

// Errors are the system error text of the failing step, or "not a regular file" for a target that exists and is
// something else (a device, a pipe).
Result<void> write_file_atomically(const std::filesystem::path& target, std::string_view bytes,
                                   std::optional<mode_t> mode = {});

}  // namespace korvenast
