#pragma once
// An application handle for command tests: a chosen resource folder, the job and AI request tables, and every
// emitted event kept in order.

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "commands/ai/ai_state.hpp"
#include "commands/sidecar/jobs.hpp"
#include "lib/app.hpp"
#include "lib/app_context.hpp"
#include "lib/managed_state.hpp"
#include "lib/paths.hpp"

namespace korvenast::testing {

struct Event {
  std::string name;
  Json payload;
  bool operator==(const Event&) const = default;
};

// How a failing check shows an event.
inline void PrintTo(const Event& e, std::ostream* out) { *out << e.name << " " << e.payload.dump(); }

class RecordingApp final : public App {
 public:
  explicit RecordingApp(std::filesystem::path resource_dir = {}) {
    paths_.resource_dir = std::move(resource_dir);
    state_.manage<AiState>();
    state_.manage<SidecarJobs>();
  }

  const AppContext& context() const override { return context_; }
  const AppPaths& paths() const override { return paths_; }
  ManagedState& state() override { return state_; }
  AiState& ai() { return state_.get<AiState>(); }

  void emit(std::string_view event, Json payload) override {
    // Notified under the lock: a test that sees its last event may end and destroy this at once.
    std::lock_guard lock(mutex_);
    events_.push_back(Event{std::string(event), std::move(payload)});
    changed_.notify_all();
  }

  std::vector<Event> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }

  // The payloads of the events with this name, in order.
  std::vector<Json> payloads(std::string_view name) const {
    std::vector<Json> found;
    for (const auto& event : events()) {
      if (event.name == name) found.push_back(event.payload);
    }
    return found;
  }

  // Waits until the events seen so far satisfy `done`; false when they did not within the time.
  bool wait_until(const std::function<bool(const std::vector<Event>&)>& done,
                  std::chrono::milliseconds limit = std::chrono::seconds(10)) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return done(events_); });
  }

  // Waits until an event of this name has arrived.
  bool wait_for(const std::string& name) const {
    return wait_until([&](const std::vector<Event>& events) {
      return std::any_of(events.begin(), events.end(), [&](const Event& e) { return e.name == name; });
    });
  }

  // Waits until the request's end (its "ai-done:" or "ai-err:"), then returns its events.
  std::vector<Event> finished(const std::string& id) const {
    wait_until([&](const std::vector<Event>& events) {
      return std::any_of(events.begin(), events.end(),
                         [&](const Event& e) { return e.name == "ai-done:" + id || e.name == "ai-err:" + id; });
    });
    std::vector<Event> mine;
    for (const auto& e : events()) {
      if (e.name.ends_with(":" + id)) mine.push_back(e);
    }
    return mine;
  }

 private:
  AppContext context_;
  AppPaths paths_;
  ManagedState state_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<Event> events_;
};

}  // namespace korvenast::testing
