/*
 * Implements App in memory: code under test reports through emit, and the test reads the record
 * back with events or payloads. A mutex guards the record, so events may arrive from other threads
 * while a test reads.
 */
#pragma once
// An application handle for tests: chosen resource folder, a job table, and every emitted event kept in order.

#include <filesystem>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "commands/sidecar/jobs.hpp"
#include "lib/app.hpp"
#include "lib/app_context.hpp"
#include "lib/managed_state.hpp"
#include "lib/paths.hpp"

namespace korvenast {

struct EmittedEvent {
  std::string name;
  Json payload;
};

class TestApp final : public App {
 public:
  explicit TestApp(std::filesystem::path resource_dir = {}) {
    paths_.resource_dir = std::move(resource_dir);
    // Registered at construction, so the job table is in state() before a test starts a job.
    state_.manage<SidecarJobs>();
  }

  const AppContext& context() const override { return context_; }
  const AppPaths& paths() const override { return paths_; }
  ManagedState& state() override { return state_; }
  void emit(std::string_view event, Json payload) override {
    std::lock_guard lock(mutex_);
    events_.push_back({std::string(event), std::move(payload)});
  }

  std::vector<EmittedEvent> events() const {
    std::lock_guard lock(mutex_);
    // A copy, so the caller can walk it without the lock while more events arrive.
    return events_;
  }
  std::vector<Json> payloads(std::string_view name) const {
    std::vector<Json> found;
    // Takes no lock of its own: events() locks the mutex, and locking a std::mutex twice in one
    // thread is undefined.
    for (const auto& event : events()) {
      if (event.name == name) found.push_back(event.payload);
    }
    return found;
  }

 private:
  AppContext context_;
  AppPaths paths_;
  ManagedState state_;
  // Mutable so that the const readers can lock it.
  mutable std::mutex mutex_;
  std::vector<EmittedEvent> events_;
};

}  // namespace korvenast
