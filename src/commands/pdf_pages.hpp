#pragma once
#include "lib/router.hpp"

namespace korvenast {
// pdf_page_count and render_page_png.
void register_pdf_page_commands(CommandTable& table);
}  // namespace korvenast
