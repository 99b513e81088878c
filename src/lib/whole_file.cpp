#include "lib/whole_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "lib/text.hpp"

namespace korvenast {
namespace {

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

// Reads the file into `bytes`: 0, the errno of the failing step, or kTooLarge.
constexpr int kTooLarge = -1;
int read_bounded(const std::filesystem::path& path, std::size_t max_bytes, std::string& bytes) {
  // Non-blocking, so that a named pipe cannot hold up the caller (the UI thread, for most commands).
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (file.get() < 0) return errno;
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) return errno;
  if (S_ISDIR(info.st_mode)) return EISDIR;
  if (static_cast<std::uint64_t>(info.st_size) > max_bytes) return kTooLarge;
  // Read to the end rather than trusting the size (pipes and growing files); the bound still holds.
  bytes.reserve(static_cast<std::size_t>(info.st_size));
  char chunk[1 << 16];
  for (;;) {
    const ssize_t n = ::read(file.get(), chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return 0;
    if (bytes.size() + static_cast<std::size_t>(n) > max_bytes) return kTooLarge;
    bytes.append(chunk, static_cast<std::size_t>(n));
  }
}

}  // namespace

Result<std::string> read_whole_file(const std::filesystem::path& path, std::size_t max_bytes,
                                    const std::string& too_large_text) {
  std::string bytes;
  const int error = read_bounded(path, max_bytes, bytes);
  if (error == kTooLarge) return fail(too_large_text);
  if (error != 0) return fail(system_error_text(error));
  return bytes;
}

WholeFileRead read_whole_file_or_errno(const std::filesystem::path& path) {
  WholeFileRead read;
  read.error = read_bounded(path, std::numeric_limits<std::size_t>::max(), read.bytes);
  if (read.error != 0) read.bytes.clear();
  return read;
}

}  // namespace korvenast
