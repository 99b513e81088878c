// The framework's own services for the page: application, events, windows and web views.

#include <gdk/gdk.h>

#include "lib/arguments.hpp"
#include "lib/capability.hpp"
#include "platform/host.hpp"
#include "platform/page_origin.hpp"
#include "platform/plugin_args.hpp"

namespace korvenast::platform {
namespace {

// The window a call names with `label`, else the calling window.
AppWindow* target_window(Host& host, PluginCall& call) {
  // A label that is not a string counts as absent. A string is looked up as given, with no
  // fallback to the calling window when nothing matches.
  if (const auto it = call.args.find("label"); it != call.args.end() && it->is_string()) {
    return host.window(it->get<std::string>());
  }
  return call.window;
}

int scale_of(AppWindow& w) { return gtk_widget_get_scale_factor(GTK_WIDGET(w.window)); }

// Both turn GTK's logical pixels into device pixels: a width of 1200 at scale 2 is reported as
// 2400.
Json position(int x, int y, int scale) { return {{"x", x * scale}, {"y", y * scale}}; }
Json size(int width, int height, int scale) { return {{"width", width * scale}, {"height", height * scale}}; }

// The handlers here share one contract: true means the call has been answered, false means the
// command is unknown and no reply was sent.
bool handle_app(Host& host, PluginCall& call) {
  if (call.command == "version") {
    call.reply->send(reply_value(host.context().version));
  } else if (call.command == "identifier") {
    call.reply->send(reply_value(host.context().identifier));
  } else {
    return false;
  }
  return true;
}

bool handle_event(Host& host, PluginCall& call) {
  const auto event = optional_string_arg(call.args, "event");
  if (call.command == "listen" || call.command == "unlisten") {
    if (!event) {
      call.reply->send(reply_error("event name missing"));
      return true;
    }
    // Only this event name is recorded on the window; listening to other events leaves no trace
    // here.
    if (*event == "window:close-requested") call.window->close_listener = call.command == "listen";
    call.reply->send(reply_value(nullptr));
    // Host::deliver holds events back until the page is ready, and a listen to any event shows
    // that the page can now take them.
    if (call.command == "listen") host.mark_page_ready(*call.window);
  } else if (call.command == "emit" || call.command == "emit_to") {
    if (!event) {
      call.reply->send(reply_error("event name missing"));
      return true;
    }
    // A missing payload is sent as null.
    const Json payload = call.args.value("payload", Json());
    if (call.command == "emit") {
      host.emit(*event, payload);
    } else {
      const auto target = optional_string_arg(call.args, "target");
      // Checked here because Host::emit_to silently drops an event for an unknown label, whereas
      // the page should learn of it.
      if (!target || !host.window(*target)) {
        call.reply->send(reply_error("no window with the label " + target.value_or("")));
        return true;
      }
      host.emit_to(*target, *event, payload);
    }
    call.reply->send(reply_value(nullptr));
  } else {
    return false;
  }
  return true;
}

bool handle_window(Host& host, PluginCall& call) {
  const std::string& c = call.command;
  // Answered before the window lookup, since it concerns no single window.
  if (c == "get_all_windows") {
    call.reply->send(reply_value(host.window_labels()));
    return true;
  }
  AppWindow* w = target_window(host, call);
  if (!w) {
    call.reply->send(reply_error("window not found"));
    return true;
  }
  GtkWindow* window = w->window;
  // Null until the window is realized. The queries below then report position (0, 0), an outer
  // size of 0 by 0 and not minimised.
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
  const int scale = scale_of(*w);
  Json result = nullptr;
  if (c == "inner_position" || c == "outer_position") {
    int x = 0, y = 0;
    if (gdk) {
      if (c == "inner_position") {
        gdk_window_get_origin(gdk, &x, &y);
      } else {
        // The frame extents include the window manager's title bar and borders, unlike the origin
        // used for the inner position.
        GdkRectangle frame;
        gdk_window_get_frame_extents(gdk, &frame);
        x = frame.x;
        y = frame.y;
      }
    }
    result = position(x, y, scale);
  } else if (c == "inner_size") {
    // Measured on the web view rather than the window, so it is the area the page itself has.
    GtkAllocation allocation;
    gtk_widget_get_allocation(GTK_WIDGET(w->view), &allocation);
    result = size(allocation.width, allocation.height, scale);
  } else if (c == "outer_size") {
    GdkRectangle frame{0, 0, 0, 0};
    if (gdk) gdk_window_get_frame_extents(gdk, &frame);
    result = size(frame.width, frame.height, scale);
  } else if (c == "scale_factor") {
    result = scale;
  } else if (c == "cursor_position") {
    GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
    int x = 0, y = 0;
    // Without a seat or a pointer the position stays (0, 0).
    if (GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr) {
      gdk_device_get_position(pointer, nullptr, &x, &y);
    }
    result = position(x, y, scale);
  } else if (c == "is_minimized") {
    result = gdk && (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_ICONIFIED) != 0;
  } else if (c == "is_focused") {
    result = gtk_window_is_active(window) != FALSE;
  } else if (c == "is_visible") {
    result = gtk_widget_get_visible(GTK_WIDGET(window)) != FALSE;
  } else if (c == "title") {
    const char* title = gtk_window_get_title(window);
    // GTK returns null for a window without a title, which a C string value cannot hold.
    result = title ? title : "";
  } else if (c == "unminimize") {
    gtk_window_deiconify(window);
  } else if (c == "set_focus") {
    gtk_window_present_with_time(window, GDK_CURRENT_TIME);
  } else if (c == "set_title") {
    gtk_window_set_title(window, string_arg(call.args, "title").c_str());
  } else if (c == "close") {
    // The reply goes first, since the window being closed may be the one whose page is waiting for
    // it. The same holds for destroy.
    call.reply->send(reply_value(nullptr));
    host.request_close(*w);
    return true;
  } else if (c == "destroy") {
    call.reply->send(reply_value(nullptr));
    host.destroy_window(*w);
    return true;
  } else {
    return false;
  }
  // Queries arrive here with their value; the commands that only act leave the result null.
  call.reply->send(reply_value(std::move(result)));
  return true;
}

// What the calling page says it has open, kept so that a page lost with its web process comes back with it.
Result<std::vector<std::string>> open_file_paths(const Json& args) {
  constexpr std::size_t kMaxFiles = 1000;
  const auto it = args.find("paths");
  // Exactly 1000 paths are accepted and 1001 are refused; an empty list is valid.
  if (it == args.end() || !it->is_array() || it->size() > kMaxFiles) {
    return fail("paths must be a list of at most " + std::to_string(kMaxFiles) + " paths");
  }
  std::vector<std::string> paths;
  for (const Json& path : *it) {
    // One bad entry refuses the whole list, so the page never has just part of it recorded.
    if (!path.is_string() || page_path_refusal(path.get_ref<const std::string&>())) {
      return fail("paths must be absolute paths");
    }
    paths.push_back(path.get<std::string>());
  }
  return paths;
}

// Works on the calling window and ignores any label, so a page can neither set nor take another
// window's state.
bool handle_page_recovery(PluginCall& call) {
  AppWindow& w = *call.window;
  if (call.command == "set_open_files") {
    auto paths = open_file_paths(call.args);
    // Replaces the earlier list entirely; a refused call leaves that list as it was.
    if (paths) w.open_files = std::move(*paths);
    call.reply->send(paths ? reply_value(nullptr) : reply_error(paths.error()));
  } else if (call.command == "take_recovery") {
    // Handed out once: after the reset, a second call gets null.
    call.reply->send(reply_value(w.recovery.value_or(nullptr)));
    w.recovery.reset();
  } else {
    return false;
  }
  return true;
}

bool handle_webview(Host& host, PluginCall& call) {
  if (handle_page_recovery(call)) return true;
  if (call.command != "create_webview_window") return false;
  const auto label = optional_string_arg(call.args, "label");
  // The label "main" is refused even if the capability covers it, because it names the window that
  // Host::present_main_window looks up.
  if (!label || !capability_covers_window(*label) || *label == "main") {
    call.reply->send(reply_error("window labels are \"doc-\" followed by an id"));
    return true;
  }
  std::string url = string_arg(call.args, "url");
  if (url.empty()) url = "index.html";
  // A relative address is placed under the page origin, with or without its leading slash:
  // "/view.html" and "view.html" give the same result.
  if (url.find("://") == std::string::npos)
    url = std::string(kPageOrigin) + "/" + (url[0] == '/' ? url.substr(1) : url);
  WindowSpec spec{.label = *label,
                  .url = url,
                  .title = optional_string_arg(call.args, "title").value_or(host.context().product_name),
                  .width = int_arg(call.args, "width", 1200),
                  .height = int_arg(call.args, "height", 850),
                  .min_width = int_arg(call.args, "minWidth", 900),
                  .min_height = int_arg(call.args, "minHeight", 600)};
  // A position needs both coordinates; one alone is ignored and the spec keeps its defaults.
  if (call.args.contains("x") && call.args.contains("y")) {
    spec.x = int_arg(call.args, "x", 0);
    spec.y = int_arg(call.args, "y", 0);
  }
  auto created = host.create_window(spec);
  call.reply->send(created ? reply_value(nullptr) : reply_error(created.error()));
  return true;
}

}  // namespace

// Returns false for an unknown group as well as an unknown command, in both cases with no reply
// sent, so the caller still has to answer.
bool handle_framework_command(Host& host, std::string_view group, PluginCall& call) {
  if (group == "app") return handle_app(host, call);
  if (group == "event") return handle_event(host, call);
  if (group == "window") return handle_window(host, call);
  if (group == "webview") return handle_webview(host, call);
  return false;
}

}  // namespace korvenast::platform
