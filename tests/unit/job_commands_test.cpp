// The outside-tool and page commands as the page calls them: names, argument keys, replies.

#include <gtest/gtest.h>

#include <future>

#include "commands/command_table.hpp"
#include "lib/background.hpp"
#include "pdf_fixtures.hpp"
#include "standin/captured_reply.hpp"
#include "standin/recording_app.hpp"

namespace korvenast {
namespace {

using testing::CapturedReply;

// Sends commands through dispatch_command and waits for each reply, so commands that finish in the
// background can be compared in line.
class JobCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("XDG_RUNTIME_DIR", folder.path().c_str(), 1);
    // Two US Letter pages, measured in points; the page count and the rendered size below rest on
    // these numbers.
    fixtures::write_text_pdf(folder / "plain.pdf", {{612, 792, "Close-out packet"}, {612, 792, "Page two"}});
  }

  // Folds each outcome into one string: the JSON text of a value, "error:" and the message, or
  // "unhandled" when dispatch_command turns the request down.
  std::string call(const std::string& name, Json arguments) {
    std::promise<CommandReply> promise;
    CommandRequest request;
    request.name = name;
    request.body = std::move(arguments);
    request.app = &app;
    // A promise cannot be copied, so the reply object refers to the local one. Waiting on the
    // future below keeps it alive until the answer is in.
    request.reply = std::make_shared<ReplyHandle>(std::make_unique<CapturedReply>(promise));
    auto future = promise.get_future();
    if (!dispatch_command(program_commands(), background, std::move(request))) return "unhandled";
    const CommandReply reply = future.get();
    if (auto* value = std::get_if<ReplyValue>(&reply)) return value->value.dump();
    return "error:" + std::get<Error>(reply).text;
  }
  std::string at(const std::string& name) const { return (folder / name).string(); }

  fixtures::TempFolder folder{"job-commands"};
  testing::RecordingApp app{KORVENAST_BUILD_RESOURCE_DIR};
  // Declared last and so destroyed first, while the app and folder that its work uses still exist.
  BackgroundWork background;
};

TEST_F(JobCommands, AnswerUnderTheirNamesAndKeys) {
  // No job runs under this id, yet cancelling it answers null and not an error.
  EXPECT_EQ(call("sidecar_cancel", {{"jobId", "job-1"}}), "null");
  EXPECT_EQ(call("pdf_page_count", {{"path", at("plain.pdf")}}), "2");
  // A point is 1/72 inch, so at 72 dpi the 612 by 792 point page gives as many pixels; 144 dpi
  // would double both.
  EXPECT_EQ(call("render_page_png", {{"path", at("plain.pdf")}, {"page", 2u}, {"dpi", 72u}, {"outPath", at("p.png")}}),
            Json({{"path", at("p.png")}, {"width", 612}, {"height", 792}, {"dpi", 72}}).dump());

  // The steps build on each other: locked.pdf, written here, is the input of the checks and
  // decryptions that follow.
  const Json protect = {
      {"jobId", "job-2"}, {"inputPath", at("plain.pdf")}, {"outputPath", at("locked.pdf")}, {"password", "site 7"}};
  EXPECT_EQ(call("pdf_encrypt", protect), "null");
  EXPECT_EQ(call("pdf_is_encrypted", {{"jobId", "job-3"}, {"path", at("locked.pdf")}}), "true");
  EXPECT_EQ(call("pdf_decrypt", {{"jobId", "job-4"},
                                 {"inputPath", at("locked.pdf")},
                                 {"outputPath", at("open.pdf")},
                                 {"password", "site 8"}}),
            "error:Wrong password");
  // Only the password differs from the refused call, so it alone decides the outcome.
  EXPECT_EQ(call("pdf_decrypt", {{"jobId", "job-4"},
                                 {"inputPath", at("locked.pdf")},
                                 {"outputPath", at("open.pdf")},
                                 {"password", "site 7"}}),
            "null");
  EXPECT_EQ(call("pdf_is_encrypted", {{"jobId", "job-5"}, {"path", at("open.pdf")}}), "false");

  EXPECT_EQ(call("gs_compress", {{"jobId", "job-6"},
                                 {"gsPath", "/usr/bin/gs"},
                                 {"inputPath", at("plain.pdf")},
                                 {"outputPath", at("small.pdf")},
                                 {"preset", "tiny"}}),
            "error:unknown preset tiny");
  // rfind with position 0 can match only at the start, so a result of 0 means "begins with". The
  // rest of the message, naming what is missing, is not compared.
  EXPECT_EQ(call("pdfcpu_optimize", {{"jobId", "job-7"}, {"inputPath", at("plain.pdf")}, {"outputPath", at("o.pdf")}})
                .rfind("error:tool_unavailable: pdfcpu (missing ", 0),
            0u);
  // The answer depends on what the machine has installed, so only the command's name is checked;
  // an error reply would pass too.
  EXPECT_NE(call("detect_ghostscript", Json::object()), "unhandled");
  EXPECT_EQ(call("ocr_document", {{"jobId", "../x"}, {"inputPath", at("plain.pdf")}}), "error:invalid job id");
  // password is absent as well, but the reply names outputPath.
  EXPECT_EQ(call("pdf_encrypt", {{"jobId", "job-8"}, {"inputPath", at("plain.pdf")}}),
            "error:invalid args `outputPath` for command `pdf_encrypt`: command pdf_encrypt missing required key "
            "outputPath");
}

}  // namespace
}  // namespace korvenast
