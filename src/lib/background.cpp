/*
 * Runs work on detached threads in two lanes under one mutex. start() spawns a thread while the
 * lane is below its limit and queues the work otherwise; drain() keeps that thread taking queued
 * work until none is left. The destructor and wait_idle() sleep until both lanes count zero
 * threads.
 */
#include "lib/background.hpp"

#include <algorithm>
#include <thread>

namespace korvenast {

BackgroundWork::BackgroundWork(std::size_t max_job_threads, std::size_t max_task_threads)
    : jobs_(std::max<std::size_t>(1, max_job_threads)), tasks_(std::max<std::size_t>(1, max_task_threads)) {}

std::size_t BackgroundWork::default_job_threads() {
  return std::max<std::size_t>(8, 2 * std::size_t(std::thread::hardware_concurrency()));
}

void BackgroundWork::start(Lane& lane, std::function<void()> work) {
  {
    std::lock_guard lock(mutex_);
    if (lane.threads >= lane.limit) {
      lane.waiting.push_back(std::move(work));
      return;
    }
    // Counted before the thread exists, so no waiter sees an idle object in between.
    ++lane.threads;
  }
  std::thread([this, &lane, work = std::move(work)]() mutable { drain(lane, std::move(work)); }).detach();
}

// Runs the work, then whatever waits in the lane, and ends when the lane is empty.
void BackgroundWork::drain(Lane& lane, std::function<void()> work) {
  for (;;) {
    work();
    std::lock_guard lock(mutex_);
    if (lane.waiting.empty()) {
      --lane.threads;
      // Still under the mutex, so the destructor cannot finish waiting while this thread is using
      // idle_.
      if (idle()) idle_.notify_all();
      return;
    }
    work = std::move(lane.waiting.front());
    lane.waiting.pop_front();
  }
}

BackgroundWork::~BackgroundWork() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return idle(); });
}

bool BackgroundWork::wait_idle(std::chrono::milliseconds grace) {
  std::unique_lock lock(mutex_);
  return idle_.wait_for(lock, grace, [this] { return idle(); });
}

}  // namespace korvenast
