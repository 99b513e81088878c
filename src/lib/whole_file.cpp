/*
 * Reads files into memory under a size limit and turns each failure into either an error number or
 * a message. The work is done by read_bounded, which gets its descriptor from open_regular_file
 * and answers with one int: 0, a positive errno or a negative private code. read_whole_file turns
 * that int into text, while the two errno forms go through read_or_errno, which folds the private
 * codes into EFBIG and EINVAL. whole_file_error_text gives those numbers their wording afterwards.
 */
#include "lib/whole_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "lib/text.hpp"

namespace korvenast {
namespace {

// Closes the descriptor on every way out of read_bounded. A negative value is an error code and is
// left alone; copying is deleted so that no descriptor is closed twice.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

// Negative, so that they cannot collide with errno values, which are positive, or with 0 for
// success.
constexpr int kTooLarge = -1;
constexpr int kNotRegular = -2;

// Reads the file into `bytes`: 0, the errno of the failing step, kTooLarge or kNotRegular.
template <class Buffer>
int read_bounded(const std::filesystem::path& path, std::size_t max_bytes, Buffer& bytes) {
  FileDescriptor file(open_regular_file(path));
  if (file.get() == -EINVAL) return kNotRegular;
  if (file.get() < 0) return -file.get();
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) return errno;
  if (static_cast<std::uint64_t>(info.st_size) > max_bytes) return kTooLarge;
  // Straight into the buffer; read to the end rather than trusting the size (a growing file), the bound still holds.
  std::size_t filled = 0;
  // The spare byte lets an unchanged file end without growing the buffer: 10 bytes get a buffer of
  // 11, the first read fills 10 and the next finds room for 1 and returns 0.
  bytes.resize(static_cast<std::size_t>(info.st_size) + 1);
  for (;;) {
    if (filled == bytes.size()) {
      if (filled > max_bytes) return kTooLarge;
      // Grows by half, at least 64 KiB, but never beyond one byte past the limit. That one byte is
      // enough to prove the file too large.
      bytes.resize(std::min(max_bytes + 1, filled + std::max<std::size_t>(filled / 2, 1 << 16)));
    }
    const ssize_t n = ::read(file.get(), bytes.data() + filled, bytes.size() - filled);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) break;
    filled += static_cast<std::size_t>(n);
  }
  if (filled > max_bytes) return kTooLarge;
  bytes.resize(filled);
  return 0;
}

template <class Buffer>
WholeFileRead<Buffer> read_or_errno(const std::filesystem::path& path) {
  WholeFileRead<Buffer> read;
  const int error = read_bounded(path, kMaxWholeFileBytes, read.bytes);
  read.error = error == kTooLarge ? EFBIG : error == kNotRegular ? EINVAL : error;
  // A read that fails midway leaves partial or padded content, which must not pass for the file.
  if (read.error != 0) read.bytes.clear();
  return read;
}

}  // namespace

int open_regular_file(const std::filesystem::path& path) {
  // Non-blocking, so that a named pipe cannot hold up the caller before it is refused.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return -errno;
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    // Saved first, because close may overwrite errno.
    const int error = errno;
    ::close(fd);
    return -error;
  }
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    return S_ISDIR(info.st_mode) ? -EISDIR : -EINVAL;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // Non-blocking mode served only the open; callers get a descriptor in ordinary blocking mode.
  return fd;
}

// Asks by path without opening, so a named pipe cannot block here either.
RegularFileSize regular_file_size(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return {0, errno};
  if (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) return {0, EINVAL};
  return {static_cast<std::uint64_t>(info.st_size), 0};
}

Result<std::string> read_whole_file(const std::filesystem::path& path, std::size_t max_bytes,
                                    const std::string& too_large_text) {
  std::string bytes;
  const int error = read_bounded(path, max_bytes, bytes);
  if (error == kTooLarge) return fail(too_large_text);
  if (error == kNotRegular) return fail(std::string(kNotRegularFileText));
  if (error != 0) return fail(system_error_text(error));
  return bytes;
}

WholeFileRead<std::string> read_whole_file_or_errno(const std::filesystem::path& path) {
  return read_or_errno<std::string>(path);
}

WholeFileRead<std::vector<std::uint8_t>> read_whole_file_bytes_or_errno(const std::filesystem::path& path) {
  return read_or_errno<std::vector<std::uint8_t>>(path);
}

std::string whole_file_error_text(int error) {
  if (error == EINVAL) return std::string(kNotRegularFileText);
  if (error == EFBIG) return "the file is larger than 2 GiB";
  return system_error_text(error);
}

}  // namespace korvenast
