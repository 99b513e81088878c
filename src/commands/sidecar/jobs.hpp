#pragma once
// The job table: the cancel flag of every running outside-tool job, by job id, and the job events.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "lib/app.hpp"
#include "lib/result.hpp"

namespace korvenast {

// Set once by a cancel, never cleared; shared by the table and every thread of the job.
using CancelFlag = std::shared_ptr<std::atomic<bool>>;

struct SidecarJobs {
  std::mutex mutex;
  std::unordered_map<std::string, CancelFlag> jobs;

  // Asks every running job to stop (the program is closing).
  void cancel_all() {
    std::lock_guard lock(mutex);
    for (auto& [id, flag] : jobs) flag->store(true);
  }
};

// Puts the id in the table with a new, clear flag (replacing an entry of the same id).
// Fails with "invalid job id".
Result<CancelFlag> register_job(App& app, std::string_view job_id);
// Removes the id from the table, if there.
void unregister_job(App& app, std::string_view job_id);
// Sets the flag of a registered job; an id that is not registered is no error.
Result<void> sidecar_cancel(App& app, const std::string& job_id);

// Sends {stage, page, total} as "job-progress:<id>".
void emit_job_progress(App& app, std::string_view job_id, std::string_view stage, std::uint32_t page,
                       std::uint32_t total);

// A job command's registration for the whole of its run: unregistered however the command ends.
class RegisteredJob {
 public:
  static Result<RegisteredJob> start(App& app, std::string_view job_id);
  RegisteredJob(RegisteredJob&& other) noexcept;
  RegisteredJob(const RegisteredJob&) = delete;
  RegisteredJob& operator=(const RegisteredJob&) = delete;
  RegisteredJob& operator=(RegisteredJob&&) = delete;
  ~RegisteredJob();

  App& app() const { return *app_; }
  const std::string& id() const { return id_; }
  const CancelFlag& cancel_flag() const { return flag_; }
  bool cancelled() const { return flag_->load(); }

 private:
  RegisteredJob(App& app, std::string id, CancelFlag flag) : app_(&app), id_(std::move(id)), flag_(std::move(flag)) {}
  App* app_;
  std::string id_;
  CancelFlag flag_;
};

}  // namespace korvenast
