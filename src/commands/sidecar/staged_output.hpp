#pragma once
// An outside program's output file, written beside its target under a temporary name and put in place only when
// the program succeeded, so a failed or cancelled run never leaves a truncated file where the user's file was.

#include <filesystem>
#include <string>

#include "lib/result.hpp"

namespace korvenast {

class StagedOutput {
 public:
  explicit StagedOutput(const std::string& target);
  StagedOutput(const StagedOutput&) = delete;
  StagedOutput& operator=(const StagedOutput&) = delete;
  ~StagedOutput();  // removes the staged file unless it was committed

  // Where the program writes.
  const std::filesystem::path& path() const { return staged_; }
  const std::filesystem::path& target() const { return target_; }
  // Flushes the staged file to disk and renames it over the target.
  Result<void> commit();

 private:
  std::filesystem::path target_;
  std::filesystem::path staged_;
  bool committed_ = false;
};

}  // namespace korvenast
