/*
 * Finds the root of an installed copy and installs a new version beside the old ones. The package
 * is unpacked into a staging folder in the root, checked, renamed to its version name, and only
 * then made current by swapping a link. A failure while unpacking or renaming removes the staging
 * folder again. No signature is checked here, so the caller must verify the package first.
 */
#include "lib/update/installer.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

#include "lib/text.hpp"

namespace korvenast {
namespace {

namespace fs = std::filesystem;

// Limit on the sum of the unpacked sizes of all files in a package: 2 GiB.
constexpr std::uint64_t kMaxUnpackedBytes = 2ull << 30;

// Entry names stay inside the version folder: relative, no "..", no empty parts, no backslashes.
bool is_safe_entry_name(std::string_view name) {
  if (name.empty() || name.front() == '/' || name.find('\\') != std::string_view::npos) return false;
  size_t start = 0;
  while (start < name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    const std::string_view part = name.substr(start, end - start);
    // "a//b" is refused for its empty middle part, while the single trailing slash of a folder
    // entry such as "lib/" passes, because the loop ends before it sees an empty part.
    if ((part.empty() && end != name.size()) || part == "." || part == "..") return false;
    start = end + 1;
  }
  return true;
}

Result<void> write_new_file(const fs::path& path, const std::vector<char>& data, mode_t mode) {
  // O_EXCL makes a second entry of the same name fail instead of overwriting the first, and no
  // existing link is followed. The mask drops set-id bits and write access for group and others:
  // 0775 becomes 0755.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode & 0755);
  if (fd < 0) return fail(path.string() + ": " + system_error_text(errno));
  size_t written = 0;
  // write may take fewer bytes than asked, so the loop continues from what has been written.
  while (written < data.size()) {
    const ssize_t n = ::write(fd, data.data() + written, data.size() - written);
    if (n < 0) {
      // close can change errno, so the value is saved before it.
      const int error = errno;
      ::close(fd);
      return fail(path.string() + ": " + system_error_text(error));
    }
    written += static_cast<size_t>(n);
  }
  // The data is forced to disk before the caller can make this version the current one.
  const bool synced = ::fsync(fd) == 0;
  const int error = errno;
  ::close(fd);
  if (!synced) return fail(path.string() + ": " + system_error_text(error));
  return {};
}

Result<void> unpack(zip_t* archive, const fs::path& into) {
  struct Link {
    fs::path path;
    std::string target;
  };
  std::vector<Link> links;
  std::uint64_t total = 0;
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
    zip_stat_t stat;
    if (zip_stat_index(archive, i, 0, &stat) != 0) return fail("the package is damaged");
    const std::string name = stat.name;
    if (!is_safe_entry_name(name)) return fail("the package holds an unsafe name: " + name);
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    zip_file_get_external_attributes(archive, i, 0, &system, &attributes);
    // Archives made on Unix keep the file mode in the upper 16 bits: 0x81ED0000 gives 0100755, a
    // regular file with mode 0755. For other systems the mode is 0, which means a plain file with
    // 0644 below.
    const mode_t mode = system == ZIP_OPSYS_UNIX ? static_cast<mode_t>(attributes >> 16) : 0;
    const fs::path target = into / name;
    if (name.back() == '/' || S_ISDIR(mode)) {
      std::error_code ec;
      fs::create_directories(target, ec);
      if (ec) return fail(target.string() + ": " + system_error_text(ec.value()));
      continue;
    }
    total += stat.size;
    // The declared size is counted before the buffer is allocated, so an entry that takes the sum
    // over the limit costs no memory.
    if (total > kMaxUnpackedBytes) return fail("the package is too large");
    std::vector<char> data(stat.size);
    std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> file(zip_fopen_index(archive, i, 0), zip_fclose);
    // A short read counts as damage too, so a file is written only with its full declared length.
    if (!file || zip_fread(file.get(), data.data(), data.size()) != static_cast<zip_int64_t>(data.size())) {
      return fail("the package is damaged: " + name);
    }
    std::error_code ec;
    // A package need not list its folders; missing parents are created here.
    fs::create_directories(target.parent_path(), ec);
    if (ec) return fail(target.string() + ": " + system_error_text(ec.value()));
    // The content of a link entry is its target path, which must be absolute.
    if (S_ISLNK(mode)) {
      // Links name the system's own programs; they are made last so that no file is written through one.
      const std::string link_target(data.begin(), data.end());
      if (link_target.empty() || link_target.front() != '/') return fail("the package holds a relative link: " + name);
      links.push_back({target, link_target});
      continue;
    }
    if (auto written = write_new_file(target, data, mode ? mode : 0644); !written) return written;
  }
  for (const Link& link : links) {
    if (::symlink(link.target.c_str(), link.path.c_str()) != 0) {
      return fail(link.path.string() + ": " + system_error_text(errno));
    }
  }
  struct stat program {};
  // lstat does not follow links, so a link named korvenast is not accepted as the program.
  if (::lstat((into / "korvenast").c_str(), &program) != 0 || !S_ISREG(program.st_mode)) {
    return fail("the package has no korvenast program at its top");
  }
  return {};
}

}  // namespace

std::optional<fs::path> install_root_of(const fs::path& executable) {
  // /opt/app/1.4.0/korvenast gives /opt/app. An error while looking for the "current" link counts
  // as no link.
  const fs::path root = executable.parent_path().parent_path();
  std::error_code ec;
  if (executable.filename() != "korvenast" || !fs::is_symlink(root / "current", ec)) return std::nullopt;
  return root;
}

fs::path stable_launcher_path(const fs::path& executable) {
  const auto root = install_root_of(executable);
  if (!root) return executable;
  // The launcher is preferred only when it exists and may be executed; without it or without HOME,
  // the path through "current" is used.
  if (const char* home = std::getenv("HOME")) {
    const fs::path launcher = fs::path(home) / ".local/bin/korvenast";
    if (::access(launcher.c_str(), X_OK) == 0) return launcher;
  }
  return *root / "current" / "korvenast";
}

Result<void> install_update_package(const fs::path& root, const std::string& version,
                                    std::span<const std::uint8_t> package) {
  // The name check accepts slashes, but a version must be a single folder name, so they are
  // refused separately.
  if (!is_safe_entry_name(version) || version.find('/') != std::string::npos) return fail("invalid version " + version);
  zip_error_t error;
  zip_error_init(&error);
  // The 0 tells libzip not to free the buffer; it reads from the caller's memory, which must stay
  // valid until the archive is closed.
  zip_source_t* source = zip_source_buffer_create(package.data(), package.size(), 0, &error);
  zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
  if (!archive) {
    // The archive takes over the source only when opening succeeds; after a failure it must be
    // freed here.
    if (source) zip_source_free(source);
    zip_error_fini(&error);
    return fail("the package is not a ZIP archive");
  }
  // zip_discard closes the archive without writing anything back.
  std::unique_ptr<zip_t, void (*)(zip_t*)> owned(archive, zip_discard);

  // rename cannot cross file systems, so staging sits in the root next to its destination. The
  // process id keeps two running installers apart.
  const fs::path staging = root / (".incoming-" + version + "-" + std::to_string(::getpid()));
  std::error_code ec;
  fs::remove_all(staging, ec);
  if (::mkdir(staging.c_str(), 0755) != 0) return fail(staging.string() + ": " + system_error_text(errno));
  auto unpacked = unpack(archive, staging);
  if (!unpacked) {
    fs::remove_all(staging, ec);
    return unpacked;
  }

  const fs::path destination = root / version;
  const fs::path previous = root / (".previous-" + version + "-" + std::to_string(::getpid()));
  const bool replacing = fs::exists(destination, ec);
  // A non-empty folder cannot be replaced by rename, so an installed copy of the same version is
  // first moved aside, and moved back if the next rename fails.
  if (replacing && ::rename(destination.c_str(), previous.c_str()) != 0) {
    const int e = errno;
    fs::remove_all(staging, ec);
    return fail(destination.string() + ": " + system_error_text(e));
  }
  if (::rename(staging.c_str(), destination.c_str()) != 0) {
    const int e = errno;
    if (replacing) ::rename(previous.c_str(), destination.c_str());
    fs::remove_all(staging, ec);
    return fail(destination.string() + ": " + system_error_text(e));
  }
  // The link is swapped in one rename, so a start always finds a whole version.
  const fs::path next_link = root / ".current.next";
  ::unlink(next_link.c_str());
  // The link holds the bare version name, so it resolves relative to the root.
  if (::symlink(version.c_str(), next_link.c_str()) != 0 ||
      ::rename(next_link.c_str(), (root / "current").c_str()) != 0) {
    return fail((root / "current").string() + ": " + system_error_text(errno));
  }
  // The old copy is deleted only once the link points at the new one.
  if (replacing) fs::remove_all(previous, ec);
  return {};
}

}  // namespace korvenast
