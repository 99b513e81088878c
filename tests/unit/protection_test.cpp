/*
 * Runs the PDF password commands through qpdf and judges them by the files and error texts they
 * leave. Both tests start from one unencrypted page: the first takes it through encryption, a
 * failed decryption and a good one, and the second feeds in bad arguments, unreadable files and a
 * missing tool. Each ends by checking that no job is still registered with the app.
 */
#include "commands/protection.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "pdf_fixtures.hpp"
#include "standin/recording_app.hpp"

namespace korvenast {
namespace {

using fixtures::shell;

class Protection : public ::testing::Test {
 protected:
  void SetUp() override { fixtures::write_text_pdf(folder / "plain.pdf", {{612, 792, "Carrier letter"}}); }
  std::string at(const std::string& name) const { return (folder / name).string(); }

  fixtures::TempFolder folder{"protection"};
  testing::RecordingApp app{KORVENAST_BUILD_RESOURCE_DIR};
};

TEST_F(Protection, RoundTripsAwkwardPasswords) {
  // Includes values a command line could take for an option or an argument file, and a newline
  // that would cut the password short if only one line were read.
  for (const std::string password :
       {"p w", "--decrypt", "@args", "qu\"o'te", " lead and trail ", "two\nlines", "s\xC3\xA9\xC3\xA7urit\xC3\xA9"}) {
    // Without this, the previous pass's open.pdf would still be there and the check that a wrong
    // password writes no output would fail.
    std::filesystem::remove(at("open.pdf"));
    ASSERT_TRUE(pdf_encrypt(app, "job-e", at("plain.pdf"), at("locked.pdf"), password).ok()) << password;
    EXPECT_TRUE(pdf_is_encrypted(app, "job-e", at("locked.pdf")).value());
    // Asks qpdf directly, so the cipher check does not rest on the commands under test.
    const std::string shown = shell("qpdf --show-encryption " + at("locked.pdf"));
    EXPECT_NE(shown.find("AESv3"), std::string::npos);
    EXPECT_NE(shown.find("R = 6"), std::string::npos);

    EXPECT_EQ(pdf_decrypt(app, "job-d", at("locked.pdf"), at("open.pdf"), password + "x").error(), "Wrong password");
    EXPECT_FALSE(std::filesystem::exists(at("open.pdf")));
    ASSERT_TRUE(pdf_decrypt(app, "job-d", at("locked.pdf"), at("open.pdf"), password).ok()) << password;
    EXPECT_FALSE(pdf_is_encrypted(app, "job-d", at("open.pdf")).value());
    EXPECT_NE(shell("pdftotext " + at("open.pdf") + " -").find("Carrier letter"), std::string::npos);
  }
  // The passwords went nowhere but qpdf's standard input: nothing was left beside the outputs.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 3);
  EXPECT_TRUE(app.state().get<SidecarJobs>().jobs.empty());
}

TEST_F(Protection, Failures) {
  // The job id is bad here too, so this answer shows that the password is checked before the id.
  EXPECT_EQ(pdf_encrypt(app, "bad id", at("plain.pdf"), at("x.pdf"), "").error(), "password must not be empty");
  EXPECT_EQ(pdf_encrypt(app, "bad id", at("plain.pdf"), at("x.pdf"), "pw").error(), "invalid job id");
  EXPECT_EQ(pdf_is_encrypted(app, "bad id", at("plain.pdf")).error(), "invalid job id");

  // The temporary stream closes at the end of the statement, so the text is written out before
  // qpdf opens the file.
  std::ofstream(folder / "junk.pdf") << "not a pdf";
  for (const char* name : {"missing.pdf", "junk.pdf"}) {
    const auto answer = pdf_is_encrypted(app, "job-i", at(name));
    EXPECT_EQ(answer.error().rfind("qpdf exited with 2: ", 0), 0u) << name;
    EXPECT_GT(answer.error().size(), std::string("qpdf exited with 2: ").size()) << name;
  }
  // A failed run leaves the target as it was.
  std::ofstream(folder / "kept.pdf") << "earlier copy";
  EXPECT_EQ(pdf_decrypt(app, "job-d", at("missing.pdf"), at("kept.pdf"), "pw").error().rfind("qpdf exited with 2: ", 0),
            0u);
  std::ifstream kept(folder / "kept.pdf");
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(kept)), {}), "earlier copy");

  // This folder holds no bin/qpdf/qpdf, so the lookup of the tool fails and the error must name
  // the full path tried.
  testing::RecordingApp without_tools(folder.path());
  EXPECT_EQ(pdf_is_encrypted(without_tools, "job-i", at("plain.pdf")).error(),
            "tool_unavailable: qpdf (missing " + (folder / "bin" / "qpdf" / "qpdf").string() + ")");
  EXPECT_TRUE(without_tools.state().get<SidecarJobs>().jobs.empty());
}

}  // namespace
}  // namespace korvenast
