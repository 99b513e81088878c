// OCR throughput: our ocr_document against ocrmypdf on the same scanned PDF with the same number of workers, the
// word error rate of both against the text the scan was made from, the floor that Tesseract's own CPU time sets,
// and the time per page of rendering and of writing the page image. Prints figures; passes or fails nothing.
//
//   korvenast_ocr_bench [pages]    (48 by default; needs ocrmypdf, gs and pdftotext on PATH)

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>

#include "commands/ocr/ocr_document.hpp"
#include "commands/ocr/ocr_plan.hpp"
#include "platform/page_services.hpp"
#include "standin/recording_app.hpp"

namespace fs = std::filesystem;
using namespace korvenast;
using Clock = std::chrono::steady_clock;

namespace {

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

int shell(const std::string& command) { return std::system(command.c_str()); }

// Collects standard output until the command closes it. If the pipe cannot be opened the text is
// empty, which word_error_rate then counts as every reference word missing.
std::string read_command(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    ::pclose(pipe);
  }
  return out;
}

// Lower-cases and splits at everything that is not a letter or digit, so layout and punctuation do
// not count as errors: "Roof, level-2" gives roof, level, 2. The space added at the end pushes out
// the last word.
std::vector<std::string> words_of(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  for (const char c : text + " ") {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    } else if (!word.empty()) {
      words.push_back(std::move(word));
      word.clear();
    }
  }
  return words;
}

// Word-level edit distance over the reference's length.
double word_error_rate(const std::vector<std::string>& reference, const std::vector<std::string>& found) {
  // Two rows of the distance table are enough, as each cell needs only its left, upper and
  // upper-left neighbours. The first row is the cost of reaching j found words from no reference
  // words: j insertions.
  std::vector<std::size_t> previous(found.size() + 1);
  std::vector<std::size_t> current(found.size() + 1);
  for (std::size_t j = 0; j <= found.size(); ++j) previous[j] = j;
  for (std::size_t i = 1; i <= reference.size(); ++i) {
    current[0] = i;
    for (std::size_t j = 1; j <= found.size(); ++j) {
      // The three choices are a missing word, an extra word, and a match or substitution. For
      // reference "north roof" and found "north" the rows go 0 1, then 1 0, then 2 1: distance 1
      // over 2 words, a rate of 0.5.
      current[j] =
          std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (reference[i - 1] == found[j - 1] ? 0 : 1)});
    }
    // After the swap the finished row is in previous, which is why the result is read from there,
    // also when the loop never ran.
    std::swap(previous, current);
  }
  // Extra words count too, so the rate can go above 1.
  return reference.empty() ? 0 : double(previous[found.size()]) / double(reference.size());
}

// User plus system time of child processes that have ended and been waited for. The figure only
// grows over the life of the program, so a caller takes the difference of two readings.
double children_cpu_seconds() {
  rusage usage{};
  ::getrusage(RUSAGE_CHILDREN, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Pages of plain prose-like lines, the same every run; the text goes to `source`.
void write_postscript(const fs::path& ps, std::uint32_t pages, std::string& source) {
  // Plain lower-case words without brackets or backslashes: they need no escaping in a PostScript
  // string, and words_of gives them back unchanged.
  static const char* vocabulary[] = {
      "crane",  "staging", "north",  "roof",    "drainage", "carrier", "letter", "estimate", "policy", "claim",
      "site",   "plan",    "survey", "crew",    "safety",   "permit",  "beam",   "column",   "slab",   "footing",
      "detail", "section", "sheet",  "revised", "approved", "install", "remove", "concrete", "steel",  "level"};
  // The generator's sequence for a given seed is laid down by the C++ standard; the plain
  // remainder below keeps the choice of words equal across libraries too, which a distribution
  // object would not.
  std::mt19937 random(48);
  std::ofstream out(ps);
  out << "%!PS\n/Helvetica findfont 14 scalefont setfont\n";
  for (std::uint32_t page = 0; page < pages; ++page) {
    for (int line = 0; line < 30; ++line) {
      std::string text;
      for (int w = 0; w < 9; ++w) text += std::string(w ? " " : "") + vocabulary[random() % std::size(vocabulary)];
      // Baselines run from 720 down in steps of 21 points to 720 - 29 * 21 = 111, so all 30 lines
      // stay on the page. With 9 words a line, a page has 270 reference words.
      out << "72 " << 720 - line * 21 << " moveto (" << text << ") show\n";
      source += text + "\n";
    }
    out << "showpage\n";
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::uint32_t pages = argc > 1 ? static_cast<std::uint32_t>(std::stoul(argv[1])) : 48;
  // The process id keeps runs at the same time out of each other's files.
  const fs::path work = fs::temp_directory_path() / ("korvenast-ocr-bench-" + std::to_string(::getpid()));
  fs::create_directories(work / "runtime");
  // A runtime directory must belong to its user alone, so the mode is narrowed before the variable
  // points to it.
  fs::permissions(work / "runtime", fs::perms::owner_all);
  ::setenv("XDG_RUNTIME_DIR", (work / "runtime").c_str(), 1);

  std::string source;
  write_postscript(work / "pages.ps", pages, source);
  const fs::path scan = work / "scan.pdf";
  // The first pass makes a PDF with real text, the second turns each page into a grey 300 DPI
  // image. No text layer is left, so what pdftotext finds later must come from recognition.
  if (shell("gs -q -sDEVICE=pdfwrite -o " + (work / "text.pdf").string() + " " + (work / "pages.ps").string()) != 0 ||
      shell("gs -q -sDEVICE=pdfimage8 -r300 -o " + scan.string() + " " + (work / "text.pdf").string()) != 0) {
    std::cerr << "could not make the scanned fixture with gs\n";
    return 1;
  }
  const auto reference = words_of(source);
  // This one count goes to ocrmypdf and into the floor, so the comparison and the floor rest on
  // the same number of workers.
  const std::uint32_t workers = ocr_worker_count(available_processors(), pages);

  // Rendering and writing the page image, page by page, as the OCR run does it.
  RenderTimes total_times;
  auto document = PdfPages::open(scan.string());
  auto sizes = document ? document->sizes() : Result<std::vector<PageSize>>(fail("cannot open the fixture"));
  // Also guards the loop below, which indexes the sizes by page number without a further check.
  if (!sizes || sizes->size() != pages) {
    std::cerr << "the fixture does not have " << pages << " pages\n";
    return 1;
  }
  for (std::uint32_t page = 1; page <= pages; ++page) {
    RenderTimes times;
    // Pages are counted from 1 here, while the sizes are indexed from 0. Each page overwrites the
    // same PNG, and only its times are kept.
    const auto rendered = document->render_to_png(page, ocr_dpi((*sizes)[page - 1]), (work / "page.png").string(),
                                                  PageLayers::content_only, &times);
    if (!rendered) {
      std::cerr << rendered.error() << "\n";
      return 1;
    }
    total_times.render += times.render;
    total_times.png_write += times.png_write;
  }

  testing::RecordingApp app(KORVENAST_BUILD_RESOURCE_DIR);
  // Read just before our run and again just after it, ahead of pdftotext and ocrmypdf, so that the
  // difference holds the CPU time of our run's own tools.
  const double cpu_before = children_cpu_seconds();
  const auto ours_started = Clock::now();
  auto ours = ocr_document(app, "job-bench", scan.string());
  const double ours_seconds = seconds(Clock::now() - ours_started);
  const double tool_cpu = children_cpu_seconds() - cpu_before;
  if (!ours) {
    std::cerr << "ocr_document: " << ours.error() << "\n";
    return 1;
  }
  const double ours_wer = word_error_rate(reference, words_of(read_command("pdftotext " + *ours + " -")));

  const fs::path theirs = work / "ocrmypdf.pdf";
  const auto theirs_started = Clock::now();
  // Plain PDF output and no optimisation leave out the PDF/A conversion and image recompression,
  // work that is not recognition.
  const int theirs_status = shell("ocrmypdf --quiet --jobs " + std::to_string(workers) +
                                  " -l eng --output-type pdf --optimize 0 " + scan.string() + " " + theirs.string());
  const double theirs_seconds = seconds(Clock::now() - theirs_started);
  const double theirs_wer =
      theirs_status == 0 ? word_error_rate(reference, words_of(read_command("pdftotext " + theirs.string() + " -")))
                         : 1;

  // The tools' CPU time shared out evenly: 96 s over 8 workers gives 12 s. A run of 15 s would
  // then be printed as 25 % above the floor.
  const double floor_seconds = tool_cpu / workers;
  std::printf("OCR of a scanned %u-page PDF (300 DPI), %u workers\n", pages, workers);
  std::printf("  ocr_document   %7.1f s  %6.1f pages/min  WER %.4f\n", ours_seconds, pages * 60 / ours_seconds,
              ours_wer);
  if (theirs_status == 0) {
    std::printf("  ocrmypdf       %7.1f s  %6.1f pages/min  WER %.4f\n", theirs_seconds, pages * 60 / theirs_seconds,
                theirs_wer);
    // Above 1 means that ocr_document took less time than ocrmypdf.
    std::printf("  throughput ratio (ours / ocrmypdf): %.2f\n", theirs_seconds / ours_seconds);
  } else {
    std::printf("  ocrmypdf failed (status %d)\n", theirs_status);
  }
  std::printf("  floor (tools' CPU %.1f s / %u workers): %.1f s; ours is %.1f %% above it\n", tool_cpu, workers,
              floor_seconds, (ours_seconds / floor_seconds - 1) * 100);
  std::printf("  per page: render %.1f ms, PNG write %.1f ms\n", seconds(total_times.render) * 1000 / pages,
              seconds(total_times.png_write) * 1000 / pages);
  fs::remove_all(work);
  return 0;
}
