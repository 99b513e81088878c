#pragma once
// The update feed's release manifest and version comparison.

#include <optional>
#include <string>
#include <string_view>

#include "lib/command_request.hpp"

namespace korvenast {

struct ReleaseManifest {
  std::string version;
  std::string notes;
  std::string pub_date;
  std::string url;        // the package for this platform
  std::string signature;  // base64 of its minisign signature file
  Json raw;
};

// The platform key of this build in a manifest's "platforms" map.
inline constexpr std::string_view kUpdatePlatform = "linux-x86_64";

// Reads the manifest: top-level url/signature, or the entry of this platform in "platforms".
Result<ReleaseManifest> parse_release_manifest(std::string_view text);

// Compares dotted versions ("1.0.10" > "1.0.9"; a leading "v" is ignored; a pre-release such as "1.1.0-beta.1"
// sorts before its release). Empty when either is not a version.
std::optional<int> compare_versions(std::string_view a, std::string_view b);

}  // namespace korvenast
