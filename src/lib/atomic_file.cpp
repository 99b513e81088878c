#include "lib/atomic_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <random>

#include "lib/text.hpp"

namespace korvenast {
namespace {

namespace fs = std::filesystem;

// Where the bytes really go: a link is followed (as an in-place write would), even when it dangles.
fs::path resolve_links(const fs::path& target) {
  fs::path path = target;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    std::error_code ec;
    const fs::path next = fs::read_symlink(path, ec);
    if (ec) return path;
    path = next.is_absolute() ? next : path.parent_path() / next;
  }
  return path;
}

std::string temporary_name(const fs::path& target) {
  static std::atomic<unsigned> counter{0};
  thread_local std::mt19937_64 random{std::random_device{}()};
  return "." + target.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) +
         "-" + std::to_string(random() % 1000000);
}

void sync_folder(const fs::path& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);  // the rename is done; a folder that cannot be flushed does not undo it
  ::close(fd);
}

}  // namespace

AtomicFileWriter::AtomicFileWriter(fs::path target, fs::path temporary, int fd)
    : target_(std::move(target)), temporary_(std::move(temporary)), fd_(fd) {}

AtomicFileWriter::AtomicFileWriter(AtomicFileWriter&& other) noexcept
    : target_(std::move(other.target_)), temporary_(std::move(other.temporary_)), fd_(other.fd_) {
  other.fd_ = -1;
  other.temporary_.clear();
}

AtomicFileWriter::~AtomicFileWriter() { discard(); }

void AtomicFileWriter::discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
}

Result<AtomicFileWriter> AtomicFileWriter::begin(const fs::path& requested, std::optional<mode_t> mode) {
  if (requested.empty() || !requested.has_filename()) {
    // No name to write: report what writing the path itself would.
    const int fd = ::open(requested.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    const int error = fd < 0 ? errno : EISDIR;
    if (fd >= 0) ::close(fd);
    return fail(system_error_text(error));
  }
  const fs::path target = resolve_links(requested);
  struct stat existing {};
  const bool exists = ::stat(target.c_str(), &existing) == 0;
  if (exists && S_ISDIR(existing.st_mode)) return fail(system_error_text(EISDIR));
  // A file the user may not write stays refused, as writing it in place would be.
  if (exists && ::access(target.c_str(), W_OK) != 0) return fail(system_error_text(errno));

  const fs::path folder = target.parent_path();
  for (int attempt = 0;; ++attempt) {
    const fs::path temporary = folder / temporary_name(target);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST && attempt < 16) continue;
      return fail(system_error_text(errno));
    }
    AtomicFileWriter writer(target, temporary, fd);
    if (exists) (void)::fchown(fd, existing.st_uid, existing.st_gid);  // kept where allowed
    const std::optional<mode_t> wanted = mode     ? mode
                                         : exists ? std::optional<mode_t>(existing.st_mode & 07777)
                                                  : std::nullopt;
    if (wanted && ::fchmod(fd, *wanted) != 0) return fail(system_error_text(errno));
    return writer;
  }
}

Result<void> AtomicFileWriter::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(system_error_text(errno));
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

Result<void> AtomicFileWriter::commit() {
  if (::fsync(fd_) != 0) return fail(system_error_text(errno));
  const int closed = ::close(fd_);
  fd_ = -1;
  if (closed != 0) return fail(system_error_text(errno));
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) return fail(system_error_text(errno));
  temporary_.clear();
  sync_folder(target_.parent_path());
  return {};
}

Result<void> write_file_atomically(const fs::path& target, std::string_view bytes, std::optional<mode_t> mode) {
  auto writer = AtomicFileWriter::begin(target, mode);
  if (!writer) return std::move(writer).take_error();
  if (auto written = writer->write(bytes); !written) return written;
  return writer->commit();
}

}  // namespace korvenast
