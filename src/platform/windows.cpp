// Windows and their web views: creation, navigation policy, closing and page readiness.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/host.hpp"
#include "platform/page_origin.hpp"

namespace korvenast::platform {
namespace {

// The %s takes a JSON literal that brings its own quotes, so the label main gives value:"main". A
// property defined this way is also not configurable, so page code can neither assign nor redefine
// it.
const char* kLabelScript = "Object.defineProperty(window,'__KORVENAST_LABEL__',{value:%s,writable:false});";

// Returning TRUE stops GTK from destroying the window itself. The decision lies with
// request_close, which either asks the page or destroys the window.
gboolean on_delete_event(GtkWidget* widget, GdkEvent*, gpointer host) {
  if (auto* w = static_cast<AppWindow*>(g_object_get_data(G_OBJECT(widget), "korvenast-window"))) {
    static_cast<Host*>(host)->request_close(*w);
  }
  return TRUE;
}

// TRUE tells WebKit the decision has been made here. Other kinds, such as responses, return FALSE
// and get WebKit's default handling.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      auto* action =
          webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      if (is_own_page_uri(uri) || (uri && std::strcmp(uri, "about:blank") == 0)) {
        webkit_policy_decision_use(decision);
      } else {
        webkit_policy_decision_ignore(decision);
      }
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      webkit_policy_decision_ignore(decision);
      return TRUE;
    default:
      return FALSE;
  }
}

// Pages open windows only through the window command.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

// Native menus only where they help: editing and copying text.
gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult* hit, gpointer) {
  // TRUE suppresses the menu altogether, here when the click hit neither an editable field nor a
  // selection.
  if (!webkit_hit_test_result_context_is_editable(hit) && !webkit_hit_test_result_context_is_selection(hit)) {
    return TRUE;
  }
  // Removing an item changes the menu's own list, so the walk goes over a copy. The copy is
  // shallow: freeing it releases the list cells and leaves the items to the menu.
  GList* items = g_list_copy(webkit_context_menu_get_items(menu));
  for (GList* l = items; l; l = l->next) {
    auto* item = WEBKIT_CONTEXT_MENU_ITEM(l->data);
    switch (webkit_context_menu_item_get_stock_action(item)) {
      case WEBKIT_CONTEXT_MENU_ACTION_CUT:
      case WEBKIT_CONTEXT_MENU_ACTION_COPY:
      case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
      case WEBKIT_CONTEXT_MENU_ACTION_DELETE:
      case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
      case WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS:
      case WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND:
      case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING:
      case WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING:
        break;
      // Separators and items without a stock action land here as well, so what remains is just the
      // editing and spelling entries.
      default:
        webkit_context_menu_remove(menu, item);
    }
  }
  g_list_free(items);
  return FALSE;
}

void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
  auto* host = static_cast<Host*>(data);
  if (AppWindow* w = host->window_for_view(view)) host->restart_lost_page(*w, reason);
}

// The start of a load is the moment the old page stops counting, so its readiness, close listener
// and files are dropped before the new page can report its own. The reload in restart_lost_page
// passes through here too.
void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  if (event != WEBKIT_LOAD_STARTED) return;
  auto* host = static_cast<Host*>(data);
  if (AppWindow* w = host->window_for_view(view)) host->forget_page(*w);
}

}  // namespace

// Both checks come before any GTK object exists, so a refusal leaves nothing to undo. The returned
// pointer is owned by windows_ and dies with the window.
Result<AppWindow*> Host::create_window(const WindowSpec& spec) {
  if (windows_.count(spec.label)) return fail("a window with the label `" + spec.label + "` already exists");
  if (!is_own_page_uri(spec.url.c_str())) return fail("url must be a page of the application");

  auto w = std::make_unique<AppWindow>();
  w->label = spec.label;

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  const std::string label_script = [&] {
    char buf[512];
    std::snprintf(buf, sizeof buf, kLabelScript, script_json(Json(spec.label)).c_str());
    return std::string(buf);
  }();
  // The label goes in first so that page_scripts_ can already read it. Both run before the page's
  // own scripts, and in the top frame only, so embedded frames never see them.
  for (const std::string& source : {label_script, page_scripts_}) {
    if (source.empty()) continue;
    WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
  }

  WebKitSettings* settings = webkit_settings_new();
#ifndef NDEBUG
  webkit_settings_set_enable_developer_extras(settings, TRUE);
#endif
  // Canvases go where painting goes (see the application's start): with painting on the CPU, a GPU canvas would
  // still send each of pdf.js's many small drawing calls through the software rasteriser.
  const char* cpu_painting = std::getenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING");
  // Unset or "0" leaves canvas acceleration at WebKit's default; a value such as "1" turns it off.
  if (cpu_painting && std::strcmp(cpu_painting, "0") != 0) {
    webkit_settings_set_enable_2d_canvas_acceleration(settings, FALSE);
  }
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);

  // The context, the content manager and the automation flag can be set only during construction,
  // hence g_object_new with properties instead of setters afterwards.
  w->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_, "user-content-manager",
                                         content, "settings", settings, "is-controlled-by-automation",
                                         automation_ ? TRUE : FALSE, nullptr));
  // The view holds its own references by now, so the local ones are given up.
  g_object_unref(content);
  g_object_unref(settings);

  w->window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  // A borrowed pointer with no destroy notifier: the AppWindow stays owned by windows_, and
  // on_window_destroyed erases it there.
  g_object_set_data(G_OBJECT(w->window), "korvenast-window", w.get());
  gtk_window_set_title(w->window, spec.title.c_str());
  gtk_window_set_default_size(w->window, spec.width, spec.height);
  GdkGeometry geometry{};
  geometry.min_width = spec.min_width;
  geometry.min_height = spec.min_height;
  gtk_window_set_geometry_hints(w->window, nullptr, &geometry, GDK_HINT_MIN_SIZE);
  // A position counts only when both coordinates are given; one alone is ignored.
  if (spec.x && spec.y) gtk_window_move(w->window, *spec.x, *spec.y);
  // Four bytes per pixel: an icon_size of 32 would need 32 * 32 * 4 = 4096 bytes. With another
  // length the window keeps the default icon. The pixbuf borrows these bytes without copying them,
  // so they must stay in place as long as a window uses the icon.
  if (context_.icon_rgba.size() == AppContext::icon_size * AppContext::icon_size * 4) {
    GdkPixbuf* icon =
        gdk_pixbuf_new_from_data(context_.icon_rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, AppContext::icon_size,
                                 AppContext::icon_size, AppContext::icon_size * 4, nullptr, nullptr);
    gtk_window_set_icon(w->window, icon);
    g_object_unref(icon);
  }
  gtk_container_add(GTK_CONTAINER(w->window), GTK_WIDGET(w->view));

  // The handlers are connected before the first load, so its policy decision and its start are
  // already seen.
  g_signal_connect(w->window, "delete-event", G_CALLBACK(on_delete_event), this);
  g_signal_connect(w->window, "destroy", G_CALLBACK(+[](GtkWidget* widget, gpointer self) {
                     static_cast<Host*>(self)->on_window_destroyed(widget);
                   }),
                   this);
  g_signal_connect(w->view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  g_signal_connect(w->view, "create", G_CALLBACK(on_create), nullptr);
  g_signal_connect(w->view, "context-menu", G_CALLBACK(on_context_menu), nullptr);
  g_signal_connect(w->view, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(w->view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
  connect_file_drops(*this, *w);

  // The map must hold the window before loading starts, because the view's handlers find it
  // through window_for_view. The raw pointer is taken first, since the move empties w.
  AppWindow* raw = w.get();
  windows_.emplace(spec.label, std::move(w));
  webkit_web_view_load_uri(raw->view, spec.url.c_str());
  gtk_widget_show_all(GTK_WIDGET(raw->window));
  return raw;
}

AppWindow* Host::window(std::string_view label) {
  const auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second.get();
}

AppWindow* Host::window_for_view(WebKitWebView* view) {
  for (auto& [label, w] : windows_) {
    if (w->view == view) return w.get();
  }
  return nullptr;
}

// Returns copies, so a caller may open or close windows while going through the list.
std::vector<std::string> Host::window_labels() const {
  std::vector<std::string> labels;
  for (const auto& [label, w] : windows_) labels.push_back(label);
  return labels;
}

// Asking leaves the window open until something calls destroy_window. A page that isn't ready or
// doesn't listen could never answer, so its window is destroyed at once.
void Host::request_close(AppWindow& w) {
  if (w.close_listener && w.page_ready) {
    deliver(w, event_script("window:close-requested", Json::object()));
  } else {
    destroy_window(w);
  }
}

// The destroy signal runs on_window_destroyed, which erases the AppWindow, so w must not be used
// after this call.
void Host::destroy_window(AppWindow& w) { gtk_widget_destroy(GTK_WIDGET(w.window)); }

void Host::on_window_destroyed(GtkWidget* widget) {
  for (auto it = windows_.begin(); it != windows_.end(); ++it) {
    if (GTK_WIDGET(it->second->window) == widget) {
      // A pending drag-leave source would otherwise fire after its window's record is gone.
      if (it->second->pending_drag_leave) g_source_remove(it->second->pending_drag_leave);
      // Must come before the erase, which frees the label passed here. The erase also invalidates
      // the iterator, hence the break.
      on_page_gone_(*this, it->first);
      windows_.erase(it);
      break;
    }
  }
  if (windows_.empty()) quit();
}

// Held events and the recovery note are left alone, so they outlast the page and are there for the
// next one.
void Host::forget_page(AppWindow& w) {
  w.page_ready = false;
  w.close_listener = false;
  w.open_files.clear();
  on_page_gone_(*this, w.label);
}

void Host::restart_lost_page(AppWindow& w, WebKitWebProcessTerminationReason reason) {
  // A page lost again soon after it came back may be lost to one of its files: it comes back empty then, rather
  // than opening them into the same end over and over.
  constexpr std::chrono::minutes kSoonAfter{1};
  const auto now = std::chrono::steady_clock::now();
  // Measured from the latest loss, not the first: losses at 0, 50 and 100 seconds make both the
  // second and the third count as again, since each gap is under a minute. The steady clock keeps
  // changes of the system time out of it.
  const bool again = w.lost_at && now - *w.lost_at < kSoonAfter;
  w.lost_at = now;
  const char* cause = reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "memory"
                      : reason == WEBKIT_WEB_PROCESS_CRASHED             ? "crashed"
                                                                         : "ended";
  // The files are copied before the load below, whose start runs forget_page and clears
  // open_files.
  w.recovery = Json{{"cause", cause}, {"again", again}, {"files", again ? std::vector<std::string>{} : w.open_files}};
  // The plain page address: a torn-off window's address names a hand-off that was taken long ago.
  webkit_web_view_load_uri(w.view, (std::string(kPageOrigin) + "/" + context_.main_window.page).c_str());
}

#ifdef KORVENAST_AUTOMATION
// The start-up benchmark times exec to the main page's first listener without a driver: test builds write that
// moment (wall-clock milliseconds) to the file KORVENAST_READY_STAMP names.
static void stamp_first_page_ready() {
  static bool stamped = false;
  const char* file = std::getenv("KORVENAST_READY_STAMP");
  if (stamped || !file) return;
  // Set before the file is opened, so a reload of the main page doesn't overwrite the stamp and a
  // failed open isn't retried.
  stamped = true;
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  if (std::FILE* out = std::fopen(file, "we")) {
    std::fprintf(out, "%lld\n", static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count()));
    std::fclose(out);
  }
}
#endif

// Further calls do nothing until forget_page resets the flag, so a page may report itself more
// than once.
void Host::mark_page_ready(AppWindow& w) {
  if (w.page_ready) return;
  w.page_ready = true;
#ifdef KORVENAST_AUTOMATION
  if (w.label == "main") stamp_first_page_ready();
#endif
  // Sent in the order they were held and without waiting for results, then cleared so that a later
  // page doesn't get them again.
  for (std::string& script : w.held_events) {
    webkit_web_view_evaluate_javascript(w.view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
  }
  w.held_events.clear();
}

}  // namespace korvenast::platform
