/*
 * Runs the update in three steps that pages call by command: check stores an offer, download
 * fetches and verifies its package, install puts the package in place. The steps share the offer
 * and the package as members under one mutex, and each depends on what the one before it left
 * there. The work runs as background tasks, which answer through the reply handle.
 */
#include "platform/plugins/updater.hpp"

#include <mutex>
#include <optional>

#include "lib/http_get.hpp"
#include "lib/update/installer.hpp"
#include "lib/update/minisign.hpp"
#include "lib/update/release_manifest.hpp"
#include "platform/application.hpp"

namespace korvenast::platform {
namespace {

#ifdef KORVENAST_UPDATE_LOOPBACK
constexpr bool kAllowLoopback = true;
#else
constexpr bool kAllowLoopback = false;
#endif

class UpdaterPlugin final : public Plugin {
 public:
  std::string_view name() const override { return "updater"; }

  void setup(Application& app) override { app_ = &app; }

  bool handle(PluginCall& call) override {
    const std::string& c = call.command;
    if (c != "check" && c != "download" && c != "install" && c != "download_and_install") return false;
    // The task may outlive this call, so it copies the command and the reply handle. It also uses
    // the plugin through this, which must therefore outlive the task.
    app_->background().start_task([this, command = c, reply = call.reply] {
      if (command == "check") {
        reply->send(check());
      } else if (command == "download") {
        reply->send(to_reply(download()));
      } else if (command == "install") {
        reply->send(to_reply(install()));
      } else {
        auto downloaded = download();
        // A failed download is passed on as the answer and install is not run.
        reply->send(to_reply(downloaded ? install() : std::move(downloaded)));
      }
    });
    return true;
  }

 private:
  HttpGetOptions options(std::size_t max_bytes) const {
    HttpGetOptions o;
    o.max_bytes = max_bytes;
    o.allow_loopback_http = kAllowLoopback;
    return o;
  }

  CommandReply check() {
    const auto& settings = app_->context().updater;
    // The feed may be at most 1 << 20 bytes, which is 1 MiB; the package limit in download is 512
    // MiB.
    auto body = http_get(settings.endpoint, options(1 << 20));
    if (!body) return Error{"Could not fetch the update feed: " + body.error()};
    auto manifest = parse_release_manifest(std::string_view(reinterpret_cast<const char*>(body->data()), body->size()));
    if (!manifest) return std::move(manifest).take_error();
    const std::string& current = app_->context().version;
    // Versions that cannot be compared count as equal, so they yield no offer. This return leaves
    // an earlier offer and package untouched.
    if (compare_versions(manifest->version, current).value_or(0) <= 0) return reply_value(nullptr);
    Json offer = {{"version", manifest->version},
                  {"currentVersion", current},
                  {"body", manifest->notes},
                  {"date", manifest->pub_date},
                  {"rawJson", manifest->raw}};
    std::lock_guard lock(mutex_);
    offer_ = std::move(*manifest);
    // A package already held belongs to an earlier offer; kept, it would be installed under the
    // new version number.
    package_.reset();
    return reply_value(std::move(offer));
  }

  // Downloads the offered package and keeps it only when its signature verifies against the compiled-in key.
  Result<void> download() {
    // Works on a copy, so the mutex is not held during a transfer that may take long.
    std::optional<ReleaseManifest> offer;
    {
      std::lock_guard lock(mutex_);
      offer = offer_;
    }
    if (!offer) return fail("No update has been offered; check for updates first");
    auto package = http_get(offer->url, options(512u << 20));
    if (!package) return fail("Could not download the update: " + package.error());
    if (auto verified = verify_minisign(app_->context().updater.public_key, offer->signature, *package); !verified) {
      return fail("The update's signature is not valid: " + verified.error());
    }
    std::lock_guard lock(mutex_);
    package_ = std::move(*package);
    return {};
  }

  Result<void> install() {
    // The lock is held through the whole installation, so neither the offer nor the package can
    // change under it.
    std::lock_guard lock(mutex_);
    if (!package_ || !offer_) return fail("No verified update has been downloaded");
    const auto root = install_root_of(app_->paths().executable);
    if (!root) return fail("This copy of Korvenast is not installed, so it cannot update itself");
    auto installed = install_update_package(*root, offer_->version, *package_);
    if (!installed) return fail("Could not install the update: " + installed.error());
    // Dropped only on success: a failed installation can be tried again without another download,
    // while a repeat after success is refused.
    package_.reset();
    return {};
  }

  Application* app_ = nullptr;
  // Guards offer_ and package_.
  std::mutex mutex_;
  std::optional<ReleaseManifest> offer_;
  std::optional<Bytes> package_;
};

}  // namespace

std::unique_ptr<Plugin> make_updater_plugin() { return std::make_unique<UpdaterPlugin>(); }

}  // namespace korvenast::platform
