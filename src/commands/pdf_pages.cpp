#include "commands/pdf_pages.hpp"

#include "platform/page_services.hpp"

namespace korvenast {
namespace {

Result<Json> render_page_png(const std::string& path, std::uint32_t page, std::uint32_t dpi,
                             const std::string& out_path) {
  auto size = render_page_to_png(path, page, dpi, out_path, PageLayers::everything);
  if (!size) return std::move(size).take_error();
  return Json{{"path", out_path}, {"width", size->width}, {"height", size->height}};
}

}  // namespace

// Both may wait for an OCR run's page or render a large sheet, so they run off the UI thread.
void register_pdf_page_commands(CommandTable& table) {
  table.job("pdf_page_count", [](const CommandCall& call) -> JobWork {
    return [path = call.arg<std::string>("path")] { return to_reply(pdf_page_count(path)); };
  });
  table.job("render_page_png", [](const CommandCall& call) -> JobWork {
    auto path = call.arg<std::string>("path");
    auto page = call.arg<std::uint32_t>("page");
    auto dpi = call.arg<std::uint32_t>("dpi");
    auto out_path = call.arg<std::string>("outPath");
    return [=] { return to_reply(render_page_png(path, page, dpi, out_path)); };
  });
}

}  // namespace korvenast
