// A seeded mutation run of what the page sends: request bodies, file paths, kits, photos and PDFs, each mutated a
// few hundred times and sent through the router as the channel hands requests over. Every request must get its
// one reply in time; a crash ends the run.

#include <cairo.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <future>
#include <random>

#include "commands/command_table.hpp"
#include "commands/kit/kit_archive.hpp"
#include "commands/photos/codecs.hpp"
#include "lib/background.hpp"
#include "pdf_fixtures.hpp"
#include "standin/recording_app.hpp"

namespace korvenast {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kInputsPerFamily = 300;
// Far beyond any sound reply on a loaded machine; only a request that never ends reaches it.
constexpr auto kHangLimit = 60s;

// Owns its promise with the waiter: a request that hangs past the wait may still reply after it.
class SharedCapture final : public ReplySink {
 public:
  explicit SharedCapture(std::shared_ptr<std::promise<CommandReply>> out) : out_(std::move(out)) {}
  void deliver(CommandReply reply) override { out_->set_value(std::move(reply)); }

 private:
  std::shared_ptr<std::promise<CommandReply>> out_;
};

// Mutates bytes the way damaged files and hostile senders do: flipped bits, odd bytes, repeated and missing
// pieces, a cut end.
class Mutator {
 public:
  explicit Mutator(std::uint32_t seed) : random_(seed) {}

  std::string operator()(std::string bytes) {
    const int steps = pick(1, 4);
    for (int i = 0; i < steps; ++i) step(bytes);
    return bytes;
  }
  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

 private:
  void step(std::string& bytes) {
    static constexpr char odd[] = {'\0', '\xff', '\x80', '[', '{', '"', '\\', '%', '/', '\n', '9'};
    if (bytes.empty()) {
      bytes.push_back(odd[pick(0, sizeof odd - 1)]);
      return;
    }
    const auto at = static_cast<std::size_t>(pick(0, int(bytes.size()) - 1));
    switch (pick(0, 5)) {
      case 0:
        bytes[at] = static_cast<char>(bytes[at] ^ (1 << pick(0, 7)));
        break;
      case 1:
        bytes[at] = odd[pick(0, sizeof odd - 1)];
        break;
      case 2: {
        const std::size_t length = std::min<std::size_t>(bytes.size() - at, pick(1, 64));
        bytes.insert(at, bytes.substr(at, length) + std::string(pick(0, 1) ? 0 : pick(1, 2000), odd[pick(0, 4)]));
        break;
      }
      case 3:
        bytes.erase(at, std::min<std::size_t>(bytes.size() - at, pick(1, 64)));
        break;
      case 4:
        bytes.resize(at);
        break;
      default:
        bytes.insert(at, std::string(pick(1, 8), odd[pick(0, sizeof odd - 1)]));
        break;
    }
  }

  std::mt19937 random_;
};

class MutationRun : public ::testing::Test {
 protected:
  void SetUp() override { ::setenv("XDG_RUNTIME_DIR", folder.path().c_str(), 1); }

  // Sends a request as the channel does and waits for its reply; false when none came in time.
  bool answered(const std::string& name, RequestBody body) {
    auto promise = std::make_shared<std::promise<CommandReply>>();
    auto future = promise->get_future();
    CommandRequest request;
    request.name = name;
    request.body = std::move(body);
    request.app = &app;
    request.reply = std::make_shared<ReplyHandle>(std::make_unique<SharedCapture>(promise));
    if (!dispatch_command(program_commands(), background, std::move(request))) return true;  // "not found"
    return future.wait_for(kHangLimit) == std::future_status::ready;
  }
  bool answered_text(const std::string& name, const std::string& text) {
    auto body = decode_request_body(Bytes(text.begin(), text.end()), false);
    return !body || answered(name, std::move(*body));
  }

  std::string write(const std::string& name, const std::string& bytes) {
    std::ofstream(folder / name, std::ios::binary) << bytes;
    return (folder / name).string();
  }
  std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  }

  fixtures::TempFolder folder{"mutation-run"};
  testing::RecordingApp app{KORVENAST_BUILD_RESOURCE_DIR};
  BackgroundWork background;
};

TEST_F(MutationRun, ChannelBodies) {
  const std::string pdf = (folder / "plain.pdf").string();
  fixtures::write_text_pdf(pdf, {{72, 72, "x"}});
  // Commands that only read, or act inside this test's folders: a mutated body may name any file.
  const std::vector<std::pair<std::string, Json>> seeds = {
      {"read_file_bytes", {{"path", pdf}}},
      {"get_file_size", {{"path", pdf}}},
      {"pdf_page_count", {{"path", pdf}}},
      {"load_app_data", {{"key", "recent"}}},
      {"delete_user_template", {{"file", "form.pdf"}}},
      {"import_company_kit", {{"srcPath", pdf}}},
      {"sidecar_cancel", {{"jobId", "job-1"}}},
      {"ai_message", Json::parse(R"({"requestId":"r1","payload":{"messages":[{"role":"user","content":"hi"}]}})")},
  };
  Mutator mutate(1601);
  for (int i = 0; i < kInputsPerFamily; ++i) {
    const auto& [name, args] = seeds[static_cast<std::size_t>(i) % seeds.size()];
    const std::string body = mutate(args.dump());
    // ai_message would go out to the network: only its body's decoding is run.
    if (name == "ai_message") {
      (void)decode_request_body(Bytes(body.begin(), body.end()), false);
      continue;
    }
    ASSERT_TRUE(answered_text(name, body)) << name << " hung on " << body;
  }
}

TEST_F(MutationRun, FileCommandPaths) {
  const std::string pdf = (folder / "plain.pdf").string();
  fixtures::write_text_pdf(pdf, {{72, 72, "x"}});
  ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
  const std::vector<std::string> seeds = {pdf, (folder / "pipe").string(), "/dev/zero", "/dev/null", folder.path(),
                                          "/proc/self/status"};
  Mutator mutate(1602);
  for (int i = 0; i < kInputsPerFamily; ++i) {
    const std::string path = mutate(seeds[static_cast<std::size_t>(i) % seeds.size()]);
    for (const char* name : {"read_file_bytes", "get_file_size", "pdf_page_count"}) {
      ASSERT_TRUE(answered(name, Json{{"path", path}})) << name << " hung on " << path;
    }
  }
}

TEST_F(MutationRun, Kits) {
  auto kit = build_kit_archive({{"stamps.json", R"([{"id":"s1","label":"Approved"}])"}, {"crew.json", "[]"}});
  ASSERT_TRUE(kit.ok());
  const std::string seed(kit->begin(), kit->end());
  Mutator mutate(1603);
  for (int i = 0; i < kInputsPerFamily; ++i) {
    const std::string path = write("in.kvkit", mutate(seed));
    ASSERT_TRUE(answered("import_company_kit", Json{{"srcPath", path}})) << "kit " << i;
  }
}

TEST_F(MutationRun, Photos) {
  RgbImage image(48, 32);
  for (std::size_t k = 0; k < image.pixels.size(); ++k) image.pixels[k] = static_cast<std::uint8_t>(k * 7);
  auto jpeg = encode_jpeg(image, 80);
  ASSERT_TRUE(jpeg.ok());
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 40, 30);
  ASSERT_EQ(cairo_surface_write_to_png(surface, (folder / "seed.png").c_str()), CAIRO_STATUS_SUCCESS);
  cairo_surface_destroy(surface);
  const std::string seeds[] = {std::string(jpeg->begin(), jpeg->end()), read(folder / "seed.png")};
  Mutator mutate(1604);
  for (int i = 0; i < kInputsPerFamily; ++i) {
    const bool as_jpeg = i % 2 == 0;
    const std::string path = write(as_jpeg ? "in.jpg" : "in.png", mutate(seeds[as_jpeg ? 0 : 1]));
    ASSERT_TRUE(answered("import_photo", Json{{"jobId", "job-photos"}, {"path", path}, {"index", static_cast<std::uint32_t>(i)}}))
        << "photo " << i;
  }
}

TEST_F(MutationRun, Renders) {
  const std::string seed_path = (folder / "seed.pdf").string();
  fixtures::write_text_pdf(seed_path, {{72, 72, "One"}, {144, 72, "Two"}});
  const std::string seed = read(seed_path);
  Mutator mutate(1605);
  const std::string out = (folder / "page.png").string();
  for (int i = 0; i < kInputsPerFamily; ++i) {
    const std::string path = write("in.pdf", mutate(seed));
    ASSERT_TRUE(answered("pdf_page_count", Json{{"path", path}})) << "count " << i;
    const Json render = {{"path", path},
                         {"page", static_cast<std::uint32_t>(mutate.pick(0, 3))},
                         {"dpi", static_cast<std::uint32_t>(i % 10 == 0 ? 1200 : mutate.pick(0, 300))},
                         {"outPath", out}};
    ASSERT_TRUE(answered("render_page_png", render)) << "render " << i;
  }
}

}  // namespace
}  // namespace korvenast
