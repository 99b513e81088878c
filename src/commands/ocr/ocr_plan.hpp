#pragma once
// How an OCR run is laid out: the resolution of each page image, the number of recognition workers, file names.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/page_services.hpp"

namespace korvenast {

// Aims each page image at about 32 million pixels, within 110 to 300 DPI: letter pages at 300, large sheets lower,
// and below 110 only where the render bound asks it.
std::uint32_t ocr_dpi(PageSize page);

// One less than the processors, at most six, one on a machine of one or two, three when unknown; never more than
// the pages.
std::uint32_t ocr_worker_count(std::optional<unsigned> processors, std::uint32_t pages);

// Threads rendering page images: two, so that the workers all have a page soon after the start and stay fed; one
// on a machine of one or two processors, where a single worker runs; never more than the pages.
std::uint32_t ocr_render_thread_count(std::optional<unsigned> processors, std::uint32_t pages);

// The processors this process may run on, when the system says.
std::optional<unsigned> available_processors();

// "p00001" for page 1, then the extension (".png", ".pdf", or none).
std::filesystem::path page_file(const std::filesystem::path& folder, std::uint32_t page, std::string_view extension);

}  // namespace korvenast
