#pragma once
// Plug-ins serve the page's "plugin:<name>|<command>" calls and may set themselves up at start.

#include <memory>
#include <string>
#include <string_view>

#include "lib/command_request.hpp"

namespace korvenast::platform {

class Application;
class AppWindow;

struct PluginCall {
  std::string command;  // the part after "|"
  Json args;            // the argument object ({} when none)
  AppWindow* window;    // the calling window
  std::shared_ptr<ReplyHandle> reply;
};

class Plugin {
 public:
  virtual ~Plugin() = default;
  virtual std::string_view name() const = 0;
  // Runs in registration order while the application is built, before any window exists.
  virtual void setup(Application& app) { (void)app; }
  // Replies through call.reply; false when the plug-in has no such command.
  virtual bool handle(PluginCall& call) = 0;
  // Runs before the program starts itself again (a restart): release what a new instance must be able to take.
  virtual void before_restart() {}
  // Script added to every page before its own scripts; empty for none.
  virtual std::string page_script() const { return {}; }
};

}  // namespace korvenast::platform
