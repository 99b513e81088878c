/*
 * Turns page sizes and the processor count into the numbers an OCR run is laid out by. No state is
 * kept, so the functions can be called in any order.
 */
#include "commands/ocr/ocr_plan.hpp"

#include <sched.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace korvenast {

std::uint32_t ocr_dpi(PageSize page) {
  const double width_in = std::max(double(page.width) / 72, 0.1);
  const double height_in = std::max(double(page.height) / 72, 0.1);
  // Letter, 8.5 by 11 inches, gives sqrt(32,000,000 / 93.5), about 585, which is cut to 300; a 36
  // by 48 inch sheet gives 136.
  const double dpi = std::clamp(std::sqrt(32'000'000.0 / (width_in * height_in)), 0.0, 4294967295.0);
  // Even the lowest choice stays within the render bound on a very large sheet.
  return dpi_within_pixel_bound(page, std::clamp(static_cast<std::uint32_t>(dpi), 110u, 300u));
}

std::uint32_t ocr_worker_count(std::optional<unsigned> processors, std::uint32_t pages) {
  const unsigned workers = !processors ? 3 : *processors <= 2 ? 1 : std::min(*processors - 1, 6u);
  return std::min<std::uint32_t>(workers, pages);
}

std::uint32_t ocr_render_thread_count(std::optional<unsigned> processors, std::uint32_t pages) {
  const std::uint32_t renderers = processors && *processors > 2 ? 2 : 1;
  // Zero pages still yield one renderer, because the last renderer to end is what closes the page
  // queue.
  return std::min(renderers, std::max<std::uint32_t>(pages, 1));
}

std::optional<unsigned> available_processors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return std::nullopt;
  const int count = CPU_COUNT(&set);
  return count > 0 ? std::optional<unsigned>(count) : std::nullopt;
}

std::filesystem::path page_file(const std::filesystem::path& folder, std::uint32_t page, std::string_view extension) {
  // Ten digits, the longest 32-bit page number, still fit with the "p" and the terminator.
  char name[16];
  std::snprintf(name, sizeof name, "p%05u", page);
  return folder / (name + std::string(extension));
}

}  // namespace korvenast
