#pragma once
// Native PDF page services: page counts, page sizes and page images. The PDF library keeps its shared caches
// thread-safe, so separate documents may be used from separate threads at once; one document belongs to one thread
// at a time.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lib/result.hpp"

namespace korvenast {

// In PDF points, as the page is shown (its rotation applied).
struct PageSize {
  float width;
  float height;
};

struct ImageSize {
  std::uint32_t width;
  std::uint32_t height;
  std::uint32_t dpi;  // the resolution used, lower than asked when the page would pass kMaxRenderPixels
};

// One page image holds at most this many pixels (256 MB while drawn), whatever its size and the dpi asked for.
inline constexpr double kMaxRenderPixels = 64'000'000;

// `dpi`, or the highest lower one at which a page of this size stays within kMaxRenderPixels (at least 1).
std::uint32_t dpi_within_pixel_bound(PageSize page, std::uint32_t dpi);

enum class PageLayers {
  everything,    // page content, annotations and form fields, as a viewer shows the page
  content_only,  // without annotations and form fields
};

// Where a page image's time went (measured for the OCR benchmark).
struct RenderTimes {
  std::chrono::nanoseconds render{};
  std::chrono::nanoseconds png_write{};
};

// An opened PDF whose pages are rendered one after another by the thread that holds it; opening once saves
// parsing the file again for every page of a long run.
class PdfPages {
 public:
  // Fails with "open pdf: " and the error (a missing, unreadable, damaged or password-protected file).
  static Result<PdfPages> open(const std::string& path);

  PdfPages(PdfPages&&) noexcept;
  PdfPages& operator=(PdfPages&&) noexcept;
  ~PdfPages();

  std::uint32_t count() const;
  Result<std::vector<PageSize>> sizes() const;

  // Renders page `page` (from 1) on white at `dpi` (held to 36..1200, then lowered to the pixel bound; a few
  // renders run at once, the rest wait) and writes it as an 8-bit RGBA PNG with its
  // resolution set, whatever the output's extension. Fails with "page numbers are 1-based", "page <n>: ",
  // "render: " or "write png: " and the error.
  Result<ImageSize> render_to_png(std::uint32_t page, std::uint32_t dpi, const std::string& output, PageLayers layers,
                                  RenderTimes* times = nullptr) const;

  // Draws page `page` (from 1) as a viewer shows it onto a cairo context (`cairo_t*`; this header stays free of
  // cairo), scaled to fit `width` × `height` in the context's units and centred. A page that cannot be loaded
  // draws nothing.
  void draw_fitted(std::uint32_t page, void* cairo_context, double width, double height) const;

 private:
  struct Document;
  explicit PdfPages(std::unique_ptr<Document> document);
  std::unique_ptr<Document> document_;
};

Result<std::uint32_t> pdf_page_count(const std::string& path);

Result<std::vector<PageSize>> pdf_page_sizes(const std::string& path);

// Opens `input` and renders one page of it, as PdfPages::render_to_png.
Result<ImageSize> render_page_to_png(const std::string& input, std::uint32_t page, std::uint32_t dpi,
                                     const std::string& output, PageLayers layers);

}  // namespace korvenast
