/*
 * Builds the program's command table on first use by passing one empty table through the
 * registration function of each command group, then hands out the same const table to later
 * callers.
 */
#include "commands/command_table.hpp"

#include "commands/ai/ai_commands.hpp"
#include "commands/app_data.hpp"
#include "commands/compression.hpp"
#include "commands/desktop_entry.hpp"
#include "commands/file_manager_menu.hpp"
#include "commands/files.hpp"
#include "commands/kit/kit_commands.hpp"
#include "commands/launch_paths.hpp"
#include "commands/ocr/ocr_document.hpp"
#include "commands/package_items.hpp"
#include "commands/pdf_pages.hpp"
#include "commands/photos/import_photo.hpp"
#include "commands/protection.hpp"
#include "commands/sidecar/job_commands.hpp"
#include "commands/templates.hpp"

namespace korvenast {

const CommandTable& program_commands() {
  // The lambda runs on the first call, and C++ performs this initialisation once even when threads
  // race for it. The returned reference points to the static object, so callers may keep it until
  // the program's exit.
  static const CommandTable table = [] {
    CommandTable t;
    register_ai_commands(t);
    register_file_commands(t);
    register_app_data_commands(t);
    register_launch_path_commands(t);
    register_file_manager_menu_commands(t);
    register_desktop_entry_commands(t);
    register_job_commands(t);
    register_photo_commands(t);
    register_template_commands(t);
    register_kit_commands(t);
    register_pdf_page_commands(t);
    register_package_item_commands(t);
    register_protection_commands(t);
    register_ocr_commands(t);
    register_compression_commands(t);
    return t;
  }();
  return table;
}

}  // namespace korvenast
