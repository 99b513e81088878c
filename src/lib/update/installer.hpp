#pragma once
// Installed copies: <root>/<version>/ holds one version, <root>/current links to the one that starts.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "lib/result.hpp"

namespace korvenast {

// The install root when `executable` runs from an installed copy (<root>/<version>/korvenast beside a
// <root>/current link); none for a build tree.
std::optional<std::filesystem::path> install_root_of(const std::filesystem::path& executable);

// The path that starts the program and survives updates: an installed copy's launcher (~/.local/bin/korvenast, which
// follows the "current" link) or its <root>/current/korvenast; for a build tree, the executable itself.
std::filesystem::path stable_launcher_path(const std::filesystem::path& executable);

// Unpacks a (signature-checked) package ZIP into <root>/<version> and points <root>/current at it. The package holds
// the version folder's content with "korvenast" at its top. Nothing changes when any step fails.
Result<void> install_update_package(const std::filesystem::path& root, const std::string& version,
                                    std::span<const std::uint8_t> package);

}  // namespace korvenast
