#pragma once
// PDFs that the tests make themselves.

#include <filesystem>
#include <string>
#include <vector>

namespace korvenast::fixtures {

struct FixturePage {
  double width = 612;  // points
  double height = 792;
  std::string text;  // drawn large near the top left
};

// Pages whose text is real text.
void write_text_pdf(const std::filesystem::path& path, const std::vector<FixturePage>& pages);

// What a scanner makes: every page is one grey image of its text, with no text to find.
struct ScanExtras {
  bool annotation = false;      // a red square annotation with its appearance on page 1
  bool document_parts = false;  // an outline entry, a text field, page labels, Keywords and the markup sidecar
};
void write_scanned_pdf(const std::filesystem::path& path, const std::vector<FixturePage>& pages,
                       ScanExtras extras = {});

// How many pixels of a PNG are clearly red.
int red_pixels(const std::filesystem::path& png);

// Runs a shell command line; returns its standard output. Fails the test on a non-zero exit.
std::string shell(const std::string& command);

// A fresh folder under the system's temporary folder, removed when the object goes.
class TempFolder {
 public:
  explicit TempFolder(const std::string& name);
  ~TempFolder();
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

}  // namespace korvenast::fixtures
