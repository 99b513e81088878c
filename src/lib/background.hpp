#pragma once
// Job threads and the task run time: a thread per job or task, counted so that exit can wait for them.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "lib/router.hpp"

namespace korvenast {

class BackgroundWork final : public BackgroundRunner {
 public:
  BackgroundWork() = default;
  BackgroundWork(const BackgroundWork&) = delete;
  BackgroundWork& operator=(const BackgroundWork&) = delete;
  // The threads use this object until their last step, so it outlives them.
  ~BackgroundWork();

  void start_job(std::function<void()> work) override { start(std::move(work)); }
  void start_task(std::function<void()> work) override { start(std::move(work)); }

  // Waits until no work runs or the grace period ends; true when idle.
  bool wait_idle(std::chrono::milliseconds grace);

 private:
  void start(std::function<void()> work);

  std::mutex mutex_;
  std::condition_variable idle_;
  int running_ = 0;
};

}  // namespace korvenast
