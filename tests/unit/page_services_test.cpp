/*
 * Runs the PDF page functions against files made on the spot: counting and measuring pages,
 * rendering one page to a PNG, and choosing a resolution that keeps large sheets within a pixel
 * bound. Each test writes its PDFs into a fresh folder with the fixtures, in places reshaped by
 * the qpdf command, and checks the returned result. In the resolution test, read_png_header reads
 * the PNG's header back, so that the reported size is compared with what is really in the file.
 */
#include "platform/page_services.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "commands/ocr/ocr_plan.hpp"
#include "pdf_fixtures.hpp"

namespace korvenast {
namespace {

using fixtures::FixturePage;
using fixtures::shell;

struct Png {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int bit_depth = 0;
  int colour_type = 0;
  bool has_resolution = false;
};

std::uint32_t big_endian(const std::string& bytes, std::size_t at) {
  // Each char goes through uint8_t first, since a signed char of 0x80 or more would otherwise
  // spread ones over the higher bytes. The bytes 00 00 04 FB give 4 * 256 + 251 = 1275. The caller
  // makes sure that four bytes are there.
  return (std::uint32_t(std::uint8_t(bytes[at])) << 24) | (std::uint32_t(std::uint8_t(bytes[at + 1])) << 16) |
         (std::uint32_t(std::uint8_t(bytes[at + 2])) << 8) | std::uint32_t(std::uint8_t(bytes[at + 3]));
}

Png read_png_header(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  Png png;
  // The signature takes 8 bytes and the IHDR chunk 25, so with 33 bytes the reads below stay in
  // range. Anything else returns the zeros of an empty Png, which no expected size matches.
  if (bytes.size() < 33 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return png;
  png.width = big_endian(bytes, 16);
  png.height = big_endian(bytes, 20);
  png.bit_depth = bytes[24];
  png.colour_type = bytes[25];
  png.has_resolution = bytes.find("pHYs") != std::string::npos;
  return png;
}

class PageServices : public ::testing::Test {
 protected:
  fixtures::TempFolder folder{"page-services"};
};

TEST_F(PageServices, CountsPages) {
  fixtures::write_text_pdf(folder / "one.pdf", {{612, 792, "One"}});
  fixtures::write_text_pdf(folder / "four.pdf", {{612, 792, "1"}, {612, 792, "2"}, {200, 300, "3"}, {612, 792, "4"}});
  EXPECT_EQ(pdf_page_count((folder / "one.pdf").string()).value(), 1u);
  EXPECT_EQ(pdf_page_count((folder / "four.pdf").string()).value(), 4u);
  const auto sizes = pdf_page_sizes((folder / "four.pdf").string()).value();
  ASSERT_EQ(sizes.size(), 4u);
  // The third page alone has another size, so index 2 also shows that the order is kept.
  EXPECT_FLOAT_EQ(sizes[2].width, 200);
  EXPECT_FLOAT_EQ(sizes[2].height, 300);
}

TEST_F(PageServices, RefusesWhatItCannotOpen) {
  std::ofstream(folder / "junk.pdf") << "not a pdf";
  fixtures::write_text_pdf(folder / "plain.pdf", {{612, 792, "Secret"}});
  shell("qpdf --encrypt pw pw 256 -- " + (folder / "plain.pdf").string() + " " + (folder / "locked.pdf").string());
  EXPECT_EQ(pdf_page_count((folder / "missing.pdf").string()).error(),
            "open pdf: No such file or directory (os error 2)");
  // A pipe or a device would keep the reader waiting or reading forever.
  ASSERT_EQ(::mkfifo((folder / "pipe.pdf").c_str(), 0600), 0);
  for (const std::string& path : {(folder / "pipe.pdf").string(), std::string("/dev/zero")}) {
    EXPECT_EQ(pdf_page_count(path).error(), "open pdf: not a regular file") << path;
  }
  for (const char* name : {"junk.pdf", "locked.pdf"}) {
    const std::string path = (folder / name).string();
    // Only the prefix is fixed, as the two files fail for different reasons.
    EXPECT_EQ(pdf_page_count(path).error().rfind("open pdf: ", 0), 0u) << name;
    EXPECT_EQ(render_page_to_png(path, 1, 72, (folder / "x.png").string(), PageLayers::everything)
                  .error()
                  .rfind("open pdf: ", 0),
              0u)
        << name;
  }
}

TEST_F(PageServices, RendersAtTheAskedResolution) {
  fixtures::write_text_pdf(folder / "letter.pdf", {{612, 792, "Letter"}, {72, 72, "x"}});
  shell("qpdf --rotate=+90:1 " + (folder / "letter.pdf").string() + " " + (folder / "turned.pdf").string());
  // A side in pixels is points * dpi / 72: 612 * 150 / 72 = 1275. Asking for 0 gives 36 dpi (306
  // pixels), asking for 100000 gives 1200 dpi (1200 pixels on a 72 pt page), and the page turned
  // by 90 degrees swaps its sides.
  const struct {
    std::string input;
    std::uint32_t page;
    std::uint32_t dpi;
    std::uint32_t width;
    std::uint32_t height;
  } cases[] = {
      {"letter.pdf", 1, 150, 1275, 1650},    {"letter.pdf", 1, 72, 612, 792}, {"letter.pdf", 1, 0, 306, 396},
      {"letter.pdf", 2, 100000, 1200, 1200}, {"turned.pdf", 1, 72, 792, 612},
  };
  for (const auto& c : cases) {
    const auto out = folder / "page.jpg";  // a PNG whatever the name says
    auto size = render_page_to_png((folder / c.input).string(), c.page, c.dpi, out.string(), PageLayers::everything);
    ASSERT_TRUE(size.ok()) << size.error();
    EXPECT_EQ(size->width, c.width) << c.input << " " << c.dpi;
    EXPECT_EQ(size->height, c.height) << c.input << " " << c.dpi;
    const Png png = read_png_header(out);
    EXPECT_EQ(png.width, c.width);
    EXPECT_EQ(png.height, c.height);
    EXPECT_EQ(png.bit_depth, 8);
    EXPECT_EQ(png.colour_type, 6);  // RGBA
    EXPECT_TRUE(png.has_resolution);
  }
}

// A sheet of 1,900 pt at 1,200 dpi would be a 31,667-pixel square (4 GiB): the dpi comes down to the pixel
// bound, and OCR's own choice stays within it on the largest sheets a PDF can have.
TEST_F(PageServices, LargeSheetsRenderWithinThePixelBound) {
  fixtures::write_text_pdf(folder / "sheet.pdf", {{1900, 1900, "Site plan"}});
  auto size = render_page_to_png((folder / "sheet.pdf").string(), 1, 1200, (folder / "p.png").string(),
                                 PageLayers::everything);
  ASSERT_TRUE(size.ok()) << size.error();
  // 1900 * 303 / 72 is 7995.8, so 7996 pixels a side.
  EXPECT_EQ(size->dpi, 303u);
  EXPECT_EQ(size->width, 7996u);
  EXPECT_LE(double(size->width) * size->height, kMaxRenderPixels);

  // On a 14,400 pt sheet 40 dpi gives 8,000 pixels a side, and a request for 300 comes down to
  // that. A request that already fits is left alone, and a page without any area keeps the asked
  // dpi.
  const struct {
    PageSize page;
    std::uint32_t asked;
    std::uint32_t used;
  } cases[] = {
      {{612, 792}, 600, 600}, {{612, 792}, 1200, 827}, {{1900, 1900}, 300, 300}, {{1900, 1900}, 1200, 303}, {{14400, 14400}, 36, 36},
      {{14400, 14400}, 300, 40}, {{0, 0}, 300, 300},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dpi_within_pixel_bound(c.page, c.asked), c.used) << c.page.width << " " << c.asked;
  }
  EXPECT_EQ(ocr_dpi({14400, 14400}), 40u);
  EXPECT_EQ(ocr_dpi({612, 792}), 300u);
}

TEST_F(PageServices, RenderFailures) {
  fixtures::write_text_pdf(folder / "four.pdf", {{612, 792, "1"}, {612, 792, "2"}, {612, 792, "3"}, {612, 792, "4"}});
  const std::string png = (folder / "p.png").string();
  // The file is missing too, so this text shows that the page number is checked before the file is
  // opened.
  EXPECT_EQ(render_page_to_png((folder / "missing.pdf").string(), 0, 72, png, PageLayers::everything).error(),
            "page numbers are 1-based");
  EXPECT_EQ(render_page_to_png((folder / "four.pdf").string(), 5, 72, png, PageLayers::everything)
                .error()
                .rfind("page 5: ", 0),
            0u);
  // The input is good and the folder "no" does not exist, so the failure comes from writing.
  EXPECT_EQ(render_page_to_png((folder / "four.pdf").string(), 1, 72, (folder / "no" / "p.png").string(),
                               PageLayers::everything)
                .error(),
            "write png: No such file or directory (os error 2)");
}

TEST_F(PageServices, ContentOnlyLeavesMarkupsOut) {
  fixtures::write_scanned_pdf(folder / "marked.pdf", {{612, 792, "Marked page"}}, {.annotation = true});
  const std::string input = (folder / "marked.pdf").string();
  ASSERT_TRUE(render_page_to_png(input, 1, 72, (folder / "all.png").string(), PageLayers::everything).ok());
  ASSERT_TRUE(render_page_to_png(input, 1, 72, (folder / "content.png").string(), PageLayers::content_only).ok());
  // The annotation covers 100 by 100 points, about 10,000 pixels at 72 dpi; half of that leaves
  // room for how its edges are drawn.
  EXPECT_GT(fixtures::red_pixels(folder / "all.png"), 5000);
  EXPECT_EQ(fixtures::red_pixels(folder / "content.png"), 0);
}

}  // namespace
}  // namespace korvenast
