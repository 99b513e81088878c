#pragma once
// The job table: the cancel flag of every running outside-tool job, by job id.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace korvenast {

struct SidecarJobs {
  std::mutex mutex;
  std::unordered_map<std::string, std::shared_ptr<std::atomic<bool>>> jobs;

  // Asks every running job to stop (the program is closing).
  void cancel_all() {
    std::lock_guard lock(mutex);
    for (auto& [id, flag] : jobs) flag->store(true);
  }
};

}  // namespace korvenast
