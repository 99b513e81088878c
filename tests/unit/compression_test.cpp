/*
 * Checks the two PDF compressors and the search for Ghostscript by running real programs.
 * Ghostscript and pdfinfo must be installed for the preset test, while write_program supplies
 * small shell scripts where a test needs a program of its own. The fixture gives each test a
 * one-page scan.pdf in a fresh folder and a RecordingApp, whose resource folder decides where
 * pdfcpu is looked for.
 */
#include "commands/compression.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "pdf_fixtures.hpp"
#include "standin/recording_app.hpp"

namespace korvenast {
namespace {

namespace fs = std::filesystem;
using fixtures::shell;

void write_program(const fs::path& path, const std::string& script) {
  fs::create_directories(path.parent_path());
  // The unnamed stream closes at the end of this statement, so the script is complete before
  // anything runs it.
  std::ofstream(path) << "#!/bin/sh\n" << script << "\n";
  // Includes the execute permission, without which the script couldn't be started.
  fs::permissions(path, fs::perms::owner_all);
}

class Compression : public ::testing::Test {
 protected:
  void SetUp() override { fixtures::write_scanned_pdf(folder / "scan.pdf", {{612, 792, "Estimate"}}); }
  std::string at(const std::string& name) const { return (folder / name).string(); }

  fixtures::TempFolder folder{"compression"};
  testing::RecordingApp app{KORVENAST_BUILD_RESOURCE_DIR};
};

TEST_F(Compression, GhostscriptPresets) {
  for (const char* preset : {"standard", "email", "print"}) {
    // Ghostscript reads a % in its output name as a page number pattern, so this name must still
    // come out literally. The spaces check that the path stays one argument.
    const std::string output = at(std::string("small 50% ") + preset + ".pdf");
    auto size = gs_compress(app, "job-gs", "/usr/bin/gs", at("scan.pdf"), output, preset);
    ASSERT_TRUE(size.ok()) << size.error();
    EXPECT_EQ(size.value(), fs::file_size(output));
    EXPECT_NE(shell("pdfinfo '" + output + "'").find("Pages:           1"), std::string::npos);
  }
  // The email preset down-samples the scan the most.
  EXPECT_LT(fs::file_size(at("small 50% email.pdf")), fs::file_size(at("small 50% print.pdf")));
  // A finished job must not stay in the shared job list.
  EXPECT_TRUE(app.state().get<SidecarJobs>().jobs.empty());
}

TEST_F(Compression, GhostscriptRefusals) {
  fs::create_directories(folder / "folder" / "gs");
  write_program(folder / "other" / "gs9", "exit 0");
  // These rows pass a bad job id too, yet report the preset or the path: both are checked before
  // the id. A folder named gs, a missing file and a program with another name are all refused.
  const struct {
    std::string gs_path;
    std::string preset;
    std::string error;
  } cases[] = {
      {"/usr/bin/gs", "Standard", "unknown preset Standard"},
      {"/usr/bin/gs", "", "unknown preset "},
      {at("folder/gs"), "standard", "Ghostscript path is not a gs"},
      {at("missing/gs"), "standard", "Ghostscript path is not a gs"},
      {at("other/gs9"), "standard", "Ghostscript path is not a gs"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(gs_compress(app, "bad id", c.gs_path, at("scan.pdf"), at("out.pdf"), c.preset).error(), c.error);
  }
  EXPECT_EQ(gs_compress(app, "bad id", "/usr/bin/gs", at("scan.pdf"), at("out.pdf"), "email").error(),
            "invalid job id");
  const auto failed = gs_compress(app, "job-gs", "/usr/bin/gs", at("missing.pdf"), at("out.pdf"), "email");
  // Tests for a prefix, leaving the exit status open.
  EXPECT_EQ(failed.error().rfind("gs exited with ", 0), 0u) << failed.error();
  EXPECT_FALSE(fs::exists(at("out.pdf")));
}

TEST_F(Compression, Pdfcpu) {
  EXPECT_EQ(pdfcpu_optimize(app, "job-cpu", at("scan.pdf"), at("out.pdf")).error(),
            "tool_unavailable: pdfcpu (missing " +
                (fs::path(KORVENAST_BUILD_RESOURCE_DIR) / "bin" / "pdfcpu").string() + ")");
  // With a binary in place, it gets "optimize", the input and then the output.
  write_program(folder / "bin" / "pdfcpu", R"([ "$1" = optimize ] && cp "$2" "$3")");
  // A second app whose resource folder is the test folder, so it finds bin/pdfcpu there.
  testing::RecordingApp with_pdfcpu(folder.path());
  auto size = pdfcpu_optimize(with_pdfcpu, "job-cpu", at("scan.pdf"), at("out.pdf"));
  ASSERT_TRUE(size.ok()) << size.error();
  // The script copies its input, so equal sizes show that the paths arrived in the right order.
  EXPECT_EQ(size.value(), fs::file_size(at("scan.pdf")));
}

TEST_F(Compression, DetectsGhostscript) {
  const char* saved = std::getenv("PATH");
  // Copied because setenv may invalidate the pointer from getenv.
  const std::string saved_path = saved ? saved : "";
  write_program(folder / "first" / "gs", "exit 0");
  write_program(folder / "second" / "gs", "exit 0");
  fs::create_directories(folder / "folder-only" / "gs");

  ::setenv("PATH", (at("folder-only") + ":relative:" + at("first") + ":" + at("second")).c_str(), 1);
  // The first folder with a gs program wins, and a folder named gs doesn't count. EXPECT rather
  // than ASSERT lets the test go on to restore PATH.
  EXPECT_EQ(detect_ghostscript(), Json((folder / "first" / "gs").string()));
  // Nothing on PATH: the standard folders.
  ::setenv("PATH", "", 1);
  // /usr/local/bin comes before /usr/bin.
  EXPECT_EQ(detect_ghostscript(), Json(fs::exists("/usr/local/bin/gs") ? "/usr/local/bin/gs" : "/usr/bin/gs"));
  ::setenv("PATH", saved_path.c_str(), 1);
}

}  // namespace
}  // namespace korvenast
