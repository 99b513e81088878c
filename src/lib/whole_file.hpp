#pragma once
// Reading a whole file into memory, with an optional size bound checked before anything is read.

#include <cstddef>
#include <filesystem>
#include <limits>
#include <string>

#include "lib/result.hpp"

namespace korvenast {

// The file's bytes. Fails with the system's error text (a folder gives "Is a directory"), or with
// `too_large_text` when the file holds more than max_bytes.
Result<std::string> read_whole_file(const std::filesystem::path& path,
                                    std::size_t max_bytes = std::numeric_limits<std::size_t>::max(),
                                    const std::string& too_large_text = {});

}  // namespace korvenast
