#pragma once
// The GTK and WebKit side of the application (internal to the platform layer).

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "lib/page_files.hpp"
#include "platform/application.hpp"

namespace korvenast::platform {

struct WindowSpec {
  std::string label;
  std::string url;  // page address inside our origin
  std::string title;
  int width = 0, height = 0, min_width = 0, min_height = 0;
  std::optional<int> x = std::nullopt, y = std::nullopt;
};

class AppWindow {
 public:
  std::string label;
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
  bool page_ready = false;               // the page has registered its first listener
  bool close_listener = false;           // the page handles close requests itself
  std::vector<std::string> held_events;  // scripts waiting for readiness
  bool file_drag_active = false;
  guint pending_drag_leave = 0;
  std::vector<std::string> open_files;  // the paths of the documents the page has open, as it last said
  // What the page that comes after a lost one is told: why it was lost and which files to open again.
  std::optional<Json> recovery;
  std::optional<std::chrono::steady_clock::time_point> lost_at;
};

class Host final : public Application {
 public:
  Host(ApplicationBuilder& builder, AppContext context, bool automation);

  // App and Application
  const AppContext& context() const override { return context_; }
  const AppPaths& paths() const override { return paths_; }
  ManagedState& state() override { return state_; }
  BackgroundWork& background() override { return background_; }
  bool automation() const override { return automation_; }
  void emit(std::string_view event, Json payload) override;
  void emit_to(std::string_view label, std::string_view event, Json payload) override;
  void present_main_window() override;
  void close_all_windows() override;
  void prepare_restart() override;

  // Start-up after the loop exists: plug-ins' set-up, the web context, the configured window, the hook.
  void setup_plugins();
  void start();

  // Windows
  AppWindow* window(std::string_view label);
  AppWindow* window_for_view(WebKitWebView* view);
  std::vector<std::string> window_labels() const;
  Result<AppWindow*> create_window(const WindowSpec& spec);
  void request_close(AppWindow& window);
  void destroy_window(AppWindow& window);
  void mark_page_ready(AppWindow& window);
  void forget_page(AppWindow& window);  // a new document loads: hold events again
  // The window's web process ended: the page starts again and is told what was lost.
  void restart_lost_page(AppWindow& window, WebKitWebProcessTerminationReason reason);

  // The channel
  void serve_page_file(WebKitURISchemeRequest* request);
  void serve_command(WebKitURISchemeRequest* request);
  Plugin* plugin(std::string_view name);

 private:
  void deliver(AppWindow& window, std::string script);
  void on_window_destroyed(GtkWidget* widget);
  void quit();

  AppContext context_;
  AppPaths paths_;
  ManagedState& state_;
  std::vector<std::unique_ptr<Plugin>>& plugins_;
  CommandRouter router_;
  SetupHook hook_;
  PageGoneHook on_page_gone_;
  BackgroundWork background_;
  bool automation_;
  WebKitWebContext* web_context_ = nullptr;
  std::optional<PageFilePrefetch> prefetch_;  // the main page's first files, decoded while WebKit starts
  std::map<std::string, std::unique_ptr<AppWindow>, std::less<>> windows_;
  std::string page_scripts_;
};

// The calling window's own services: app, event, window and webview groups. Replies through call.reply.
bool handle_framework_command(Host& host, std::string_view group, PluginCall& call);

// Connects the file drag-and-drop signals of a window's web view.
void connect_file_drops(Host& host, AppWindow& window);

}  // namespace korvenast::platform
