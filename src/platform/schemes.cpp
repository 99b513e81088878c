// The two schemes: page files from memory, and commands from our own pages.

#include <libsoup/soup.h>

#include <cstring>

#include "lib/arguments.hpp"
#include "lib/capability.hpp"
#include "lib/page_files.hpp"
#include "lib/text.hpp"
#include "platform/gobject_ptr.hpp"
#include "platform/host.hpp"
#include "platform/page_origin.hpp"
#include "platform/ui_queue.hpp"

namespace korvenast::platform {
namespace {

// Answers one scheme request with a body, status and headers; takes the bytes over without copying.
void finish_request(WebKitURISchemeRequest* request, guint status, Bytes body, const std::string& content_type,
                    const std::vector<std::pair<std::string, std::string>>& headers) {
  // The bytes move into a heap object that the GBytes points into; its free function deletes that
  // object when the last reference is gone.
  auto* owned = new Bytes(std::move(body));
  GBytes* bytes = g_bytes_new_with_free_func(
      owned->data(), owned->size(), [](gpointer p) { delete static_cast<Bytes*>(p); }, owned);
  auto stream = adopt(g_memory_input_stream_new_from_bytes(bytes));
  const auto size = static_cast<gint64>(g_bytes_get_size(bytes));
  // The stream keeps its own reference, so this one can go; the size had to be read before.
  g_bytes_unref(bytes);
  auto response = adopt(webkit_uri_scheme_response_new(stream.get(), size));
  webkit_uri_scheme_response_set_status(response.get(), status, nullptr);
  if (!content_type.empty()) webkit_uri_scheme_response_set_content_type(response.get(), content_type.c_str());
  // The response takes ownership of this map when it is set below, so it is not freed here.
  SoupMessageHeaders* map = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  if (!content_type.empty()) soup_message_headers_replace(map, "Content-Type", content_type.c_str());
  soup_message_headers_replace(map, "Access-Control-Allow-Origin", std::string(kPageOrigin).c_str());
  // These come last and replace, so a caller's header wins over one of the same name set above.
  for (const auto& [name, value] : headers) soup_message_headers_replace(map, name.c_str(), value.c_str());
  webkit_uri_scheme_response_set_http_headers(response.get(), map);
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

Bytes json_bytes(const Json& value) {
  const std::string text = script_json(value);
  return Bytes(text.begin(), text.end());
}

void finish_json(WebKitURISchemeRequest* request, guint status, const Json& value) {
  finish_request(request, status, json_bytes(value), "application/json", {});
}

// Replies to a command request from any thread, in order with the UI queue.
class SchemeReplySink final : public ReplySink {
 public:
  // Takes a reference of its own, because the answer may come long after the scheme callback has
  // returned.
  explicit SchemeReplySink(WebKitURISchemeRequest* request)
      : request_(static_cast<WebKitURISchemeRequest*>(g_object_ref(request)), g_object_unref) {}
  void deliver(CommandReply reply) override {
    // The request moves into the closure, so the sink can deliver once and the request is released
    // along with the closure. The shared pointer keeps the closure copyable and lets the bytes be
    // moved out although the lambda is not mutable.
    run_on_ui([request = std::move(request_), reply = std::make_shared<CommandReply>(std::move(reply))] {
      if (auto* value = std::get_if<ReplyValue>(reply.get())) {
        finish_json(request.get(), 200, value->value);
      } else if (auto* bytes = std::get_if<ReplyBytes>(reply.get())) {
        finish_request(request.get(), 200, std::move(bytes->bytes), "application/octet-stream", {});
      } else if (auto* json = std::get_if<ReplyJsonText>(reply.get())) {
        // The text is JSON already and goes out as it is, without being parsed or quoted again.
        finish_request(request.get(), 200, Bytes(json->text.begin(), json->text.end()), "application/json", {});
      } else {
        // A failed command is told apart by status 400, with the message as a JSON string.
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
  // The caller owns the returned stream; adopting it releases it when the function returns.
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

}  // namespace

void Host::serve_page_file(WebKitURISchemeRequest* request) {
  PageFileAnswer answer = korvenast::serve_page_file(context_, webkit_uri_scheme_request_get_uri(request), &*prefetch_);
  std::vector<std::pair<std::string, std::string>> headers;
  if (answer.content_security_policy) headers.emplace_back("Content-Security-Policy", *answer.content_security_policy);
  // The status follows from the data alone, so it must be worked out before the next line moves
  // the data away.
  const guint status = answer.data.empty() ? 404 : 200;
  finish_request(request, status, std::move(answer.data), answer.content_type, headers);
}

// Turns a POST from one of our own pages into a command. The caller is checked first, then the
// method, then the body is decoded; names starting with "plugin:" go to the framework or a plugin,
// others to the router. Refusals up to the decoding are sent directly, later ones through the
// reply handle.
void Host::serve_command(WebKitURISchemeRequest* request) {
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  AppWindow* caller = view ? window_for_view(view) : nullptr;
  // A missing view leaves caller null, and the short circuit then keeps the null view from being
  // asked for its address.
  if (!caller || !is_own_page_uri(webkit_web_view_get_uri(view)) || header(request, "Origin") != kPageOrigin) {
    finish_json(request, 403, Json("forbidden origin"));
    return;
  }
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  if (method && std::strcmp(method, "OPTIONS") == 0) {
    // Answers the browser's preflight question, which comes before the real POST because of the
    // custom header and content type. The answer may be cached for 86400 seconds, one day.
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
  // The name travels percent-encoded in the path: "/plugin%3Aprint%7Cprint_pdf" becomes
  // "plugin:print|print_pdf" once decoded and stripped of its slash.
  command.name = utf8_lossy(percent_decode_bytes(webkit_uri_scheme_request_get_path(request)));
  if (command.name.starts_with("/")) command.name.erase(0, 1);
  auto body = decode_request_body(read_body(request),
                                  header(request, "Content-Type").starts_with("application/octet-stream"));
  if (!body) {
    finish_json(request, 400, Json(body.error()));
    return;
  }
  command.body = std::move(*body);
  if (SoupMessageHeaders* map = webkit_uri_scheme_request_get_http_headers(request)) {
    SoupMessageHeadersIter iter;
    soup_message_headers_iter_init(&iter, map);
    const char *name, *value;
    while (soup_message_headers_iter_next(&iter, &name, &value)) command.headers.add(name, value);
  }
  command.window = caller->label;
  command.app = this;
  command.reply = std::make_shared<ReplyHandle>(std::make_unique<SchemeReplySink>(request));

  if (command.name.starts_with("plugin:")) {
    const std::string full = command.name;
    const auto bar = full.find('|');
    // For "plugin:updater|check" the bar is at 14, so the group is the 14 - 7 = 7 characters
    // "updater" and the command is "check". Without a bar, the group is the whole rest and the
    // command is empty.
    const std::string group = full.substr(7, bar == std::string::npos ? std::string::npos : bar - 7);
    Json* args = std::get_if<Json>(&command.body);
    PluginCall call{bar == std::string::npos ? "" : full.substr(bar + 1), args ? std::move(*args) : Json::object(),
                    caller, command.reply};
    // Handlers can rely on an object: a binary body or any other JSON value becomes an empty one.
    if (!call.args.is_object()) call.args = Json::object();
    if (auto key = argument_with_nul(call.args)) {
      call.reply->send(Error{"invalid args `" + *key + "` for command `" + full + "`: " + std::string(kNulRefusal)});
      return;
    }
    // Both must hold, the window being covered and the full name being admitted, before any
    // handler sees the call.
    if (!capability_covers_window(caller->label) || !capability_admits(full)) {
      call.reply->send(Error{full + " not allowed"});
      return;
    }
    // Framework commands are tried first, so a plugin registered under the same group gets just
    // what they decline. A plugin that declines as well ends in the same refusal as an unknown
    // group.
    if (handle_framework_command(*this, group, call)) return;
    if (Plugin* p = plugin(group); p && p->handle(call)) return;
    call.reply->send(Error{full + " not allowed"});
    return;
  }

  // Name and reply are copied out because the command is moved into the router, and both are
  // needed if it finds no match.
  const std::string name = command.name;
  auto reply = command.reply;
  if (!router_(std::move(command))) reply->send(Error{"Command " + name + " not found"});
}

}  // namespace korvenast::platform
