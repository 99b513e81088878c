#include <gtk/gtk.h>

#include <clocale>
#include <cstring>
#include <string_view>

#include "lib/fatal.hpp"
#include "lib/gpu.hpp"
#include "platform/host.hpp"

namespace korvenast::platform {

void ApplicationBuilder::run(AppContext context, int argc, char** argv) {
  // Without a GPU, WebKit's GL painting runs on a software rasteriser whose threads take every core and leave the
  // page's own thread and frames waiting: paint with the CPU there. A choice already in the environment stands.
  // Before any other thread starts, since the environment is not safe to change beside one.
  if (!has_gpu_render_node()) g_setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", FALSE);
  bool automation = false;
#ifdef KORVENAST_AUTOMATION
  for (int i = 1; i < argc; ++i) automation = automation || std::string_view(argv[i]) == "--automation";
#endif
  static Host host(*this, std::move(context), automation);

  // A second launch hands over here and ends, before the display is opened.
  host.setup_plugins();

  // Tab tear-off needs global window positions, which native Wayland does not report.
  gdk_set_allowed_backends("x11,wayland");
  gtk_disable_setlocale();
  std::setlocale(LC_ALL, "");
  std::setlocale(LC_NUMERIC, "C");
  if (!gtk_init_check(&argc, &argv)) fatal_error("Failed to setup app: cannot open display");

  host.start();
  gtk_main();

  on_exit_(host);
  host.background().wait_idle(std::chrono::seconds(2));
  std::fflush(nullptr);
  std::_Exit(0);
}

}  // namespace korvenast::platform
