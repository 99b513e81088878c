/*
 * Opens PDF files with poppler, reads page counts and sizes, and draws pages onto a caller's cairo
 * context or into a PNG file through libpng. Opening a document loads poppler, once for the
 * process; later calls reach its functions through poppler(), which counts on that load having
 * succeeded. An image render picks a dpi that fits the pixel bound, waits for one of two
 * process-wide slots, paints on a white cairo surface and converts that surface to PNG row by row.
 */
#include "platform/page_services.hpp"

#include <cairo.h>
#include <fcntl.h>
#include <png.h>
#include <poppler.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <limits>
#include <memory>
#include <semaphore>

#include "lib/shared_library.hpp"
#include "lib/text.hpp"
#include "lib/whole_file.hpp"
#include "platform/gobject_ptr.hpp"

namespace korvenast {
namespace {

using platform::adopt;
using platform::GObjectPtr;

// The asked dpi is held to this range first; the pixel bound is applied after it and can go below
// 36 for a very large page.
constexpr std::uint32_t min_dpi = 36;
constexpr std::uint32_t max_dpi = 1200;

struct GErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
struct SurfaceDestroy {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct CairoDestroy {
  void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
struct FileClose {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// poppler is opened with the first document: with its NSS, OpenJPEG and TIFF libraries it would cost every start
// some 15 ms of loading, for the few commands that render or count pages here.
struct Poppler {
  // decltype takes each signature from poppler's header without using the function, so the types
  // are checked at compile time and no link-time need for the library arises.
  decltype(&::poppler_document_new_from_fd) document_new_from_fd;
  decltype(&::poppler_document_get_n_pages) document_get_n_pages;
  decltype(&::poppler_document_get_page) document_get_page;
  decltype(&::poppler_page_get_size) page_get_size;
  decltype(&::poppler_page_render) page_render;
  decltype(&::poppler_page_render_for_printing) page_render_for_printing;
  decltype(&::poppler_page_render_for_printing_with_options) page_render_for_printing_with_options;
};

// The table is static because callers keep a pointer to it for the life of the process. It is
// handed out only when the check after the binds passes.
Result<const Poppler*> load_poppler() {
  auto library = SharedLibrary::open("libpoppler-glib.so.8");
  if (!library) return std::move(library).take_error();
  static Poppler functions;
  library->bind(functions.document_new_from_fd, "poppler_document_new_from_fd")
      .bind(functions.document_get_n_pages, "poppler_document_get_n_pages")
      .bind(functions.document_get_page, "poppler_document_get_page")
      .bind(functions.page_get_size, "poppler_page_get_size")
      .bind(functions.page_render, "poppler_page_render")
      .bind(functions.page_render_for_printing, "poppler_page_render_for_printing")
      .bind(functions.page_render_for_printing_with_options, "poppler_page_render_for_printing_with_options");
  if (auto complete = library->check(); !complete) return std::move(complete).take_error();
  return &functions;
}

// The first caller loads the library while callers on other threads wait. A failure is kept as
// well: later calls get the same error and the load is not tried again.
const Result<const Poppler*>& poppler_library() {
  static const Result<const Poppler*> loaded = load_poppler();
  return loaded;
}

// For the calls on an open document, which opening has loaded the library for.
const Poppler& poppler() { return *poppler_library().value(); }

Result<GObjectPtr<PopplerDocument>> open_document(const std::string& path) {
  if (const auto& library = poppler_library(); !library) return fail("open pdf: " + library.error());
  const int fd = open_regular_file(path);
  // A negative result carries the error code with its sign turned, hence -fd.
  if (fd < 0) return fail("open pdf: " + whole_file_error_text(-fd));
  GError* raw_error = nullptr;
  // The document takes the descriptor over.
  PopplerDocument* document = poppler().document_new_from_fd(fd, nullptr, &raw_error);
  std::unique_ptr<GError, GErrorFree> error(raw_error);
  if (!document) return fail("open pdf: " + std::string(error ? error->message : "unknown error"));
  return adopt(document);
}

// Page images are large: a few at once keep memory bounded however many calls come in.
std::counting_semaphore<> render_slots(2);

// Holds one slot for its lifetime; the constructor blocks until one is free. Not copyable, because
// a copy would give the same slot back twice.
class RenderSlot {
 public:
  RenderSlot() { render_slots.acquire(); }
  RenderSlot(const RenderSlot&) = delete;
  RenderSlot& operator=(const RenderSlot&) = delete;
  ~RenderSlot() { render_slots.release(); }
};

// Rounds to whole pixels: 595 points at 300 dpi are 595 × 4.1667 = 2479.2, so 2479. The upper
// limit is that of a 32-bit int, since cairo takes the sides as int.
std::uint32_t pixels(double points, float scale) {
  const double value = std::round(static_cast<float>(points) * scale);
  return static_cast<std::uint32_t>(std::clamp(value, 0.0, double(std::numeric_limits<std::int32_t>::max())));
}

// libpng reports errors by a long jump: nothing here owns anything that needs a destructor.
bool write_png_rows(std::FILE* file, const unsigned char* argb, int stride, std::uint32_t width, std::uint32_t height,
                    std::uint32_t dpi, unsigned char* row) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  // A libpng error in a later call jumps back to this line with a non-zero value, and the same
  // branch then frees both structs and reports failure.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  // Page images are read once and thrown away: fast compression beats small files.
  png_set_compression_level(png, 1);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE,
               PNG_FILTER_TYPE_BASE);
  // PNG stores resolution in pixels per metre: 300 dpi / 0.0254 = 11811.02, stored as 11811.
  const auto per_metre = static_cast<png_uint_32>(std::lround(dpi / 0.0254));
  png_set_pHYs(png, info, per_metre, per_metre, PNG_RESOLUTION_METER);
  png_write_info(png, info);
  for (std::uint32_t y = 0; y < height; ++y) {
    // Cairo may pad its rows, so each one starts at a multiple of the stride, not of width × 4;
    // size_t keeps the offset from overflowing on large images.
    const auto* source = reinterpret_cast<const std::uint32_t*>(argb + std::size_t(y) * stride);
    for (std::uint32_t x = 0; x < width; ++x) {
      // Opaque white underneath: every pixel has full alpha, so premultiplication changes nothing.
      const std::uint32_t pixel = source[x];
      // Cairo keeps a pixel as one native-endian 32-bit number with alpha in the top byte; PNG
      // wants the bytes R, G, B, A. Shifts work on either byte order: 0xFFFF8000 becomes 255, 128,
      // 0, 255.
      row[x * 4 + 0] = static_cast<unsigned char>(pixel >> 16);
      row[x * 4 + 1] = static_cast<unsigned char>(pixel >> 8);
      row[x * 4 + 2] = static_cast<unsigned char>(pixel);
      row[x * 4 + 3] = static_cast<unsigned char>(pixel >> 24);
    }
    png_write_row(png, row);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

// The file and the row buffer are owned here, outside write_png_rows, so they are released however
// that function ends. Flushing first makes the surface's pixel memory hold all the drawing.
Result<void> write_png(cairo_surface_t* surface, std::uint32_t dpi, const std::string& output) {
  cairo_surface_flush(surface);
  const auto width = static_cast<std::uint32_t>(cairo_image_surface_get_width(surface));
  const auto height = static_cast<std::uint32_t>(cairo_image_surface_get_height(surface));
  std::unique_ptr<std::FILE, FileClose> file(std::fopen(output.c_str(), "wbe"));
  if (!file) return fail("write png: " + system_error_text(errno));
  std::vector<unsigned char> row(std::size_t(width) * 4);
  if (!write_png_rows(file.get(), cairo_image_surface_get_data(surface), cairo_image_surface_get_stride(surface), width,
                      height, dpi, row.data())) {
    return fail("write png: " + system_error_text(errno ? errno : EIO));
  }
  // The last buffered bytes leave the process only here, so a full disk may show up no earlier.
  // The file is closed by hand because the deleter drops what fclose returns.
  if (std::fflush(file.get()) != 0) return fail("write png: " + system_error_text(errno));
  if (std::fclose(file.release()) != 0) return fail("write png: " + system_error_text(errno));
  return {};
}

}  // namespace

// A side under one point counts as one, which keeps the division defined. A 612 × 792 page has
// 93.5 square inches: 1200 dpi would need 134.6 million pixels, so the result is sqrt(64,000,000 /
// 93.5) = 827.3, cut to 827. The product is a double, so dpi × dpi cannot wrap.
std::uint32_t dpi_within_pixel_bound(PageSize page, std::uint32_t dpi) {
  const double width_in = std::max(double(page.width), 1.0) / 72;
  const double height_in = std::max(double(page.height), 1.0) / 72;
  if (width_in * height_in * dpi * dpi <= kMaxRenderPixels) return dpi;
  return std::max(1u, static_cast<std::uint32_t>(std::sqrt(kMaxRenderPixels / (width_in * height_in))));
}

struct PdfPages::Document {
  GObjectPtr<PopplerDocument> pdf;
};

PdfPages::PdfPages(std::unique_ptr<Document> document) : document_(std::move(document)) {}
// Defaulted here, where Document is complete, as unique_ptr needs for deleting it. A moved-from
// object holds no document and may only be assigned to or destroyed.
PdfPages::PdfPages(PdfPages&&) noexcept = default;
PdfPages& PdfPages::operator=(PdfPages&&) noexcept = default;
PdfPages::~PdfPages() = default;

Result<PdfPages> PdfPages::open(const std::string& path) {
  auto pdf = open_document(path);
  if (!pdf) return std::move(pdf).take_error();
  return PdfPages(std::make_unique<Document>(Document{std::move(*pdf)}));
}

std::uint32_t PdfPages::count() const {
  return static_cast<std::uint32_t>(std::max(0, poppler().document_get_n_pages(document_->pdf.get())));
}

Result<std::vector<PageSize>> PdfPages::sizes() const {
  const std::uint32_t total = count();
  std::vector<PageSize> sizes;
  sizes.reserve(total);
  for (std::uint32_t index = 0; index < total; ++index) {
    GObjectPtr<PopplerPage> page(poppler().document_get_page(document_->pdf.get(), static_cast<int>(index)));
    if (!page) return fail("page " + std::to_string(index + 1) + ": cannot be loaded");
    double width = 0;
    double height = 0;
    poppler().page_get_size(page.get(), &width, &height);
    sizes.push_back({static_cast<float>(width), static_cast<float>(height)});
  }
  return sizes;
}

void PdfPages::draw_fitted(std::uint32_t page_number, void* cairo_context, double width, double height) const {
  if (page_number == 0) return;
  auto* cr = static_cast<cairo_t*>(cairo_context);
  GObjectPtr<PopplerPage> page(poppler().document_get_page(document_->pdf.get(), static_cast<int>(page_number - 1)));
  if (!page) return;
  double page_width = 0;
  double page_height = 0;
  poppler().page_get_size(page.get(), &page_width, &page_height);
  if (page_width <= 0 || page_height <= 0) return;
  // The smaller ratio fits both sides: a 612 × 792 page in an 800 × 800 area gets min(1.307,
  // 1.010) = 1.010, is 618 wide and starts 91 units from the left.
  const double scale = std::min(width / page_width, height / page_height);
  cairo_save(cr);
  cairo_translate(cr, (width - page_width * scale) / 2, (height - page_height * scale) / 2);
  cairo_scale(cr, scale, scale);
  cairo_rectangle(cr, 0, 0, page_width, page_height);
  cairo_clip(cr);
  poppler().page_render_for_printing(page.get(), cr);
  cairo_restore(cr);
}

Result<ImageSize> PdfPages::render_to_png(std::uint32_t page_number, std::uint32_t dpi, const std::string& output,
                                          PageLayers layers, RenderTimes* times) const {
  if (page_number == 0) return fail("page numbers are 1-based");
  dpi = std::clamp(dpi, min_dpi, max_dpi);
  const auto started = std::chrono::steady_clock::now();
  const std::uint32_t total = count();
  if (page_number > total) {
    return fail("page " + std::to_string(page_number) + ": the document has " + std::to_string(total) + " pages");
  }
  GObjectPtr<PopplerPage> page(poppler().document_get_page(document_->pdf.get(), static_cast<int>(page_number - 1)));
  if (!page) return fail("page " + std::to_string(page_number) + ": cannot be loaded");

  double width_pt = 0;
  double height_pt = 0;
  poppler().page_get_size(page.get(), &width_pt, &height_pt);
  // Lowered before the pixel sizes are worked out, so the image size, the PNG's resolution and the
  // returned dpi all agree.
  dpi = dpi_within_pixel_bound({static_cast<float>(width_pt), static_cast<float>(height_pt)}, dpi);
  const float scale = static_cast<float>(dpi) / 72.0f;
  const std::uint32_t width = pixels(width_pt, scale);
  const std::uint32_t height = pixels(height_pt, scale);

  // Taken before the surface is allocated, and declared before it so that the surface is freed
  // first: the slot covers the whole life of the pixel memory, the PNG write included.
  const RenderSlot slot;
  std::unique_ptr<cairo_surface_t, SurfaceDestroy> surface(
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(width), static_cast<int>(height)));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
    return fail("render: " + std::string(cairo_status_to_string(cairo_surface_status(surface.get()))));
  }
  {
    std::unique_ptr<cairo_t, CairoDestroy> cr(cairo_create(surface.get()));
    // White goes on before the page is drawn, which leaves each pixel opaque; write_png_rows
    // depends on that.
    cairo_set_source_rgb(cr.get(), 1, 1, 1);
    cairo_paint(cr.get());
    cairo_scale(cr.get(), scale, scale);
    if (layers == PageLayers::everything) {
      poppler().page_render(page.get(), cr.get());
    } else {
      poppler().page_render_for_printing_with_options(page.get(), cr.get(), POPPLER_PRINT_DOCUMENT);
    }
    if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) {
      return fail("render: " + std::string(cairo_status_to_string(cairo_status(cr.get()))));
    }
  }
  const auto rendered = std::chrono::steady_clock::now();
  if (auto written = write_png(surface.get(), dpi, output); !written) return std::move(written).take_error();
  // Set only on success. The render share counts from before the page was loaded and so includes
  // any wait for a slot.
  if (times) {
    times->render = rendered - started;
    times->png_write = std::chrono::steady_clock::now() - rendered;
  }
  return ImageSize{width, height, dpi};
}

Result<std::uint32_t> pdf_page_count(const std::string& path) {
  auto pages = PdfPages::open(path);
  if (!pages) return std::move(pages).take_error();
  return pages->count();
}

Result<std::vector<PageSize>> pdf_page_sizes(const std::string& path) {
  auto pages = PdfPages::open(path);
  if (!pages) return std::move(pages).take_error();
  return pages->sizes();
}

Result<ImageSize> render_page_to_png(const std::string& input, std::uint32_t page, std::uint32_t dpi,
                                     const std::string& output, PageLayers layers) {
  if (page == 0) return fail("page numbers are 1-based");
  auto pages = PdfPages::open(input);
  if (!pages) return std::move(pages).take_error();
  return pages->render_to_png(page, dpi, output, layers);
}

}  // namespace korvenast
