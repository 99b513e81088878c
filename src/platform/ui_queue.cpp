/*
 * Carries closures to the default main loop through one deque that a single idle source empties in
 * order. Posting sets the flag that keeps that source unique, and the drain clears it under the
 * same lock that found the deque empty, so no post is left without a drain.
 */
#include "platform/ui_queue.hpp"

#include <glib.h>

#include <deque>
#include <mutex>

namespace korvenast::platform {
namespace {

std::mutex queue_mutex;
std::deque<std::function<void()>> queue;
bool drain_scheduled = false;

gboolean drain(gpointer) {
  for (;;) {
    std::function<void()> work;
    {
      std::lock_guard lock(queue_mutex);
      if (queue.empty()) {
        drain_scheduled = false;
        return G_SOURCE_REMOVE;
      }
      work = std::move(queue.front());
      queue.pop_front();
    }
    // Runs with the lock released, so the work may itself post without deadlocking.
    work();
  }
}

}  // namespace

void post_to_ui(std::function<void()> work) {
  std::lock_guard lock(queue_mutex);
  queue.push_back(std::move(work));
  if (!drain_scheduled) {
    drain_scheduled = true;
    g_idle_add_full(G_PRIORITY_DEFAULT, drain, nullptr, nullptr);
  }
}

void run_on_ui(std::function<void()> work) {
  if (g_main_context_is_owner(g_main_context_default())) {
    std::unique_lock lock(queue_mutex);
    if (queue.empty()) {
      lock.unlock();
      work();
      return;
    }
  }
  post_to_ui(std::move(work));
}

}  // namespace korvenast::platform
