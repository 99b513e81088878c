/*
 * Fills one AppContext with the program's fixed identity, window, page policy and updater
 * settings, and attaches the embedded page files, script digests and icon.
 */
#include "lib/app_context.hpp"

#include "lib/embedded_files.hpp"

namespace korvenast {

AppContext build_app_context() {
  AppContext context;
  context.identifier = "com.korvenast.desktop";
  context.product_name = "Korvenast";
  context.version = "1.0.6";
  context.description = "Open, mark up, fill, sign and assemble PDF documents for construction and field work";
  // Needs product_name set above, as the title is copied from it.
  context.main_window = WindowConfig{
      .label = "main",
      .page = "index.html",
      .title = context.product_name,
      .width = 1400,
      .height = 900,
      .min_width = 900,
      .min_height = 600,
  };
  // 'wasm-unsafe-eval' lets the page compile WebAssembly while eval of script text stays barred.
  context.content_security_policy =
      "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self' 'unsafe-inline'; img-src 'self' "
      "data: blob:; font-src 'self' data:; connect-src 'self' ipc: http://ipc.localhost; worker-src 'self' blob:; "
      "object-src 'none'; base-uri 'self'; form-action 'self'; frame-src 'none'";
  context.updater = UpdaterSettings{.endpoint = KORVENAST_UPDATE_ENDPOINT, .public_key = KORVENAST_UPDATE_PUBLIC_KEY};
  // These three are spans: the context owns none of the bytes, which must outlive it.
  context.page_files = embedded_page_files();
  context.script_digests = embedded_script_digests();
  context.icon_rgba = embedded_window_icon();
  return context;
}

}  // namespace korvenast
