#pragma once
// export_company_kit and import_company_kit.

#include <string>

#include "commands/kit/kit_archive.hpp"
#include "lib/paths.hpp"
#include "lib/router.hpp"

namespace korvenast {

// Packs the kit documents found in the application-data folder and writes the archive atomically to dest_path.
Result<void> export_company_kit(const AppPaths& paths, const std::string& dest_path);

// Reads a kit file into a `CompanyKitPreview` (JSON text); stores nothing and extracts nothing.
Result<std::string> import_company_kit(const std::string& src_path, const KitLimits& limits = {});

void register_kit_commands(CommandTable& table);

}  // namespace korvenast
