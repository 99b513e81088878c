/*
 * Reads files to the end and creates folder chains through direct system calls, so errno reaches
 * the caller as a number or as text. The two functions stand alone and share no state.
 */
#include "lib/file_io.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "lib/text.hpp"

namespace korvenast {

FileContent read_whole_file(const std::filesystem::path& path) {
  FileContent content;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    content.error = errno;
    return content;
  }
  struct stat info {};
  // The size only reserves memory; the loop reads until end of file, so a file that grows or
  // reports size 0 is still read whole.
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) content.data.reserve(static_cast<std::size_t>(info.st_size));
  char chunk[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n > 0) {
      content.data.append(chunk, static_cast<std::size_t>(n));
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      content.error = errno;
      // Chunks already read are dropped, so an error never comes with part of a file.
      content.data.clear();
      break;
    }
  }
  ::close(fd);
  return content;
}

Result<void> create_folders(const std::filesystem::path& folder) {
  if (folder.empty()) return fail(system_error_text(ENOENT));
  struct stat info {};
  if (::stat(folder.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return {};
    return fail(system_error_text(EEXIST));
  }
  if (errno != ENOENT) return fail(system_error_text(errno));
  const std::filesystem::path parent = folder.parent_path();
  // The parent of "/" is "/" itself, which would recurse without end.
  if (!parent.empty() && parent != folder) {
    if (auto made = create_folders(parent); !made) return made;
  }
  if (::mkdir(folder.c_str(), 0777) == 0) return {};
  const int error = errno;
  // Made meanwhile by someone else counts; a dangling link in its place does not.
  if (error == EEXIST && ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return {};
  return fail(system_error_text(error));
}

}  // namespace korvenast
