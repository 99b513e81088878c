#pragma once
// Which files a job package's contents list may lead the builder to: the package is text from a PDF, so its
// paths are judged before any of them is read.

#include <optional>
#include <string>

#include "lib/router.hpp"

namespace korvenast {

enum class PackageItemKind { pdf, photo };

// A package built on this machine names the user's own files wherever they were chosen (network shares below
// /run/user, homes below /var); one received from elsewhere is held to the folders where users keep documents.
enum class PackageOrigin { built_here, received };

// Why the item's file may not be used, or nullopt when it may. Every link is followed and the file it leads to is
// judged too; trees of the system itself are refused without being looked at.
std::optional<std::string> package_item_refusal(const std::string& path, PackageItemKind kind, PackageOrigin origin);

void register_package_item_commands(CommandTable& table);

}  // namespace korvenast
