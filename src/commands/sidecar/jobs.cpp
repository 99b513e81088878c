/*
 * Keeps the cancel flags of running jobs in the app's state, under one mutex. Starting a
 * RegisteredJob adds a flag and destroying it removes the entry; in between, a cancel by id sets
 * the flag that the job itself reads.
 */
#include "commands/sidecar/jobs.hpp"

#include "commands/sidecar/job_dirs.hpp"
#include "lib/managed_state.hpp"

namespace korvenast {

Result<CancelFlag> register_job(App& app, std::string_view job_id) {
  if (!is_valid_job_id(job_id)) return fail("invalid job id");
  auto flag = std::make_shared<std::atomic<bool>>(false);
  auto& table = app.state().get<SidecarJobs>();
  std::lock_guard lock(table.mutex);
  table.jobs.insert_or_assign(std::string(job_id), flag);
  return flag;
}

void unregister_job(App& app, std::string_view job_id) {
  auto& table = app.state().get<SidecarJobs>();
  std::lock_guard lock(table.mutex);
  table.jobs.erase(std::string(job_id));
}

Result<void> sidecar_cancel(App& app, const std::string& job_id) {
  if (!is_valid_job_id(job_id)) return fail("invalid job id");
  auto& table = app.state().get<SidecarJobs>();
  std::lock_guard lock(table.mutex);
  // Only sets the flag and does not wait; the job stops when it next checks.
  if (const auto it = table.jobs.find(job_id); it != table.jobs.end()) it->second->store(true);
  return {};
}

void emit_job_progress(App& app, std::string_view job_id, std::string_view stage, std::uint32_t page,
                       std::uint32_t total) {
  app.emit("job-progress:" + std::string(job_id), Json{{"stage", stage}, {"page", page}, {"total", total}});
}

Result<RegisteredJob> RegisteredJob::start(App& app, std::string_view job_id) {
  auto flag = register_job(app, job_id);
  if (!flag) return std::move(flag).take_error();
  return RegisteredJob(app, std::string(job_id), std::move(*flag));
}

RegisteredJob::RegisteredJob(RegisteredJob&& other) noexcept
    : app_(other.app_), id_(std::move(other.id_)), flag_(std::move(other.flag_)) {
  // The moved-from object must not unregister: otherwise moving the job out of the result of start
  // would drop its entry while it still runs.
  other.app_ = nullptr;
}

RegisteredJob::~RegisteredJob() {
  if (app_) unregister_job(*app_, id_);
}

}  // namespace korvenast
