/*
 * Registers two jobs, one that counts a PDF's pages and one that renders a page to a PNG file.
 * Each handler reads its arguments from the call first and returns a closure that holds its own
 * copies, so the work can run later without touching the call.
 */
#include "commands/pdf_pages.hpp"

#include <algorithm>

#include "platform/page_services.hpp"

namespace korvenast {
namespace {

Result<Json> render_page_png(const std::string& path, std::uint32_t page, std::uint32_t dpi,
                             const std::string& out_path) {
  auto size = render_page_to_png(path, page, dpi, out_path, PageLayers::everything);
  if (!size) return std::move(size).take_error();
  Json reply{{"path", out_path}, {"width", size->width}, {"height", size->height}, {"dpi", size->dpi}};
  // The reply is measured against the clamped request: if 2000 was asked and 1200 came back there
  // is no warning, while 900 brings one that names the 2000 asked for.
  if (size->dpi < std::clamp(dpi, 36u, 1200u)) {
    reply["warning"] = "The page is too large to render at " + std::to_string(dpi) + " dpi; it was rendered at " +
                       std::to_string(size->dpi) + " dpi.";
  }
  return reply;
}

}  // namespace

// Both may wait for an OCR run's page or render a large sheet, so they run off the UI thread.
void register_pdf_page_commands(CommandTable& table) {
  table.job("pdf_page_count", [](const CommandCall& call) -> JobWork {
    return [path = call.input_path("path")] { return to_reply(pdf_page_count(path)); };
  });
  table.job("render_page_png", [](const CommandCall& call) -> JobWork {
    auto path = call.input_path("path");
    auto page = call.arg<std::uint32_t>("page");
    auto dpi = call.arg<std::uint32_t>("dpi");
    auto out_path = call.path("outPath");
    return [=] { return to_reply(render_page_png(path, page, dpi, out_path)); };
  });
}

}  // namespace korvenast
