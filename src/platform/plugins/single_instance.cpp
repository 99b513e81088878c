/*
 * Lets one process hold a lock and listen on a socket, while a later launch sends its arguments
 * and folder there and exits. Setup tries the lock first: the holder starts the listener and keeps
 * both in a process-wide guard, and a launch that finds the lock taken hands over. Received
 * hand-overs are posted to the UI thread, where the callback runs.
 */
#include "platform/plugins/single_instance.hpp"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <optional>

#include "lib/instance_handover.hpp"
#include "lib/launch_args.hpp"
#include "platform/application.hpp"
#include "platform/ui_queue.hpp"

namespace korvenast::platform {
namespace {

struct Guard {
  std::optional<InstanceLock> lock;
  std::unique_ptr<HandoverListener> listener;
};

Guard& guard() {
  static Guard value;
  return value;
}

std::string current_folder() {
  char buffer[PATH_MAX];
  return ::getcwd(buffer, sizeof buffer) ? buffer : "";
}

class SingleInstancePlugin final : public Plugin {
 public:
  explicit SingleInstancePlugin(SecondInstanceCallback callback) : callback_(std::move(callback)) {}
  std::string_view name() const override { return "single-instance"; }
  bool handle(PluginCall&) override { return false; }
  void before_restart() override { release_single_instance_guard(); }

  void setup(Application& app) override {
    auto paths = instance_guard_paths(app.context().identifier);
    if (!paths) return warn(paths.error());
    auto lock = InstanceLock::try_acquire(paths->lock);
    if (!lock) return warn(lock.error());
    if (!*lock) {
      // Another instance runs: hand over and end; unreachable, run on alone.
      if (hand_over(paths->socket, Handover{launch_args(), current_folder()})) {
        // _exit runs no destructors and flushes no stdio buffers, so pending output is written out
        // first.
        std::fflush(nullptr);
        ::_exit(0);
      }
      return;
    }
    // The lambda holds its own copy of the callback but a plain reference to app, which must
    // outlive the listener and the posted work.
    auto listener = HandoverListener::start(
        paths->socket, [&app, callback = callback_](Handover handover, std::shared_ptr<HandoverAck> ack) {
          // The ack goes out when this work is dropped, after the callback has run.
          post_to_ui([&app, callback, handover = std::move(handover), ack = std::move(ack)] {
            callback(app, handover.args, handover.cwd);
          });
        });
    if (!listener) return warn(listener.error());
    guard().lock.emplace(std::move(**lock));
    guard().listener = std::move(*listener);
  }

 private:
  static void warn(const std::string& reason) {
    std::fprintf(stderr, "single instance guard unavailable: %s\n", reason.c_str());
  }

  SecondInstanceCallback callback_;
};

}  // namespace

std::unique_ptr<Plugin> make_single_instance_plugin(SecondInstanceCallback on_second_instance) {
  return std::make_unique<SingleInstancePlugin>(std::move(on_second_instance));
}

void release_single_instance_guard() {
  // The listener goes first: once the lock is free, another launch may start its own listener on
  // the same socket path.
  guard().listener.reset();
  guard().lock.reset();
}

}  // namespace korvenast::platform
