#pragma once
// Whole-file reads and folder creation with the system's own error numbers.

#include <filesystem>
#include <string>

#include "lib/result.hpp"

namespace korvenast {

struct FileContent {
  std::string data;
  int error = 0;  // errno of the failing step; 0 when `data` is the whole file
};

// Reads the whole file (links followed). Opening never blocks, even on a pipe.
FileContent read_whole_file(const std::filesystem::path& path);

// Creates the folder and every missing parent; an existing folder is no error. Fails with the system error text.
Result<void> create_folders(const std::filesystem::path& folder);

}  // namespace korvenast
