/*
 * Creates a folder by recursion from the wanted name up to the first existing parent, then makes
 * the missing folders on the way back. For "a/b/c" with only "a" present it makes "a/b", then
 * "a/b/c".
 */
#include "lib/folders.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "lib/text.hpp"

namespace korvenast {

Result<void> create_folders(const std::filesystem::path& folder) {
  if (folder.empty()) return fail(system_error_text(ENOENT));
  struct stat info {};
  if (::stat(folder.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return {};
    return fail(system_error_text(EEXIST));
  }
  if (errno != ENOENT) return fail(system_error_text(errno));
  const std::filesystem::path parent = folder.parent_path();
  if (!parent.empty() && parent != folder) {
    if (auto made = create_folders(parent); !made) return made;
  }
  if (::mkdir(folder.c_str(), 0777) == 0) return {};
  // Saved because the stat below may change errno.
  const int error = errno;
  // Made meanwhile by someone else counts; a dangling link in its place does not.
  if (error == EEXIST && ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return {};
  return fail(system_error_text(error));
}

}  // namespace korvenast
