// The reference for the channel benchmark: the least a WebKitGTK program does to show a local page and answer it.
// A page served from memory by a custom scheme, answered by the same scheme at once.
//   minimal_window ready      prints the wall-clock milliseconds when the page's script has run, then ends
//   minimal_window roundtrip  prints the page's timing of 1000 small calls as JSON, then ends
//   minimal_window --automation  (as WebKitWebDriver starts it) waits for the driver's scripts

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Becomes the fragment of the page's address, by which the script picks its branch. It points at a
// literal or into argv, both of which last as long as the program.
const char* mode = "ready";

// Fifty untimed calls come first, so that start-up costs stay out of the figures. Of the 1000
// sorted times, index 500 is taken as the median and index 950 as the 95th percentile; the mean
// comes from the outer clock and so includes the loop's own work.
const char* page_html = R"(<!doctype html><html><head><meta charset="utf-8"><title>Minimal</title></head>
<body><div id="root"><p>Minimal page</p></div><script>
const call = () => fetch('bench://localhost/call', {method: 'POST', headers: {'Content-Type': 'application/json'},
  body: '{}'}).then((r) => r.json());
const report = (path, body) => fetch('bench://localhost/' + path, {method: 'POST', body});
if (location.hash === '#roundtrip') {
  (async () => {
    for (let k = 0; k < 50; k++) await call();
    const times = [];
    const begin = performance.now();
    for (let k = 0; k < 1000; k++) { const t = performance.now(); await call(); times.push(performance.now() - t); }
    const mean = (performance.now() - begin) / 1000;
    times.sort((a, b) => a - b);
    report('done', JSON.stringify({median: times[500], p95: times[950], mean}));
  })();
} else if (location.hash === '#ready') {
  report('ready', '');
}
</script></body></html>)";

void respond(WebKitURISchemeRequest* request, const std::string& body, const char* type) {
  // The stream outlives this call, so it gets its own copy and frees it with g_free. g_strdup
  // stops at a zero byte while the length is the string's full size, so a body must hold none.
  GInputStream* stream = g_memory_input_stream_new_from_data(g_strdup(body.c_str()), gssize(body.size()), g_free);
  webkit_uri_scheme_request_finish(request, stream, gint64(body.size()), type);
  g_object_unref(stream);
}

// Reads until the stream gives 0 at its end or a negative number on an error; either way the bytes
// that came so far are returned. A request without a body gives an empty string.
std::string read_body(WebKitURISchemeRequest* request) {
  std::string body;
  GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
  if (!stream) return body;
  char chunk[4096];
  gssize n;
  while ((n = g_input_stream_read(stream, chunk, sizeof chunk, nullptr, nullptr)) > 0) body.append(chunk, gsize(n));
  g_object_unref(stream);
  return body;
}

// The two reports print, answer and end the main loop; a call and a page load return early and
// leave it running. Every path not named here gets the page, index.html among them.
void serve(WebKitURISchemeRequest* request, gpointer) {
  const std::string path = webkit_uri_scheme_request_get_path(request);
  if (path == "/call") return respond(request, "\"1.0\"", "application/json");
  if (path == "/ready") {
    // Wall-clock time, not a steady clock, so that another process can subtract the moment at
    // which it started this one.
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    std::printf("%lld\n", static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count()));
  } else if (path == "/done") {
    std::printf("%s\n", read_body(request).c_str());
  } else {
    return respond(request, page_html, "text/html");
  }
  std::fflush(stdout);
  respond(request, "", "text/plain");
  gtk_main_quit();
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (argc > 1) mode = argv[1];
  const bool driven = std::strcmp(mode, "--automation") == 0;
  // The page knows no "driven" fragment, so its script starts nothing by itself and leaves the
  // view to the driver.
  if (driven) mode = "driven";
  WebKitWebContext* context = webkit_web_context_get_default();
  webkit_web_context_register_uri_scheme(context, "bench", serve, nullptr, nullptr);
  webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(context), "bench");
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1200, 800);
  // Both properties can be set only while the view is being constructed, hence g_object_new with
  // the property list.
  GtkWidget* view = GTK_WIDGET(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "is-controlled-by-automation", driven, nullptr));
  if (driven) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started",
                     G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, gpointer view) {
                       // The driver asks its session for a view and gets the one already in the
                       // window; the pointer is handed through both handlers as user data.
                       g_signal_connect(
                           session, "create-web-view",
                           G_CALLBACK(+[](WebKitAutomationSession*, gpointer view) { return WEBKIT_WEB_VIEW(view); }),
                           view);
                     }),
                     view);
  }
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  const std::string url = std::string("bench://localhost/index.html#") + mode;
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), url.c_str());
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
