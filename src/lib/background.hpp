#pragma once
// Job threads and the task run time: each a bounded number of threads, with a queue beyond it, counted so that
// exit can wait for them. A flood of calls that never end parks at most the bound, never a thread per call.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

#include "lib/router.hpp"

namespace korvenast {

class BackgroundWork final : public BackgroundRunner {
 public:
  // Threads at most for jobs and for tasks; later work waits in order for a free thread.
  explicit BackgroundWork(std::size_t max_job_threads = default_job_threads(), std::size_t max_task_threads = 16);
  BackgroundWork(const BackgroundWork&) = delete;
  BackgroundWork& operator=(const BackgroundWork&) = delete;
  // The threads use this object until their last step, so it outlives them.
  ~BackgroundWork();

  void start_job(std::function<void()> work) override { start(jobs_, std::move(work)); }
  void start_task(std::function<void()> work) override { start(tasks_, std::move(work)); }

  // Waits until no work runs or waits or the grace period ends; true when idle.
  bool wait_idle(std::chrono::milliseconds grace);

  // Twice the processors, at least 8: room for jobs that mostly wait on an outside program.
  static std::size_t default_job_threads();

 private:
  struct Lane {
    explicit Lane(std::size_t most) : limit(most) {}
    std::size_t limit;
    std::size_t threads = 0;
    std::deque<std::function<void()>> waiting;
  };
  void start(Lane& lane, std::function<void()> work);
  void drain(Lane& lane, std::function<void()> work);
  bool idle() const { return jobs_.threads == 0 && tasks_.threads == 0; }

  std::mutex mutex_;
  std::condition_variable idle_;
  Lane jobs_;
  Lane tasks_;
};

}  // namespace korvenast
