#pragma once
// Folder creation with the system's own error texts.

#include <filesystem>

#include "lib/result.hpp"

namespace korvenast {

// Creates the folder and every missing parent; an existing folder is no error. Fails with the system error text.
Result<void> create_folders(const std::filesystem::path& folder);

}  // namespace korvenast
