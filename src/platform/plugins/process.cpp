/*
 * Answers the restart command by starting a fresh copy of the program with this process's own
 * arguments, then closing the windows. The argument list is rebuilt from /proc and led by the
 * launcher path. The spawn comes before the windows are closed, so a failed start is reported
 * through the reply and leaves them open.
 */
#include "platform/plugins/process.hpp"

#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "lib/text.hpp"
#include "lib/update/installer.hpp"
#include "platform/application.hpp"

extern char** environ;

namespace korvenast::platform {
namespace {

namespace fs = std::filesystem;

// This process's arguments after the program path, without the one-shot launch verbs.
std::vector<std::string> restart_arguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(in)), {});
  std::vector<std::string> args;
  size_t start = 0;
  while (start < all.size()) {
    const size_t end = all.find('\0', start);
    // For the last piece without a closing NUL, end is npos and the count becomes huge; substr
    // clips it to the rest of the text.
    args.emplace_back(all.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  if (!args.empty()) args.erase(args.begin());
  std::erase_if(args, [](const std::string& a) { return a == "--korvenast-merge" || a == "--korvenast-print"; });
  return args;
}

class ProcessPlugin final : public Plugin {
 public:
  std::string_view name() const override { return "process"; }
  void setup(Application& app) override { app_ = &app; }

  bool handle(PluginCall& call) override {
    if (call.command != "restart") return false;
    const fs::path program = stable_launcher_path(app_->paths().executable);
    std::vector<std::string> args = restart_arguments();
    args.insert(args.begin(), program.string());
    std::vector<char*> argv;
    // argv points into the strings of args, so args must not change or grow between here and the
    // spawn.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    // The new instance must not hand over to this one.
    app_->prepare_restart();
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A session of its own detaches the child from the terminal session this process may belong
    // to.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    // posix_spawn returns the error number itself, so the check below uses that value and not
    // errno.
    const int error = posix_spawn(&pid, program.c_str(), nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) {
      call.reply->send(reply_error("Could not restart " + program.string() + ": " + system_error_text(error)));
      return true;
    }
    call.reply->send(reply_value(nullptr));
    app_->close_all_windows();
    return true;
  }

 private:
  Application* app_ = nullptr;
};

}  // namespace

std::unique_ptr<Plugin> make_process_plugin() { return std::make_unique<ProcessPlugin>(); }

}  // namespace korvenast::platform
