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

}  // namespace

Result<std::string> read_whole_file(const std::filesystem::path& path, std::size_t max_bytes,
                                    const std::string& too_large_text) {
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) return fail(system_error_text(errno));
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) return fail(system_error_text(errno));
  if (S_ISDIR(info.st_mode)) return fail(system_error_text(EISDIR));
  if (static_cast<std::uint64_t>(info.st_size) > max_bytes) return fail(too_large_text);
  // Read to the end rather than trusting the size (pipes and growing files); the bound still holds.
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(info.st_size));
  char chunk[1 << 16];
  for (;;) {
    const ssize_t n = ::read(file.get(), chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(system_error_text(errno));
    if (n == 0) return bytes;
    if (bytes.size() + static_cast<std::size_t>(n) > max_bytes) return fail(too_large_text);
    bytes.append(chunk, static_cast<std::size_t>(n));
  }
}

}  // namespace korvenast
