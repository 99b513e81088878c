#include "lib/atomic_file.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <random>
#include <set>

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

constexpr std::string_view kTemporaryMark = ".tmp-";

std::string temporary_name(const fs::path& target) {
  static std::atomic<unsigned> counter{0};
  thread_local std::mt19937_64 random{std::random_device{}()};
  return "." + target.filename().string() + std::string(kTemporaryMark) + std::to_string(::getpid()) + "-" +
         std::to_string(counter++) + "-" + std::to_string(random() % 1000000);
}

bool all_digits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// The writer's process id when `name` has the form temporary_name gives: ".<name>.tmp-<pid>-<n>-<n>".
std::optional<pid_t> temporary_owner(std::string_view name) {
  if (!name.starts_with('.')) return std::nullopt;
  const auto mark = name.rfind(kTemporaryMark);
  if (mark == std::string_view::npos || mark < 2) return std::nullopt;
  std::string_view rest = name.substr(mark + kTemporaryMark.size());
  std::string_view parts[3];
  for (auto& part : parts) {
    const auto dash = rest.find('-');
    part = rest.substr(0, dash);
    rest = dash == std::string_view::npos ? std::string_view() : rest.substr(dash + 1);
    if (!all_digits(part)) return std::nullopt;
  }
  if (!rest.empty() || parts[0].size() > 9) return std::nullopt;
  return static_cast<pid_t>(std::stol(std::string(parts[0])));
}

// Set while the program starts, before any writer runs.
const auto process_started = std::chrono::system_clock::now();

}  // namespace

void remove_stale_temporaries(const fs::path& folder) {
  DIR* listing = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!listing) return;
  while (const dirent* entry = ::readdir(listing)) {
    const auto owner = temporary_owner(entry->d_name);
    // A live writer's file is left alone, whoever it is; so is one changed since this process started.
    if (!owner || *owner == ::getpid() || ::kill(*owner, 0) == 0 || errno != ESRCH) continue;
    struct stat info {};
    if (::fstatat(::dirfd(listing), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)) {
      continue;
    }
    const auto changed = std::chrono::system_clock::time_point(std::chrono::seconds(info.st_mtim.tv_sec) +
                                                               std::chrono::nanoseconds(info.st_mtim.tv_nsec));
    // File times come from a coarser clock than this one: a file written just after the start may read as
    // written a little before it.
    if (changed + std::chrono::seconds(1) >= process_started) continue;
    ::unlinkat(::dirfd(listing), entry->d_name, 0);
  }
  ::closedir(listing);
}

namespace {

// Once per folder and process: later writes there find nothing of an earlier process's left.
void remove_stale_temporaries_once(const fs::path& folder) {
  static std::mutex mutex;
  static std::set<fs::path> cleaned;
  {
    std::lock_guard lock(mutex);
    if (!cleaned.insert(folder).second) return;
  }
  remove_stale_temporaries(folder);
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
  // Replacing a device or a pipe with a file would break whatever uses it.
  if (exists && !S_ISREG(existing.st_mode)) return fail("not a regular file");
  // A file the user may not write stays refused, as writing it in place would be.
  if (exists && ::access(target.c_str(), W_OK) != 0) return fail(system_error_text(errno));

  const fs::path folder = target.parent_path();
  remove_stale_temporaries_once(folder);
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
