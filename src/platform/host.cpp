/*
 * Brings up the web context and the main window, and carries events from the program to the pages.
 * The constructor takes over what the ApplicationBuilder collected, setup_plugins runs before GTK
 * is initialised, and start then registers the schemes, creates the window and calls the set-up
 * hook. Events become scripts that are posted to the UI thread, where deliver either runs them in
 * a page or holds them until that page is ready.
 */
#include "platform/host.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lib/fatal.hpp"
#include "platform/page_origin.hpp"
#include "platform/ui_queue.hpp"

namespace korvenast::platform {
void ApplicationBuilder::plugin(std::unique_ptr<Plugin> plugin) {
  // Erasing comes before appending, or the new plug-in would match its own name and be removed
  // too. A replacement therefore moves to the end of the set-up order.
  std::erase_if(plugins_, [&](const auto& p) { return p->name() == plugin->name(); });
  plugins_.push_back(std::move(plugin));
}

// paths_ is resolved from context_, so context_ has to be declared before it in the class. The
// plug-ins are not copied but stay in the builder, which must outlive the host.
Host::Host(ApplicationBuilder& builder, AppContext context, bool automation)
    : context_(std::move(context)),
      paths_(AppPaths::resolve(context_.identifier)),
      state_(builder.state_),
      plugins_(builder.plugins_),
      router_(builder.router_),
      hook_(builder.hook_),
      on_page_gone_(builder.on_page_gone_),
      automation_(automation) {
  for (const auto& p : plugins_) page_scripts_ += p->page_script();
}

// No display is open and no window exists yet, so a plug-in's setup must not depend on either.
void Host::setup_plugins() {
  for (const auto& p : plugins_) p->setup(*this);
}

void Host::start() {
  const WindowConfig& main = context_.main_window;
  const std::string main_url = std::string(kPageOrigin) + "/" + main.page;
  prefetch_.emplace(context_.page_files, page_path_from_uri(main_url));
  web_context_ = webkit_web_context_new();
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context_);
  // The page and its commands use different schemes, so a command request is cross-origin; WebKit
  // would refuse it unless the scheme is enabled for CORS. Marking both as secure avoids
  // mixed-content blocking.
  for (const char* scheme : {"korvenast", "ipc"}) {
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
  }
  // The callbacks keep a bare pointer to the host, which therefore has to live as long as the web
  // context.
  webkit_web_context_register_uri_scheme(
      web_context_, "korvenast",
      [](WebKitURISchemeRequest* request, gpointer self) { static_cast<Host*>(self)->serve_page_file(request); }, this,
      nullptr);
  webkit_web_context_register_uri_scheme(
      web_context_, "ipc",
      [](WebKitURISchemeRequest* request, gpointer self) { static_cast<Host*>(self)->serve_command(request); }, this,
      nullptr);
  // A small memory cache, so a module the page preloads is not fetched a second time when it is imported.
  webkit_web_context_set_cache_model(web_context_, WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER);

  if (automation_) {
    webkit_web_context_set_automation_allowed(web_context_, TRUE);
    g_signal_connect(web_context_, "automation-started",
                     G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
                       auto* host = static_cast<Host*>(self);
                       WebKitApplicationInfo* info = webkit_application_info_new();
                       webkit_application_info_set_name(info, host->context().product_name.c_str());
                       webkit_automation_session_set_application_info(session, info);
                       webkit_application_info_unref(info);
                       g_signal_connect(session, "create-web-view",
                                        G_CALLBACK(+[](WebKitAutomationSession*, gpointer self) -> WebKitWebView* {
                                          // Automation drives the existing main window instead of
                                          // opening another. It is looked up at the time of the
                                          // request because start creates it only further down.
                                          AppWindow* main = static_cast<Host*>(self)->window("main");
                                          return main ? main->view : nullptr;
                                        }),
                                        self);
                     }),
                     this);
  }

  // Comes after the scheme registrations, on which the window's address depends.
  auto created = create_window(WindowSpec{.label = main.label,
                                          .url = main_url,
                                          .title = main.title,
                                          .width = main.width,
                                          .height = main.height,
                                          .min_width = main.min_width,
                                          .min_height = main.min_height});
  if (!created) fatal_error("Failed to setup app: " + created.error());
  // Runs before the loop turns, so before the page's first request is served.
  hook_(*this);
}

void Host::quit() { gtk_main_quit(); }

// Must run on the UI thread. Scripts for a page that is not ready are queued in the order they
// came.
void Host::deliver(AppWindow& w, std::string script) {
  if (!w.page_ready) {
    w.held_events.push_back(std::move(script));
    return;
  }
  // A length of -1 means the script ends at its null byte. With no callback, its result and any
  // script error are ignored.
  webkit_web_view_evaluate_javascript(w.view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

void Host::emit(std::string_view event, Json payload) {
  // The script is built by the calling thread and captured whole; windows_ is read only inside the
  // posted task.
  post_to_ui([this, script = event_script(event, payload)] {
    for (auto& [label, w] : windows_) deliver(*w, script);
  });
}

void Host::emit_to(std::string_view label, std::string_view event, Json payload) {
  // The label is copied because the view may not outlive this call. The window is looked up when
  // the task runs, so one that has closed by then is skipped.
  post_to_ui([this, label = std::string(label), script = event_script(event, payload)] {
    if (AppWindow* w = window(label)) deliver(*w, script);
  });
}

void Host::present_main_window() {
  AppWindow* w = window("main");
  if (!w) return;
  gtk_window_deiconify(w->window);
  gtk_widget_show(GTK_WIDGET(w->window));
  gtk_window_present_with_time(w->window, GDK_CURRENT_TIME);
}

void Host::close_all_windows() {
  // Collected first, because destroying a window can change windows_ while it is being walked.
  std::vector<GtkWidget*> widgets;
  for (auto& [label, w] : windows_) widgets.push_back(GTK_WIDGET(w->window));
  for (GtkWidget* widget : widgets) gtk_widget_destroy(widget);
}

void Host::prepare_restart() {
  for (const auto& p : plugins_) p->before_restart();
}

// Names are unique, since registering one again replaces the earlier plug-in. The pointer stays
// owned by the list; null means no such plug-in.
Plugin* Host::plugin(std::string_view name) {
  for (const auto& p : plugins_) {
    if (p->name() == name) return p.get();
  }
  return nullptr;
}

}  // namespace korvenast::platform
