#pragma once
// Native PDF page services: page counts, page sizes and page images. One process-wide lock serialises every use
// of the PDF library; each call opens the file anew and keeps nothing.

#include <chrono>
#include <cstdint>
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
};

enum class PageLayers {
  everything,    // page content, annotations and form fields, as a viewer shows the page
  content_only,  // without annotations and form fields
};

// Where a page image's time went (measured for the OCR benchmark).
struct RenderTimes {
  std::chrono::nanoseconds render{};
  std::chrono::nanoseconds png_write{};
};

// Fails with "open pdf: " and the error (a missing, unreadable, damaged or password-protected file).
Result<std::uint32_t> pdf_page_count(const std::string& path);

Result<std::vector<PageSize>> pdf_page_sizes(const std::string& path);

// Renders page `page` (from 1) on white at `dpi` (held to 36..1200) and writes it as an 8-bit RGBA PNG with its
// resolution set, whatever the output's extension. Fails with "page numbers are 1-based", "open pdf: ",
// "page <n>: ", "render: " or "write png: " and the error.
Result<ImageSize> render_page_to_png(const std::string& input, std::uint32_t page, std::uint32_t dpi,
                                     const std::string& output, PageLayers layers, RenderTimes* times = nullptr);

}  // namespace korvenast
