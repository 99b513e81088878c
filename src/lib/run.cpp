#include "lib/run.hpp"

#include <pthread.h>

#include <cstring>
#include <optional>

#include "commands/ai/ai_stream.hpp"
#include "commands/chunked_writes.hpp"
#include "commands/command_table.hpp"
#include "commands/migration.hpp"
#include "commands/sidecar/jobs.hpp"
#include "commands/sidecar/tool_runner.hpp"
#include "lib/app_context.hpp"
#include "lib/atomic_file.hpp"
#include "lib/fatal.hpp"
#include "lib/text.hpp"
#include "platform/application.hpp"
#include "platform/plugins/dialog.hpp"
#include "platform/plugins/opener.hpp"
#include "platform/plugins/print.hpp"
#include "platform/plugins/process.hpp"
#include "platform/plugins/single_instance.hpp"
#include "platform/plugins/updater.hpp"

namespace korvenast {
namespace {

// Runs once the main window exists, before the page's first request is served; it always succeeds.
void setup_hook(App& app) {
  migrate_legacy_app_data(app.paths().app_data_dir, system_keyring());
  if (app.paths().app_data_dir) remove_stale_temporaries(*app.paths().app_data_dir);
}

// A second launch's arguments go to every page; the main window comes to the front.
void on_second_instance(platform::Application& app, const std::vector<std::string>& args, const std::string& cwd) {
  app.emit("single-instance-open", Json{{"args", args}, {"cwd", cwd}});
  app.present_main_window();
}

void* app_thread_entry(void* out) {
  try {
    *static_cast<std::optional<AppContext>*>(out) = build_app_context();
  } catch (const std::exception& e) {
    fatal_error(std::string("the generated configuration failed during its creation: ") + e.what());
  }
  return nullptr;
}

// The configuration is built on a thread of its own with an 8 MiB stack; the main thread waits for it.
AppContext build_context_on_thread() {
  std::optional<AppContext> context;
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, 8 * 1024 * 1024);
  pthread_t thread;
  const int error = pthread_create(&thread, &attributes, app_thread_entry, &context);
  pthread_attr_destroy(&attributes);
  if (error != 0) fatal_error("unable to create thread with 8MiB stack " + system_error_text(error));
  pthread_setname_np(thread, "app-context");
  pthread_join(thread, nullptr);
  if (!context) fatal_error("the generated configuration failed during its creation");
  return std::move(*context);
}

}  // namespace

void run(int argc, char** argv) {
  end_tool_groups_on_termination();
  platform::ApplicationBuilder builder;
  builder.setup_hook(setup_hook);
  builder.plugin(platform::make_single_instance_plugin(on_second_instance));
  builder.plugin(platform::make_opener_plugin());
  builder.plugin(platform::make_dialog_plugin());
  builder.plugin(platform::make_print_plugin());
  builder.plugin(platform::make_updater_plugin());
  builder.plugin(platform::make_process_plugin());
  builder.manage<AiState>();
  builder.manage<SidecarJobs>();
  builder.manage<ChunkedWrites>();
  builder.router([](CommandRequest request) {
    App& app = *request.app;
    return dispatch_command(program_commands(), static_cast<platform::Application&>(app).background(),
                            std::move(request));
  });
  builder.on_page_gone([](App& app, std::string_view window) {
    // Its temporary file goes with it; the file it was to replace stays as it was.
    app.state().get<ChunkedWrites>().abort_owned_by(window);
    ai_uploads_drop_owned_by(app.state().get<AiState>(), window);
  });
  builder.on_exit([](App& app) {
    app.state().get<SidecarJobs>().cancel_all();
    // The exit skips destructors: a write the page left unfinished would leave its temporary file.
    app.state().get<ChunkedWrites>().abort_all();
    platform::release_single_instance_guard();
  });
  builder.run(build_context_on_thread(), argc, argv);
}

}  // namespace korvenast
