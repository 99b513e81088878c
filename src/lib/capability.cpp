/*
 * Answers three separate yes-or-no questions by comparing text: whether a window label is covered,
 * whether a framework command is admitted, and whether an address may go to the opener. The
 * functions do not call one another and read constants only, so a caller needs no lock or set-up
 * and must ask each question that applies. What is not listed is refused, and letter case counts
 * in every comparison.
 */
#include "lib/capability.hpp"

#include <algorithm>
#include <array>

namespace korvenast {
namespace {

// Names are matched whole, group included: "plugin:menu|is_enabled" and "plugin:window|is_enabled"
// are two entries, and neither stands for the other. The length must equal the number of entries.
// One too small does not compile; one too large fills the rest with empty names, and
// capability_admits would then accept an empty command.
constexpr std::array<std::string_view, 107> kAdmitted{
    // app
    "plugin:app|version",
    "plugin:app|identifier",
    "plugin:app|bundle_type",
    "plugin:app|supports_multiple_windows",
    "plugin:app|register_listener",
    "plugin:app|remove_listener",
    "plugin:app|framework_version",
    // event
    "plugin:event|emit",
    "plugin:event|emit_to",
    "plugin:event|listen",
    "plugin:event|unlisten",
    // window
    "plugin:window|get_all_windows",
    "plugin:window|title",
    "plugin:window|theme",
    "plugin:window|scale_factor",
    "plugin:window|inner_position",
    "plugin:window|outer_position",
    "plugin:window|inner_size",
    "plugin:window|outer_size",
    "plugin:window|current_monitor",
    "plugin:window|primary_monitor",
    "plugin:window|monitor_from_point",
    "plugin:window|available_monitors",
    "plugin:window|cursor_position",
    "plugin:window|is_fullscreen",
    "plugin:window|is_minimized",
    "plugin:window|is_maximized",
    "plugin:window|is_focused",
    "plugin:window|is_decorated",
    "plugin:window|is_resizable",
    "plugin:window|is_maximizable",
    "plugin:window|is_minimizable",
    "plugin:window|is_closable",
    "plugin:window|is_visible",
    "plugin:window|is_enabled",
    "plugin:window|is_always_on_top",
    "plugin:window|activity_name",
    "plugin:window|scene_identifier",
    "plugin:window|internal_toggle_maximize",
    "plugin:window|close",
    "plugin:window|destroy",
    "plugin:window|set_focus",
    "plugin:window|set_title",
    "plugin:window|unminimize",
    // webview
    "plugin:webview|create_webview_window",
    "plugin:webview|get_all_webviews",
    "plugin:webview|webview_position",
    "plugin:webview|webview_size",
    "plugin:webview|internal_toggle_devtools",
    "plugin:webview|set_open_files",
    "plugin:webview|take_recovery",
    // dialog
    "plugin:dialog|message",
    "plugin:dialog|open",
    "plugin:dialog|save",
    // print
    "plugin:print|print_pdf",
    // opener
    "plugin:opener|open_url",
    "plugin:opener|reveal_item_in_dir",
    // updater
    "plugin:updater|check",
    "plugin:updater|download",
    "plugin:updater|install",
    "plugin:updater|download_and_install",
    // process
    "plugin:process|restart",
    // path
    "plugin:path|basename",
    "plugin:path|dirname",
    "plugin:path|extname",
    "plugin:path|is_absolute",
    "plugin:path|join",
    "plugin:path|normalize",
    "plugin:path|resolve",
    "plugin:path|resolve_directory",
    // image
    "plugin:image|new",
    "plugin:image|from_bytes",
    "plugin:image|from_path",
    "plugin:image|rgba",
    "plugin:image|size",
    // menu
    "plugin:menu|append",
    "plugin:menu|create_default",
    "plugin:menu|insert",
    "plugin:menu|is_checked",
    "plugin:menu|is_enabled",
    "plugin:menu|items",
    "plugin:menu|popup",
    "plugin:menu|prepend",
    "plugin:menu|remove",
    "plugin:menu|remove_at",
    "plugin:menu|set_accelerator",
    "plugin:menu|set_as_app_menu",
    "plugin:menu|set_as_help_menu_for_nsapp",
    "plugin:menu|set_as_window_menu",
    "plugin:menu|set_as_windows_menu_for_nsapp",
    "plugin:menu|set_checked",
    "plugin:menu|set_enabled",
    "plugin:menu|set_icon",
    "plugin:menu|set_text",
    "plugin:menu|text",
    // tray
    "plugin:tray|get_by_id",
    "plugin:tray|remove_by_id",
    "plugin:tray|set_icon",
    "plugin:tray|set_icon_as_template",
    "plugin:tray|set_icon_with_as_template",
    "plugin:tray|set_menu",
    "plugin:tray|set_show_menu_on_left_click",
    "plugin:tray|set_temp_dir_path",
    "plugin:tray|set_title",
    "plugin:tray|set_tooltip",
    "plugin:tray|set_visible",
    // resources
    "plugin:resources|close",
};

}  // namespace

// "main" must be the whole label, while "doc-" is only a beginning: "doc-7" and a bare "doc-"
// pass, "main-2" and "document" do not.
bool capability_covers_window(std::string_view label) { return label == "main" || label.starts_with("doc-"); }

// A linear search through the 107 names, with no wildcard or prefix: "plugin:path" alone is
// refused, as is a listed name with anything added.
bool capability_admits(std::string_view command) {
  return std::find(kAdmitted.begin(), kAdmitted.end(), command) != kAdmitted.end();
}

bool opener_admits_url(std::string_view url) {
  return url.starts_with("mailto:") || url.starts_with("tel:") || url.starts_with("http://") ||
         url.starts_with("https://") || url == kDefaultAppsUrl;
}

}  // namespace korvenast
