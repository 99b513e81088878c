#pragma once
// Our pages' origin and the script text that hands an event to a page.

#include <string>
#include <string_view>

#include "lib/command_request.hpp"

namespace korvenast::platform {

inline constexpr std::string_view kPageOrigin = "korvenast://localhost";

// True for an address inside our origin ("korvenast://localhost/...").
inline bool is_own_page_uri(const char* uri) {
  if (!uri) return false;
  const std::string_view text(uri);
  return text.size() > kPageOrigin.size() && text.substr(0, kPageOrigin.size()) == kPageOrigin &&
         text[kPageOrigin.size()] == '/';
}

// JSON text for a script; text that is not UTF-8 (tool output) is replaced, never thrown on.
inline std::string script_json(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

// Calls the page bridge's dispatcher; a page without the bridge ignores it.
inline std::string event_script(std::string_view event, const Json& payload) {
  return "window.__KORVENAST_BRIDGE__&&window.__KORVENAST_BRIDGE__.event(" + script_json(Json(std::string(event))) +
         "," + script_json(payload) + ")";
}

}  // namespace korvenast::platform
