#include "platform/host.hpp"

#include <libsoup/soup.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lib/capability.hpp"
#include "lib/fatal.hpp"
#include "lib/page_files.hpp"
#include "lib/text.hpp"
#include "platform/gobject_ptr.hpp"
#include "platform/ui_queue.hpp"

namespace korvenast::platform {
namespace {

Host* g_host = nullptr;

std::string dump_js(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

std::string event_script(std::string_view event, const Json& payload) {
  return "window.__KORVENAST_BRIDGE__&&window.__KORVENAST_BRIDGE__.event(" + dump_js(Json(std::string(event))) +
         "," + dump_js(payload) + ")";
}

bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool is_own_page_uri(const char* uri) {
  return uri && starts_with(uri, std::string(Host::origin) + "/");
}

// Answers one scheme request with a body, status and headers; takes the bytes over without copying.
void finish_request(WebKitURISchemeRequest* request, guint status, Bytes body, const std::string& content_type,
                    const std::vector<std::pair<std::string, std::string>>& headers) {
  auto* owned = new Bytes(std::move(body));
  GBytes* bytes = g_bytes_new_with_free_func(owned->data(), owned->size(),
                                             [](gpointer p) { delete static_cast<Bytes*>(p); }, owned);
  auto stream = adopt(g_memory_input_stream_new_from_bytes(bytes));
  const auto size = static_cast<gint64>(g_bytes_get_size(bytes));
  g_bytes_unref(bytes);
  auto response = adopt(webkit_uri_scheme_response_new(stream.get(), size));
  webkit_uri_scheme_response_set_status(response.get(), status, nullptr);
  if (!content_type.empty()) webkit_uri_scheme_response_set_content_type(response.get(), content_type.c_str());
  SoupMessageHeaders* map = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  if (!content_type.empty()) soup_message_headers_replace(map, "Content-Type", content_type.c_str());
  soup_message_headers_replace(map, "Access-Control-Allow-Origin", std::string(Host::origin).c_str());
  for (const auto& [name, value] : headers) soup_message_headers_replace(map, name.c_str(), value.c_str());
  webkit_uri_scheme_response_set_http_headers(response.get(), map);
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

Bytes json_bytes(const Json& value) {
  const std::string text = dump_js(value);
  return Bytes(text.begin(), text.end());
}

void finish_json(WebKitURISchemeRequest* request, guint status, const Json& value) {
  finish_request(request, status, json_bytes(value), "application/json", {});
}

// Replies to a command request from any thread, through the UI queue.
class SchemeReplySink final : public ReplySink {
 public:
  explicit SchemeReplySink(WebKitURISchemeRequest* request)
      : request_(static_cast<WebKitURISchemeRequest*>(g_object_ref(request)), g_object_unref) {}
  void deliver(CommandReply reply) override {
    post_to_ui([request = std::move(request_), reply = std::make_shared<CommandReply>(std::move(reply))] {
      if (auto* value = std::get_if<ReplyValue>(reply.get())) {
        finish_json(request.get(), 200, value->value);
      } else if (auto* bytes = std::get_if<ReplyBytes>(reply.get())) {
        finish_request(request.get(), 200, std::move(bytes->bytes), "application/octet-stream", {});
      } else {
        finish_json(request.get(), 400, Json(std::get<Error>(*reply).text));
      }
    });
  }

 private:
  std::shared_ptr<WebKitURISchemeRequest> request_;
};

Bytes read_body(WebKitURISchemeRequest* request) {
  Bytes body;
  GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
  if (!stream) return body;
  auto owned = adopt(stream);
  guint8 chunk[1 << 16];
  for (;;) {
    const gssize n = g_input_stream_read(stream, chunk, sizeof chunk, nullptr, nullptr);
    if (n <= 0) break;
    body.insert(body.end(), chunk, chunk + n);
  }
  return body;
}

std::string header(WebKitURISchemeRequest* request, const char* name) {
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  const char* value = headers ? soup_message_headers_get_one(headers, name) : nullptr;
  return value ? value : "";
}

const char* kLabelScript = "Object.defineProperty(window,'__KORVENAST_LABEL__',{value:%s,writable:false});";

gboolean on_delete_event(GtkWidget* widget, GdkEvent*, gpointer) {
  if (auto* w = static_cast<AppWindow*>(g_object_get_data(G_OBJECT(widget), "korvenast-window"))) {
    g_host->request_close(*w);
  }
  return TRUE;
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      auto* action = webkit_navigation_policy_decision_get_navigation_action(
          WEBKIT_NAVIGATION_POLICY_DECISION(decision));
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
  if (!webkit_hit_test_result_context_is_editable(hit) && !webkit_hit_test_result_context_is_selection(hit)) {
    return TRUE;
  }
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
      default:
        webkit_context_menu_remove(menu, item);
    }
  }
  g_list_free(items);
  return FALSE;
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (event != WEBKIT_LOAD_STARTED) return;
  if (AppWindow* w = g_host->window_for_view(view)) g_host->forget_page(*w);
}

}  // namespace

void ApplicationBuilder::plugin(std::unique_ptr<Plugin> plugin) {
  std::erase_if(plugins_, [&](const auto& p) { return p->name() == plugin->name(); });
  plugins_.push_back(std::move(plugin));
}

Host::Host(ApplicationBuilder& builder, AppContext context, bool automation)
    : context_(std::move(context)),
      paths_(AppPaths::resolve(context_.identifier)),
      state_(builder.state_),
      plugins_(builder.plugins_),
      router_(builder.router_),
      hook_(builder.hook_),
      automation_(automation) {
  g_host = this;
  for (const auto& p : plugins_) page_scripts_ += p->page_script();
}

void Host::setup_plugins() {
  for (const auto& p : plugins_) p->setup(*this);
}

void Host::start() {
  web_context_ = webkit_web_context_new();
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context_);
  for (const char* scheme : {"korvenast", "ipc"}) {
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
  }
  webkit_web_context_register_uri_scheme(
      web_context_, "korvenast",
      [](WebKitURISchemeRequest* request, gpointer self) { static_cast<Host*>(self)->serve_page_file(request); },
      this, nullptr);
  webkit_web_context_register_uri_scheme(
      web_context_, "ipc",
      [](WebKitURISchemeRequest* request, gpointer self) { static_cast<Host*>(self)->serve_command(request); }, this,
      nullptr);
  webkit_web_context_set_cache_model(web_context_, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);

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
                                          AppWindow* main = static_cast<Host*>(self)->window("main");
                                          return main ? main->view : nullptr;
                                        }),
                                        self);
                     }),
                     this);
  }

  const WindowConfig& main = context_.main_window;
  auto created = create_window(WindowSpec{.label = main.label,
                                          .url = std::string(origin) + "/" + main.page,
                                          .title = main.title,
                                          .width = main.width,
                                          .height = main.height,
                                          .min_width = main.min_width,
                                          .min_height = main.min_height});
  if (!created) fatal_error("Failed to setup app: " + created.error());
  // Runs before the loop turns, so before the page's first request is served.
  hook_(*this);
}

Result<AppWindow*> Host::create_window(const WindowSpec& spec) {
  if (windows_.count(spec.label)) return fail("a window with the label `" + spec.label + "` already exists");
  if (!is_own_page_uri(spec.url.c_str())) return fail("url must be a page of the application");

  auto w = std::make_unique<AppWindow>();
  w->label = spec.label;

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  const std::string label_script = [&] {
    char buf[512];
    std::snprintf(buf, sizeof buf, kLabelScript, dump_js(Json(spec.label)).c_str());
    return std::string(buf);
  }();
  for (const std::string& source : {label_script, page_scripts_}) {
    if (source.empty()) continue;
    WebKitUserScript* script =
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
  }

  WebKitSettings* settings = webkit_settings_new();
#ifndef NDEBUG
  webkit_settings_set_enable_developer_extras(settings, TRUE);
#endif
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);

  w->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_, "user-content-manager",
                                         content, "settings", settings, "is-controlled-by-automation",
                                         automation_ ? TRUE : FALSE, nullptr));
  g_object_unref(content);
  g_object_unref(settings);

  w->window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  g_object_set_data(G_OBJECT(w->window), "korvenast-window", w.get());
  gtk_window_set_title(w->window, spec.title.c_str());
  gtk_window_set_default_size(w->window, spec.width, spec.height);
  GdkGeometry geometry{};
  geometry.min_width = spec.min_width;
  geometry.min_height = spec.min_height;
  gtk_window_set_geometry_hints(w->window, nullptr, &geometry, GDK_HINT_MIN_SIZE);
  if (spec.x && spec.y) gtk_window_move(w->window, *spec.x, *spec.y);
  if (context_.icon_rgba.size() == AppContext::icon_size * AppContext::icon_size * 4) {
    GdkPixbuf* icon = gdk_pixbuf_new_from_data(context_.icon_rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8,
                                               AppContext::icon_size, AppContext::icon_size,
                                               AppContext::icon_size * 4, nullptr, nullptr);
    gtk_window_set_icon(w->window, icon);
    g_object_unref(icon);
  }
  gtk_container_add(GTK_CONTAINER(w->window), GTK_WIDGET(w->view));

  g_signal_connect(w->window, "delete-event", G_CALLBACK(on_delete_event), nullptr);
  g_signal_connect(w->window, "destroy",
                   G_CALLBACK(+[](GtkWidget* widget, gpointer self) {
                     static_cast<Host*>(self)->on_window_destroyed(widget);
                   }),
                   this);
  g_signal_connect(w->view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  g_signal_connect(w->view, "create", G_CALLBACK(on_create), nullptr);
  g_signal_connect(w->view, "context-menu", G_CALLBACK(on_context_menu), nullptr);
  g_signal_connect(w->view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
  connect_file_drops(*this, *w);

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

std::vector<std::string> Host::window_labels() const {
  std::vector<std::string> labels;
  for (const auto& [label, w] : windows_) labels.push_back(label);
  return labels;
}

void Host::request_close(AppWindow& w) {
  if (w.close_listener && w.page_ready) {
    deliver(w, event_script("window:close-requested", Json::object()));
  } else {
    destroy_window(w);
  }
}

void Host::destroy_window(AppWindow& w) { gtk_widget_destroy(GTK_WIDGET(w.window)); }

void Host::on_window_destroyed(GtkWidget* widget) {
  for (auto it = windows_.begin(); it != windows_.end(); ++it) {
    if (GTK_WIDGET(it->second->window) == widget) {
      if (it->second->pending_drag_leave) g_source_remove(it->second->pending_drag_leave);
      windows_.erase(it);
      break;
    }
  }
  if (windows_.empty()) quit();
}

void Host::quit() { gtk_main_quit(); }

void Host::mark_page_ready(AppWindow& w) {
  if (w.page_ready) return;
  w.page_ready = true;
  for (std::string& script : w.held_events) {
    webkit_web_view_evaluate_javascript(w.view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
  }
  w.held_events.clear();
}

void Host::forget_page(AppWindow& w) {
  w.page_ready = false;
  w.close_listener = false;
}

void Host::deliver(AppWindow& w, std::string script) {
  if (!w.page_ready) {
    w.held_events.push_back(std::move(script));
    return;
  }
  webkit_web_view_evaluate_javascript(w.view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

void Host::emit(std::string_view event, Json payload) {
  post_to_ui([this, script = event_script(event, payload)] {
    for (auto& [label, w] : windows_) deliver(*w, script);
  });
}

void Host::emit_to(std::string_view label, std::string_view event, Json payload) {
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
  std::vector<GtkWidget*> widgets;
  for (auto& [label, w] : windows_) widgets.push_back(GTK_WIDGET(w->window));
  for (GtkWidget* widget : widgets) gtk_widget_destroy(widget);
}

void Host::prepare_restart() {
  for (const auto& p : plugins_) p->before_restart();
}

Plugin* Host::plugin(std::string_view name) {
  for (const auto& p : plugins_) {
    if (p->name() == name) return p.get();
  }
  return nullptr;
}

void Host::serve_page_file(WebKitURISchemeRequest* request) {
  PageFileAnswer answer = korvenast::serve_page_file(context_, webkit_uri_scheme_request_get_uri(request));
  std::vector<std::pair<std::string, std::string>> headers;
  if (answer.content_security_policy) headers.emplace_back("Content-Security-Policy", *answer.content_security_policy);
  const guint status = answer.data.empty() ? 404 : 200;
  finish_request(request, status, std::move(answer.data), answer.content_type, headers);
}

void Host::serve_command(WebKitURISchemeRequest* request) {
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  AppWindow* caller = view ? window_for_view(view) : nullptr;
  if (!caller || !is_own_page_uri(webkit_web_view_get_uri(view)) || header(request, "Origin") != origin) {
    finish_json(request, 403, Json("forbidden origin"));
    return;
  }
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  if (method && std::strcmp(method, "OPTIONS") == 0) {
    finish_request(request, 204, {}, "",
                   {{"Access-Control-Allow-Methods", "POST"},
                    {"Access-Control-Allow-Headers", "content-type, x-path"},
                    {"Access-Control-Max-Age", "86400"}});
    return;
  }
  if (!method || std::strcmp(method, "POST") != 0) {
    finish_json(request, 405, Json("method not allowed"));
    return;
  }

  CommandRequest command;
  command.name = utf8_lossy(percent_decode_bytes(webkit_uri_scheme_request_get_path(request)));
  if (starts_with(command.name, "/")) command.name.erase(0, 1);
  Bytes body = read_body(request);
  if (starts_with(header(request, "Content-Type"), "application/octet-stream")) {
    command.body = std::move(body);
  } else if (body.empty()) {
    command.body = Json::object();
  } else {
    Json parsed = Json::parse(body.begin(), body.end(), nullptr, false);
    if (parsed.is_discarded()) {
      finish_json(request, 400, Json("invalid args: the request body is not valid JSON"));
      return;
    }
    command.body = std::move(parsed);
  }
  if (SoupMessageHeaders* map = webkit_uri_scheme_request_get_http_headers(request)) {
    SoupMessageHeadersIter iter;
    soup_message_headers_iter_init(&iter, map);
    const char *name, *value;
    while (soup_message_headers_iter_next(&iter, &name, &value)) command.headers.add(name, value);
  }
  command.app = this;
  command.reply = std::make_shared<ReplyHandle>(std::make_unique<SchemeReplySink>(request));

  if (starts_with(command.name, "plugin:")) {
    const std::string full = command.name;
    const auto bar = full.find('|');
    const std::string group = full.substr(7, bar == std::string::npos ? std::string::npos : bar - 7);
    PluginCall call{bar == std::string::npos ? "" : full.substr(bar + 1),
                    std::holds_alternative<Json>(command.body) ? std::get<Json>(command.body) : Json::object(),
                    caller, command.reply};
    if (!call.args.is_object()) call.args = Json::object();
    if (!capability_covers_window(caller->label) || !capability_admits(full)) {
      call.reply->send(Error{full + " not allowed"});
      return;
    }
    if (handle_framework_command(*this, group, call)) return;
    if (Plugin* p = plugin(group); p && p->handle(call)) return;
    call.reply->send(Error{full + " not allowed"});
    return;
  }

  const std::string name = command.name;
  auto reply = command.reply;
  if (!router_(std::move(command))) reply->send(Error{"Command " + name + " not found"});
}

}  // namespace korvenast::platform
