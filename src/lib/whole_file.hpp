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

// The same read without a bound, telling a failure by its system error number, for callers that treat a missing
// file apart.
struct WholeFileRead {
  std::string bytes;
  int error = 0;  // errno of the failing step; 0 when `bytes` is the whole file
};
WholeFileRead read_whole_file_or_errno(const std::filesystem::path& path);

}  // namespace korvenast
