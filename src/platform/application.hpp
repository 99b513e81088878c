#pragma once
// The application: event loop, windows with their web views, the two schemes, events, plug-ins.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lib/app.hpp"
#include "lib/app_context.hpp"
#include "lib/background.hpp"
#include "lib/managed_state.hpp"
#include "lib/paths.hpp"
#include "lib/router.hpp"
#include "platform/plugin.hpp"

namespace korvenast::platform {

using SetupHook = std::function<void(App&)>;
using PageGoneHook = std::function<void(App&, std::string_view window)>;
using CommandRouter = std::function<bool(CommandRequest)>;

class Application;
class Host;

// What start-up collects before the application exists; each piece replaces the default.
class ApplicationBuilder {
 public:
  void setup_hook(SetupHook hook) { hook_ = std::move(hook); }
  // Registering a name again removes the earlier plug-in and appends the new one.
  void plugin(std::unique_ptr<Plugin> plugin);
  template <class T>
  void manage() {
    state_.manage<T>();
  }
  void router(CommandRouter router) { router_ = std::move(router); }
  // Runs on the UI thread once the last window has closed, before the process ends.
  void on_exit(SetupHook hook) { on_exit_ = std::move(hook); }
  // Runs on the UI thread when a window's page is gone: replaced by a new load, or its web process ended.
  void on_page_gone(PageGoneHook hook) { on_page_gone_ = std::move(hook); }

  // Builds the application (the event loop on this thread, the plug-ins' set-up) and runs it.
  [[noreturn]] void run(AppContext context, int argc, char** argv);

 private:
  friend class Host;
  SetupHook hook_ = [](App&) {};
  std::vector<std::unique_ptr<Plugin>> plugins_;
  ManagedState state_;
  CommandRouter router_ = [](CommandRequest) { return false; };
  SetupHook on_exit_ = [](App&) {};
  PageGoneHook on_page_gone_ = [](App&, std::string_view) {};
};

// The running application as commands and plug-ins see it.
class Application : public App {
 public:
  virtual BackgroundWork& background() = 0;
  virtual bool automation() const = 0;
  // Emits to one window's page only.
  virtual void emit_to(std::string_view label, std::string_view event, Json payload) = 0;
  // Shows the window "main": unminimised, visible and focused.
  virtual void present_main_window() = 0;
  // Closes every window without asking the pages; the process then ends as after the last window.
  virtual void close_all_windows() = 0;
  // Lets every plug-in release what a restarted instance needs.
  virtual void prepare_restart() = 0;
};

}  // namespace korvenast::platform
