/*
 * Makes the PDFs that other tests read, and offers small helpers to count red pixels, run a
 * command and keep a temporary folder. Text PDFs are drawn by cairo straight onto a PDF surface.
 * Scanned ones are drawn to a bitmap first, which PdfWriter then wraps as a grey image object, so
 * their text exists only as pixels. PdfWriter numbers objects as they are added and works out the
 * cross-reference table when it writes, which lets an object be reserved first and filled in once
 * the numbers it refers to are known.
 */
#include "pdf_fixtures.hpp"

#include <cairo-pdf.h>
#include <cairo.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>

namespace korvenast::fixtures {
namespace {

constexpr double scan_dpi = 150;

void draw_text(cairo_t* cr, const std::string& text, double scale) {
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, 28 * scale);
  double y = 100 * scale;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line); y += 40 * scale) {
    cairo_move_to(cr, 72 * scale, y);
    cairo_show_text(cr, line.c_str());
  }
}

// The page's text as 8-bit grey pixels at the scan resolution.
std::string scan_pixels(const FixturePage& page, int& width, int& height) {
  const double scale = scan_dpi / 72;
  // Part pixels are cut off: 200 points are 416.67 pixels and become 416.
  width = static_cast<int>(page.width * scale);
  height = static_cast<int>(page.height * scale);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  cairo_t* cr = cairo_create(surface);
  // A new image surface starts out black, so without the white ground the black text would not
  // show.
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  draw_text(cr, page.text, scale);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  std::string grey(static_cast<std::size_t>(width) * height, '\0');
  for (int y = 0; y < height; ++y) {
    // Rows in the surface can be padded to the stride, while the PDF image needs them packed. Of
    // the four bytes of a pixel one colour byte is enough, as the drawing is black on white.
    for (int x = 0; x < width; ++x) grey[std::size_t(y) * width + x] = static_cast<char>(data[y * stride + x * 4 + 1]);
  }
  cairo_surface_destroy(surface);
  return grey;
}

// A PDF written object by object, with its cross-reference table.
class PdfWriter {
 public:
  // The number returned is the object's number in the PDF, counted from 1, which is why set
  // subtracts 1.
  int add(const std::string& body) {
    objects_.push_back(body);
    return static_cast<int>(objects_.size());
  }
  void set(int number, const std::string& body) { objects_[number - 1] = body; }
  static std::string stream(const std::string& dictionary, const std::string& data) {
    return "<< " + dictionary + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
  }
  void write(const std::filesystem::path& path, int root, int info) const {
    std::string out = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects_.size(); ++i) {
      // Taken before the object is appended, so it is the byte position of its "N 0 obj" line,
      // which the table must give exactly.
      offsets.push_back(out.size());
      out += std::to_string(i + 1) + " 0 obj\n" + objects_[i] + "\nendobj\n";
    }
    const std::size_t xref = out.size();
    // Entry 0 is the head of the free list that the format asks for, so the count is one more than
    // the objects.
    out += "xref\n0 " + std::to_string(objects_.size() + 1) + "\n0000000000 65535 f \n";
    for (const std::size_t offset : offsets) {
      char line[21];
      // An entry must be exactly 20 bytes: 10 digits, a space, 5 digits, a space, the letter, a
      // space and the line break. The array has one more for the closing zero.
      std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
      out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(objects_.size() + 1) + " /Root " + std::to_string(root) + " 0 R";
    if (info) out += " /Info " + std::to_string(info) + " 0 R";
    out += " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    std::ofstream(path, std::ios::binary) << out;
  }

 private:
  std::vector<std::string> objects_;
};

std::string ref(int number) { return std::to_string(number) + " 0 R"; }

}  // namespace

void write_text_pdf(const std::filesystem::path& path, const std::vector<FixturePage>& pages) {
  cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), pages.at(0).width, pages.at(0).height);
  cairo_t* cr = cairo_create(surface);
  for (const auto& page : pages) {
    cairo_pdf_surface_set_size(surface, page.width, page.height);
    draw_text(cr, page.text, 1);
    cairo_show_page(cr);
  }
  cairo_destroy(cr);
  // Finishing writes out the rest of the document, so the status is checked only afterwards.
  cairo_surface_finish(surface);
  ASSERT_EQ(cairo_surface_status(surface), CAIRO_STATUS_SUCCESS);
  cairo_surface_destroy(surface);
}

void write_scanned_pdf(const std::filesystem::path& path, const std::vector<FixturePage>& pages, ScanExtras extras) {
  PdfWriter pdf;
  // Both are reserved empty: the pages name their parent, and the catalog names objects that come
  // later.
  const int catalog = pdf.add("");
  const int page_tree = pdf.add("");
  std::vector<int> page_objects;
  int field = 0;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const auto& page = pages[i];
    int width = 0;
    int height = 0;
    const std::string pixels = scan_pixels(page, width, height);
    const int image =
        pdf.add(PdfWriter::stream("/Type /XObject /Subtype /Image /Width " + std::to_string(width) + " /Height " +
                                      std::to_string(height) + " /ColorSpace /DeviceGray /BitsPerComponent 8",
                                  pixels));
    const std::string size = std::to_string(page.width) + " 0 0 " + std::to_string(page.height);
    // A PDF image fills a square of one unit; the matrix stretches it to the page's width and
    // height.
    const int content = pdf.add(PdfWriter::stream("", "q " + size + " 0 0 cm /Scan Do Q"));
    std::string annots;
    if (i == 0 && extras.annotation) {
      // The appearance is 100 by 100 units, as is the Rect below, so it is shown at its own size.
      const int look =
          pdf.add(PdfWriter::stream("/Type /XObject /Subtype /Form /BBox [0 0 100 100]", "1 0 0 rg 0 0 100 100 re f"));
      const int square = pdf.add(
          "<< /Type /Annot /Subtype /Square /Rect [400 100 500 200] /C [1 0 0] /IC [1 0 0]"
          " /NM (vexlit:markup-1) /AP << /N " +
          ref(look) + " >> >>");
      annots += ref(square) + " ";
    }
    if (i == 0 && extras.document_parts) {
      field = pdf.add(
          "<< /Type /Annot /Subtype /Widget /FT /Tx /T (crew) /V (North crew) /DA (/Helv 10 Tf 0 g) /Rect [72 40 300 "
          "60] >>");
      annots += ref(field) + " ";
    }
    page_objects.push_back(pdf.add("<< /Type /Page /Parent " + ref(page_tree) + " /MediaBox [0 0 " +
                                   std::to_string(page.width) + " " + std::to_string(page.height) +
                                   "] /Resources << /XObject << /Scan " + ref(image) + " >> >> /Contents " +
                                   ref(content) + (annots.empty() ? "" : " /Annots [" + annots + "]") + " >>"));
  }
  std::string kids;
  for (const int page : page_objects) kids += ref(page) + " ";
  pdf.set(page_tree, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>");
  std::string catalog_body = "<< /Type /Catalog /Pages " + ref(page_tree);
  int info = 0;
  if (extras.document_parts) {
    // Reserved empty because the outline and its entry refer to each other.
    const int outlines = pdf.add("");
    const int entry =
        pdf.add("<< /Title (Site plan) /Parent " + ref(outlines) + " /Dest [" + ref(page_objects[0]) + " /Fit] >>");
    pdf.set(outlines, "<< /Type /Outlines /First " + ref(entry) + " /Last " + ref(entry) + " /Count 1 >>");
    const int sidecar = pdf.add(PdfWriter::stream("/Type /EmbeddedFile", R"({"annotations":[]})"));
    const int sidecar_spec =
        pdf.add("<< /Type /Filespec /F (vexlit-annotations.json) /EF << /F " + ref(sidecar) + " >> >>");
    // The same object serves as the form field here and as page 1's widget above.
    catalog_body += " /Outlines " + ref(outlines) + " /AcroForm << /Fields [" + ref(field) + "] >>" +
                    " /PageLabels << /Nums [0 << /S /r >>] >>" +
                    " /Names << /EmbeddedFiles << /Names [(vexlit-annotations.json) " + ref(sidecar_spec) + "] >> >>";
    info = pdf.add("<< /Keywords (KorvenastJobPackage:{\"v\":1}) /Title (Scanned plans) >>");
  }
  pdf.set(catalog, catalog_body + " >>");
  pdf.write(path, catalog, info);
}

int red_pixels(const std::filesystem::path& png) {
  cairo_surface_t* surface = cairo_image_surface_create_from_png(png.c_str());
  const int width = cairo_image_surface_get_width(surface);
  const int height = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  int red = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const unsigned char* p = data + y * stride + x * 4;  // B G R A
      // cairo keeps colours multiplied by alpha, so a faint red has a low value and is not
      // counted.
      if (p[2] > 200 && p[1] < 60 && p[0] < 60) ++red;
    }
  }
  cairo_surface_destroy(surface);
  return red;
}

std::string shell(const std::string& command) {
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  std::string out;
  char buffer[4096];
  while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe.get())) out.append(buffer, n);
  // release takes the pipe away from the pointer, so that it is closed once and the exit status
  // can be read.
  const int status = ::pclose(pipe.release());
  EXPECT_EQ(status, 0) << command;
  return out;
}

TempFolder::TempFolder(const std::string& name)
    : path_(std::filesystem::temp_directory_path() / ("korvenast-" + name + "-" + std::to_string(::getpid()))) {
  // A folder left by an earlier process with the same id would bring old files into the test.
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_);
}

TempFolder::~TempFolder() { std::filesystem::remove_all(path_); }

}  // namespace korvenast::fixtures
