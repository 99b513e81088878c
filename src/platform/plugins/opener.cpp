/*
 * Hands web addresses and files from the page over to the desktop, and can make this application
 * the default for PDF files. The script added to each page turns certain link clicks into open_url
 * calls, so these pass the same admission check as calls the page makes directly. Work that
 * finishes later carries its reply handle in a heap record that the finishing callback takes over
 * and frees, so the main loop must run for those replies to go out.
 */
#include "platform/plugins/opener.hpp"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include "lib/capability.hpp"
#include "platform/gobject_ptr.hpp"

namespace korvenast::platform {
namespace {

// Links with the target "_blank", or clicked with Ctrl or Shift, on the four web and contact schemes go to the
// system; everything else stays with the page.
constexpr const char* kLinkScript = R"JS((() => {
  window.addEventListener('click', (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const anchor = event.composedPath().find((node) => node instanceof Element && node.nodeName.toUpperCase() === 'A');
    if (!anchor || !anchor.href) return;
    if (anchor.target !== '_blank' && !event.ctrlKey && !event.shiftKey) return;
    let url;
    try { url = new URL(anchor.href); } catch { return; }
    if (!['http:', 'https:', 'mailto:', 'tel:'].includes(url.protocol)) return;
    event.preventDefault();
    fetch('ipc://localhost/' + encodeURIComponent('plugin:opener|open_url'), {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ url: url.href }),
    }).catch(() => {});
  });
})();
)JS";

constexpr const char* kDesktopEntry = "com.korvenast.desktop.desktop";

struct Pending {
  std::shared_ptr<ReplyHandle> reply;
};

// Takes a null error as well and then sends the fallback text. The error stays the caller's to
// clear.
void reply_gerror(const std::shared_ptr<ReplyHandle>& reply, GError* error, const char* fallback) {
  reply->send(reply_error(error && error->message ? error->message : fallback));
}

// GIO notices an entry written a moment ago only once it has rescanned the folder, which for a folder that did not
// exist before takes up to four seconds: a missing entry is looked for again until then.
constexpr int kEntryLookups = 25;
// The first lookup runs at once, so 25 lookups mean up to 24 waits of 250 ms: about 6 seconds,
// past the four that a rescan may take.
constexpr guint kEntryLookupMs = 250;

struct DefaultAppRequest {
  std::shared_ptr<ReplyHandle> reply;
  int lookups_left;
};

// Runs first as a plain call and then as a timer callback. While it returns G_SOURCE_CONTINUE the
// request stays alive; on any other return it has been answered and deleted.
gboolean try_make_default_pdf_app(gpointer data) {
  auto* request = static_cast<DefaultAppRequest*>(data);
  auto info = adopt(g_desktop_app_info_new(kDesktopEntry));
  // The count goes down only when the entry is missing, and the 25th miss falls through to the
  // error below.
  if (!info && --request->lookups_left > 0) return G_SOURCE_CONTINUE;
  std::unique_ptr<DefaultAppRequest> done(request);
  if (!info) {
    done->reply->send(reply_error(std::string("The desktop entry ") + kDesktopEntry + " is not installed"));
    return G_SOURCE_REMOVE;
  }
  GError* error = nullptr;
  if (!g_app_info_set_as_default_for_type(G_APP_INFO(info.get()), "application/pdf", &error)) {
    reply_gerror(done->reply, error, "could not set the default PDF application");
    g_clear_error(&error);
    return G_SOURCE_REMOVE;
  }
  done->reply->send(reply_value(nullptr));
  return G_SOURCE_REMOVE;
}

void make_default_pdf_app(PluginCall& call) {
  auto* request = new DefaultAppRequest{call.reply, kEntryLookups};
  // An entry that is already there is answered without a timer. In that case the request is gone
  // and must not be touched here.
  if (try_make_default_pdf_app(request) == G_SOURCE_CONTINUE) {
    g_timeout_add(kEntryLookupMs, try_make_default_pdf_app, request);
  }
}

void open_url(PluginCall& call) {
  const auto it = call.args.find("url");
  if (it == call.args.end() || !it->is_string()) {
    call.reply->send(reply_error("invalid args `url` for command `open_url`: missing required key url"));
    return;
  }
  const std::string url = it->get<std::string>();
  if (!opener_admits_url(url)) {
    call.reply->send(reply_error("Not allowed to open url " + url));
    return;
  }
  // Handled inside the application and not launched; it comes after the admission check, so
  // opener_admits_url must admit this address too.
  if (url == kDefaultAppsUrl) {
    make_default_pdf_app(call);
    return;
  }
  // The record keeps the reply alive after open_url has returned; the callback owns it from then
  // on.
  g_app_info_launch_default_for_uri_async(
      url.c_str(), nullptr, nullptr,
      [](GObject*, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
        GError* error = nullptr;
        if (g_app_info_launch_default_for_uri_finish(result, &error)) {
          pending->reply->send(reply_value(nullptr));
        } else {
          reply_gerror(pending->reply, error, "could not open the address");
          g_clear_error(&error);
        }
      },
      new Pending{call.reply});
}

void open_folder_of(const std::string& path, const std::shared_ptr<ReplyHandle>& reply) {
  auto file = adopt(g_file_new_for_path(path.c_str()));
  auto parent = adopt(g_file_get_parent(file.get()));
  // The root folder has no parent, so it is opened itself.
  GCharPtr uri(g_file_get_uri(parent ? parent.get() : file.get()));
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri(uri.get(), nullptr, &error)) {
    reply->send(reply_value(nullptr));
  } else {
    reply_gerror(reply, error, "could not open the folder");
    g_clear_error(&error);
  }
}

void reveal_item_in_dir(PluginCall& call) {
  const auto it = call.args.find("path");
  if (it == call.args.end() || !it->is_string()) {
    call.reply->send(reply_error("invalid args `path` for command `reveal_item_in_dir`: missing required key path"));
    return;
  }
  // The path is copied because the call's arguments may be gone by the time the bus answers.
  struct Reveal {
    std::string path;
    std::shared_ptr<ReplyHandle> reply;
  };
  // Gives a reference of our own, which the callback releases through source, the same connection.
  // Without a session bus the folder is opened directly.
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) {
    open_folder_of(it->get<std::string>(), call.reply);
    return;
  }
  auto* reveal = new Reveal{it->get<std::string>(), call.reply};
  auto file = adopt(g_file_new_for_path(reveal->path.c_str()));
  GCharPtr uri(g_file_get_uri(file.get()));
  // Lives on the stack and needs no clearing: g_variant_new consumes its contents.
  GVariantBuilder uris;
  g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
  g_variant_builder_add(&uris, "s", uri.get());
  // The file managers' common interface selects the item; without one, open its folder.
  g_dbus_connection_call(
      bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1", "ShowItems",
      g_variant_new("(ass)", &uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Reveal> reveal(static_cast<Reveal*>(data));
        GError* error = nullptr;
        GVariant* answer = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
        g_object_unref(source);
        if (answer) {
          g_variant_unref(answer);
          reveal->reply->send(reply_value(nullptr));
        } else {
          // A missing file manager service or no answer within 5000 ms ends here. The error is
          // dropped, and the page is told the outcome of opening the folder instead.
          g_clear_error(&error);
          open_folder_of(reveal->path, reveal->reply);
        }
      },
      reveal);
}

class OpenerPlugin final : public Plugin {
 public:
  std::string_view name() const override { return "opener"; }
  std::string page_script() const override { return kLinkScript; }
  bool handle(PluginCall& call) override {
    if (call.command == "open_url") {
      open_url(call);
    } else if (call.command == "reveal_item_in_dir") {
      reveal_item_in_dir(call);
    } else {
      return false;
    }
    return true;
  }
};

}  // namespace

std::unique_ptr<Plugin> make_opener_plugin() { return std::make_unique<OpenerPlugin>(); }

}  // namespace korvenast::platform
