#pragma once
// Which framework commands ("plugin:<group>|<command>") the program's own pages may call.

#include <string_view>

namespace korvenast {

// "main" or "doc-" followed by anything.
bool capability_covers_window(std::string_view label);

// The command is in the admitted table.
bool capability_admits(std::string_view command);

// Addresses the opener may hand to the system: mailto:, tel:, http://, https://, and the one
// settings address that makes the program the default PDF application.
bool opener_admits_url(std::string_view url);

inline constexpr std::string_view kDefaultAppsUrl = "ms-settings:defaultapps";

}  // namespace korvenast
