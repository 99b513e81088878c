/*
 * Carries the data folder and the keyring secrets of an earlier application name over to the
 * current one. The folder tree is copied first, and the secrets follow only when that copy
 * succeeded. The old folder and keyring entries are left as they were. An existing destination
 * folder ends the migration at once, so it has to run before anything else creates that folder.
 */
#include "commands/migration.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>

#include "lib/atomic_file.hpp"
#include "lib/folders.hpp"
#include "lib/text.hpp"
#include "platform/secret_store.hpp"

namespace korvenast {
namespace {

namespace fs = std::filesystem;

constexpr const char* kLegacyFolder = "com.vx.vexlit";
constexpr const char* kLegacyService = "Vexlit";
constexpr const char* kService = "Korvenast";
constexpr const char* kAccounts[] = {"anthropic_api_key", "gateway_token"};

// Lets unique_ptr own a descriptor: the number sits in a heap int, so both the descriptor and the
// int are released on every return path.
struct FdCloser {
  void operator()(const int* fd) const {
    ::close(*fd);
    delete fd;
  }
};
using OwnedFd = std::unique_ptr<int, FdCloser>;

Result<void> copy_regular_file(const fs::path& from, const fs::path& to) {
  // O_NONBLOCK keeps the open from waiting on a pipe that has no writer; the fstat check below
  // then refuses whatever is not a regular file.
  const int raw = ::open(from.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (raw < 0) return fail(system_error_text(errno));
  const OwnedFd source(new int(raw));
  struct stat info {};
  if (::fstat(raw, &info) != 0) return fail(system_error_text(errno));
  if (!S_ISREG(info.st_mode)) return fail(system_error_text(S_ISDIR(info.st_mode) ? EISDIR : EINVAL));

  auto writer = AtomicFileWriter::begin(to, info.st_mode & 07777);
  if (!writer) return std::move(writer).take_error();
  for (;;) {
    // The null offsets make the kernel use and advance both descriptors' own positions. If an
    // error leads to the fallback after some bytes were copied, the read loop therefore continues
    // where this call stopped.
    const ssize_t n = ::copy_file_range(raw, nullptr, writer->fd(), nullptr, 1 << 30, 0);
    if (n == 0) break;
    if (n > 0) continue;
    if (errno == EINTR) continue;
    if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP) {
      return fail(system_error_text(errno));
    }
    // Not offered between these two files: copy through memory.
    char chunk[1 << 16];
    for (;;) {
      const ssize_t got = ::read(raw, chunk, sizeof chunk);
      if (got == 0) break;
      if (got < 0) {
        if (errno == EINTR) continue;
        return fail(system_error_text(errno));
      }
      if (auto written = writer->write(std::string_view(chunk, static_cast<std::size_t>(got))); !written) {
        return written;
      }
    }
    break;
  }
  return writer->commit();
}

// Each account is handled by itself, so a failed lookup or store does not keep the next one from
// being copied.
void copy_credentials(const SecretAccess& secrets) {
  for (const char* account : kAccounts) {
    auto secret = secrets.lookup(kLegacyService, account);
    if (!secret || !*secret) continue;  // never stored, or the keyring is out of reach
    (void)secrets.store(kService, account, **secret);
  }
}

}  // namespace

SecretAccess system_keyring() { return {platform::secret_lookup, platform::secret_store}; }

Result<void> copy_dir_recursive(const fs::path& from, const fs::path& to) {
  if (auto made = create_folders(to); !made) return made;
  std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(from.c_str()), ::closedir);
  if (!listing) return fail(system_error_text(errno));
  for (;;) {
    // readdir returns null both at the end and on an error, and only errno tells them apart, so it
    // is cleared before each call.
    errno = 0;
    const dirent* entry = ::readdir(listing.get());
    if (!entry) {
      if (errno != 0) return fail(system_error_text(errno));
      return {};
    }
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    const fs::path source = from / entry->d_name, target = to / entry->d_name;
    struct stat info {};
    // lstat does not follow links, so a link to a folder is never descended into and cannot cause
    // a loop. It goes to copy_regular_file, which fails with EISDIR, while a link to a file is
    // copied as that file's contents.
    if (::lstat(source.c_str(), &info) != 0) return fail(system_error_text(errno));
    auto copied = S_ISDIR(info.st_mode) ? copy_dir_recursive(source, target) : copy_regular_file(source, target);
    if (!copied) return copied;
  }
}

void migrate_legacy_app_data(const std::optional<fs::path>& app_data_dir, const SecretAccess& secrets) {
  if (!app_data_dir) return;
  const fs::path parent = app_data_dir->parent_path();
  // The root folder is its own parent and a bare name has an empty one; neither has a sibling
  // folder to look for.
  if (parent.empty() || parent == *app_data_dir) return;
  const fs::path legacy = parent / kLegacyFolder;
  struct stat info {};
  if (::stat(legacy.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return;
  if (::stat(app_data_dir->c_str(), &info) == 0) return;  // the program has stored data here before
  if (auto copied = copy_dir_recursive(legacy, *app_data_dir); !copied) {
    std::fprintf(stderr, "Vexlit appdata migration failed: %s\n", copied.error().c_str());
    return;
  }
  copy_credentials(secrets);
}

}  // namespace korvenast
