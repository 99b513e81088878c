#pragma once
// Reading a whole file into memory: regular files only, with a size bound checked before anything is read.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "lib/result.hpp"

namespace korvenast {

// Larger than any real document or photo; devices and endless files never get this far.
inline constexpr std::size_t kMaxWholeFileBytes = std::size_t(2) << 30;

// What refuses anything that is not a regular file (a device, a pipe, a socket).
inline constexpr std::string_view kNotRegularFileText = "not a regular file";

// The file's bytes. Fails with the system's error text (a folder gives "Is a directory"), kNotRegularFileText, or
// `too_large_text` when the file holds more than max_bytes.
Result<std::string> read_whole_file(const std::filesystem::path& path, std::size_t max_bytes = kMaxWholeFileBytes,
                                    const std::string& too_large_text = "the file is larger than 2 GiB");

// The same read, telling a failure by its system error number (EINVAL for a file that is not regular, EFBIG past
// kMaxWholeFileBytes), for callers that treat a missing file apart; the byte form hands its buffer on whole.
template <class Buffer>
struct WholeFileRead {
  Buffer bytes;
  int error = 0;  // errno of the failing step; 0 when `bytes` is the whole file
};
WholeFileRead<std::string> read_whole_file_or_errno(const std::filesystem::path& path);
WholeFileRead<std::vector<std::uint8_t>> read_whole_file_bytes_or_errno(const std::filesystem::path& path);

// The text for such an error number: kNotRegularFileText, the size limit, or the system's text.
std::string whole_file_error_text(int error);

// Opens a file for reading without waiting on it, refusing what is not a regular file. The descriptor, or -errno
// (-EINVAL for a file that is not regular).
int open_regular_file(const std::filesystem::path& path);

// The size of a regular file, or the errno why there is none (EINVAL for a file that is not regular).
struct RegularFileSize {
  std::uint64_t size = 0;
  int error = 0;
};
RegularFileSize regular_file_size(const std::filesystem::path& path);

}  // namespace korvenast
