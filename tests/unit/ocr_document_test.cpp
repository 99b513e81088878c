/*
 * Tests text recognition on scanned PDFs, from the planning numbers to whole runs. Tables pin the
 * resolution and thread counts; the fixture tests then pass generated scans to ocr_document and
 * inspect the result with command-line PDF tools. The recording app keeps the progress events,
 * which show the order of the stages and how far a run got. The runtime folder is pointed at the
 * test's own folder before each run, so job folders can be checked on disk.
 */
#include "commands/ocr/ocr_document.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <regex>
#include <set>
#include <thread>

#include "commands/ocr/ocr_plan.hpp"
#include "commands/sidecar/job_dirs.hpp"
#include "pdf_fixtures.hpp"
#include "platform/page_services.hpp"
#include "standin/recording_app.hpp"

namespace korvenast {
namespace {

namespace fs = std::filesystem;
using fixtures::FixturePage;
using fixtures::shell;
using namespace std::chrono_literals;

// The middle rows are held by pixel area, not by the longer side: 1728 x 1224 points at 280 dpi is
// 6720 x 4760, and 2592 x 1728 at 192 is 6912 x 4608, both just under 32 million pixels. The
// 5040-point square stays at 110 although that gives 7700 x 7700. A page without a size gets the
// full 300.
TEST(OcrPlan, PageResolution) {
  const struct {
    PageSize page;
    std::uint32_t dpi;
  } cases[] = {{{612, 792}, 300},   {{1728, 1224}, 280}, {{2592, 1728}, 192},
               {{3456, 2592}, 136}, {{5040, 5040}, 110}, {{0, 0}, 300},
               // Below 110 only where 110 would pass the render bound.
               {{7200, 7200}, 80}};
  for (const auto& c : cases) EXPECT_EQ(ocr_dpi(c.page), c.dpi) << c.page.width << " x " << c.page.height;
}

// One processor is left free, with at least one worker and at most six: 3 gives 2, 7 gives 6 and
// 64 still gives 6. Two pages need no more than two workers, and an unknown processor count gives
// 3.
TEST(OcrPlan, WorkerCount) {
  const struct {
    std::optional<unsigned> processors;
    std::uint32_t pages;
    std::uint32_t workers;
  } cases[] = {{1, 50, 1}, {2, 50, 1}, {3, 50, 2}, {7, 50, 6}, {64, 50, 6}, {64, 2, 2}, {std::nullopt, 50, 3}};
  for (const auto& c : cases) EXPECT_EQ(ocr_worker_count(c.processors, c.pages), c.workers);
  EXPECT_EQ(page_file("/j", 1, ".png"), fs::path("/j/p00001.png"));
  EXPECT_EQ(page_file("/j", 12345, ""), fs::path("/j/p12345"));
}

// A second renderer starts at three processors and there is no third even at 64. A single page or
// an unknown processor count gives one.
TEST(OcrPlan, RenderThreadCount) {
  const struct {
    std::optional<unsigned> processors;
    std::uint32_t pages;
    std::uint32_t renderers;
  } cases[] = {{1, 50, 1}, {2, 50, 1}, {3, 50, 2}, {8, 50, 2}, {64, 50, 2}, {8, 1, 1}, {std::nullopt, 50, 1}};
  for (const auto& c : cases) {
    EXPECT_EQ(ocr_render_thread_count(c.processors, c.pages), c.renderers) << c.processors.value_or(0) << " processors";
  }
}

// A word's box as pdftotext reports it, in points from the top left of the page as shown.
struct WordBox {
  // NaN marks a word that was not found: any difference with it is NaN too, so a nearness check
  // fails instead of passing on a made-up position.
  double x_min = NAN;
  double y_min = NAN;
};
// Returns the first match in the whole document, so the word should occur once. It goes into the
// pattern unescaped and must hold no regex characters.
WordBox find_word(const fs::path& pdf, const std::string& word) {
  const std::string html = shell("pdftotext -bbox " + pdf.string() + " -");
  const std::regex pattern("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\"[^>]*>" + word + "</word>");
  std::smatch match;
  if (!std::regex_search(html, match, pattern)) return {};
  return {std::stod(match[1]), std::stod(match[2])};
}

class OcrDocument : public ::testing::Test {
 protected:
  void SetUp() override { ::setenv("XDG_RUNTIME_DIR", folder.path().c_str(), 1); }
  fs::path job_folder(const std::string& id) const { return folder / "korvenast-jobs" / id; }

  fixtures::TempFolder folder{"ocr"};
  testing::RecordingApp app{KORVENAST_BUILD_RESOURCE_DIR};
};

TEST_F(OcrDocument, MakesTheScanSearchableAndKeepsTheDocument) {
  const fs::path input = folder / "scan.pdf";
  // The last page is landscape, and the two options add the markup and the document parts looked
  // for further down.
  fixtures::write_scanned_pdf(input,
                              {{612, 792, "Crane lift plan\nNorth staging"},
                               {612, 792, "Carrier letter\nPolicy claim"},
                               {792, 612, "Roof drainage detail"}},
                              {.annotation = true, .document_parts = true});
  // Shows that the scan has no text of its own, so words found later come from recognition.
  ASSERT_EQ(shell("pdftotext " + input.string() + " -").find("Crane"), std::string::npos);

  auto output = ocr_document(app, "job-ocr", input.string());
  ASSERT_TRUE(output.ok()) << output.error();
  EXPECT_EQ(*output, (job_folder("job-ocr") / "ocr-output.pdf").string());

  const std::string text = shell("pdftotext " + *output + " -");
  for (const char* word : {"Crane", "staging", "Carrier", "claim", "drainage"}) {
    EXPECT_NE(text.find(word), std::string::npos) << word << " in " << text;
  }
  // The recognised text lies where the scan shows it.
  const WordBox crane = find_word(*output, "Crane");
  // In points: the word may start 66 to 78 from the left and 71 to 87 from the top.
  EXPECT_NEAR(crane.x_min, 72, 6);
  EXPECT_NEAR(crane.y_min, 79, 8);

  const std::string info = shell("pdfinfo " + *output);
  EXPECT_NE(info.find("KorvenastJobPackage:{\"v\":1}"), std::string::npos) << info;
  EXPECT_NE(info.find("Pages:           3"), std::string::npos);
  // Streams are unpacked and object streams turned off because strings can only find names that
  // lie uncompressed in the file.
  const std::string structure = shell("qpdf --qdf --object-streams=disable " + *output + " - | strings");
  for (const char* kept : {"(Site plan)", "/PageLabels", "(crew)", "(North crew)", "(vexlit:markup-1)"}) {
    EXPECT_NE(structure.find(kept), std::string::npos) << kept;
  }
  EXPECT_NE(shell("pdfdetach -list " + *output).find("vexlit-annotations.json"), std::string::npos);
  // The markup stays a markup: drawn as an annotation, not in the page's own content.
  ASSERT_TRUE(render_page_to_png(*output, 1, 72, (folder / "content.png").string(), PageLayers::content_only).ok());
  // At 72 dpi a pixel is one point wide, so the red count is roughly the markup's area in square
  // points.
  ASSERT_TRUE(render_page_to_png(*output, 1, 72, (folder / "shown.png").string(), PageLayers::everything).ok());
  EXPECT_EQ(fixtures::red_pixels(folder / "content.png"), 0);
  EXPECT_GT(fixtures::red_pixels(folder / "shown.png"), 5000);

  // A set, because pages are recognised in parallel and may finish in any order. Three pages make
  // five events: one prepare, three ocr and one merge.
  std::set<std::uint32_t> pages_done;
  std::vector<Json> progress = app.payloads("job-progress:job-ocr");
  ASSERT_EQ(progress.size(), 5u);
  // The page count comes first, before any page is read.
  EXPECT_EQ(progress[0], (Json{{"stage", "prepare"}, {"page", 0}, {"total", 3}}));
  for (std::size_t i = 1; i < 4; ++i) {
    EXPECT_EQ(progress[i]["stage"], "ocr");
    EXPECT_EQ(progress[i]["total"], 3);
    pages_done.insert(progress[i]["page"].get<std::uint32_t>());
  }
  EXPECT_EQ(pages_done, (std::set<std::uint32_t>{1, 2, 3}));
  EXPECT_EQ(progress[4], (Json{{"stage", "merge"}, {"page", 3}, {"total", 3}}));
  EXPECT_TRUE(app.state().get<SidecarJobs>().jobs.empty());
  // Page images are gone once recognised; the job folder stays for the page to read.
  EXPECT_FALSE(fs::exists(job_folder("job-ocr") / "p00001.png"));
}

TEST_F(OcrDocument, TextFollowsARotatedPage) {
  // The same page is made once as real text and once as a scan, and both are turned alike. The
  // text version then supplies the expected position, with no rotated coordinates worked out by
  // hand.
  const FixturePage page{612, 792, "Rotated sheet"};
  fixtures::write_text_pdf(folder / "text.pdf", {page});
  fixtures::write_scanned_pdf(folder / "scan.pdf", {page});
  shell("qpdf --rotate=+90:1 " + (folder / "text.pdf").string() + " " + (folder / "text-turned.pdf").string());
  shell("qpdf --rotate=+90:1 " + (folder / "scan.pdf").string() + " " + (folder / "scan-turned.pdf").string());

  auto output = ocr_document(app, "job-turned", (folder / "scan-turned.pdf").string());
  ASSERT_TRUE(output.ok()) << output.error();
  const WordBox expected = find_word(folder / "text-turned.pdf", "Rotated");
  const WordBox found = find_word(*output, "Rotated");
  // Without the word in the reference there is nothing to compare with, so the test stops here.
  ASSERT_FALSE(std::isnan(expected.x_min));
  EXPECT_NEAR(found.x_min, expected.x_min, 8);
  EXPECT_NEAR(found.y_min, expected.y_min, 8);
}

TEST_F(OcrDocument, CancelStopsTheRunAndRemovesTheFolder) {
  std::vector<FixturePage> pages(12, FixturePage{612, 792, "Page of a long scanned document\nwith two lines"});
  fixtures::write_scanned_pdf(folder / "long.pdf", pages);
  std::chrono::steady_clock::time_point cancelled_at;
  // ocr_document blocks this thread until the run ends, so the cancel has to come from another
  // one.
  std::thread canceller([&] {
    // Cancelled once a page has been read (the first event only gives the page count).
    while (app.payloads("job-progress:job-long").size() < 2) std::this_thread::sleep_for(10ms);
    cancelled_at = std::chrono::steady_clock::now();
    ASSERT_TRUE(sidecar_cancel(app, "job-long").ok());
  });
  auto output = ocr_document(app, "job-long", (folder / "long.pdf").string());
  // Taken before the join, so that waiting for the other thread is not counted. The cancel time is
  // read only after the join, which makes that thread's write visible here.
  const auto returned_at = std::chrono::steady_clock::now();
  canceller.join();
  EXPECT_EQ(output.error(), "cancelled");
  // The running Tesseracts are killed; at most the page being rendered is finished first.
  EXPECT_LT(returned_at - cancelled_at, 3s);
  // Unlike a finished run, a cancelled one leaves no job folder.
  EXPECT_FALSE(fs::exists(job_folder("job-long")));
  // A full run over 12 pages would send 14 events, so fewer than 12 means pages were left unread.
  EXPECT_LT(app.payloads("job-progress:job-long").size(), 12u);
  EXPECT_TRUE(app.state().get<SidecarJobs>().jobs.empty());
}

TEST_F(OcrDocument, Failures) {
  fixtures::write_scanned_pdf(folder / "one.pdf", {{612, 792, "One"}});
  EXPECT_EQ(ocr_document(app, "bad id", (folder / "one.pdf").string()).error(), "invalid job id");
  EXPECT_EQ(ocr_document(app, "job-missing", (folder / "missing.pdf").string()).error(),
            "open pdf: No such file or directory (os error 2)");
  EXPECT_FALSE(fs::exists(job_folder("job-missing")));

  fixtures::write_scanned_pdf(folder / "empty.pdf", {});
  EXPECT_EQ(ocr_document(app, "job-empty", (folder / "empty.pdf").string()).error(), "document has no pages");

  // This app looks for its tools in the test folder, which has no bin folder yet.
  testing::RecordingApp without_tools(folder.path());
  EXPECT_EQ(ocr_document(without_tools, "job-tools", (folder / "one.pdf").string()).error(),
            "tool_unavailable: tesseract (missing " + (folder / "bin" / "tesseract" / "tesseract").string() + ")");
  EXPECT_FALSE(fs::exists(job_folder("job-tools")));
  // qpdf lays the text over the pages, one page or many: its absence is found before any page is recognised.
  fs::create_directories(folder / "bin" / "tesseract");
  // With tesseract in place the check gets past it and stops at qpdf.
  fs::create_symlink(fs::path(KORVENAST_BUILD_RESOURCE_DIR) / "bin" / "tesseract" / "tesseract",
                     folder / "bin" / "tesseract" / "tesseract");
  EXPECT_EQ(ocr_document(without_tools, "job-tools", (folder / "one.pdf").string()).error(),
            "tool_unavailable: qpdf (missing " + (folder / "bin" / "qpdf" / "qpdf").string() + ")");
  // Not even the prepare event was sent in either run, so both tools are checked before progress
  // starts.
  EXPECT_TRUE(without_tools.payloads("job-progress:job-tools").empty());
  EXPECT_TRUE(app.state().get<SidecarJobs>().jobs.empty());
}

}  // namespace
}  // namespace korvenast
