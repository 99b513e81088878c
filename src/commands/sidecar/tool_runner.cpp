#include "commands/sidecar/tool_runner.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <future>
#include <thread>

#include "lib/paths.hpp"
#include "lib/text.hpp"

extern char** environ;

namespace korvenast {
namespace {

constexpr int poll_period_ms = 100;
constexpr std::size_t read_buffer_size = 8192;
constexpr std::size_t detail_chars = 500;

class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    reset(std::exchange(other.fd_, -1));
    return *this;
  }
  ~UniqueFd() { reset(); }
  int get() const { return fd_; }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

struct Pipe {
  UniqueFd read_end;
  UniqueFd write_end;
};

Result<Pipe> make_pipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return fail(system_error_text(errno));
  return Pipe{UniqueFd(fds[0]), UniqueFd(fds[1])};
}

// The child's standard input: a sealed in-memory file (seekable, unlike a pipe, so a tool may read it as a file),
// or the null device.
Result<UniqueFd> make_input(const std::optional<std::string>& input) {
  if (!input) {
    UniqueFd fd(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return fail(system_error_text(errno));
    return fd;
  }
  UniqueFd fd(::memfd_create("tool-input", MFD_CLOEXEC | MFD_ALLOW_SEALING));
  if (fd.get() < 0) return fail(system_error_text(errno));
  std::size_t written = 0;
  while (written < input->size()) {
    const ssize_t n = ::write(fd.get(), input->data() + written, input->size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(system_error_text(errno));
    written += static_cast<std::size_t>(n);
  }
  ::fcntl(fd.get(), F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL);
  if (::lseek(fd.get(), 0, SEEK_SET) != 0) return fail(system_error_text(errno));
  return fd;
}

// The host's environment with the run's pairs set on top.
std::vector<std::string> child_environment(const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::vector<std::string> env;
  for (char** entry = environ; entry && *entry; ++entry) {
    const std::string_view text(*entry);
    const std::string_view name = text.substr(0, text.find('='));
    bool replaced = false;
    for (const auto& [key, value] : pairs) replaced = replaced || key == name;
    if (!replaced) env.emplace_back(text);
  }
  for (const auto& [key, value] : pairs) env.push_back(key + "=" + value);
  return env;
}

// The process groups of the tools running now, for a signal handler to end: fixed slots, no allocation.
constexpr std::size_t kGroupSlots = 256;
std::array<std::atomic<pid_t>, kGroupSlots> running_groups{};

void remember_group(pid_t group) {
  for (auto& slot : running_groups) {
    pid_t empty = 0;
    if (slot.compare_exchange_strong(empty, group)) return;
  }
}

void forget_group(pid_t group) {
  for (auto& slot : running_groups) {
    pid_t found = group;
    if (slot.compare_exchange_strong(found, 0)) return;
  }
}

void end_groups_and_die(int signal_number) {
  for (auto& slot : running_groups) {
    if (const pid_t group = slot.load(); group > 0) ::kill(-group, SIGKILL);
  }
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

// What the child does between fork and exec: async-signal-safe calls only. It dies with the thread that started it
// (the job's thread, which waits for it), however the host ends, and runs the tool only once the host has recorded
// its group, so a host ended by a signal never misses a tool's own children.
[[noreturn]] void become_tool(const char* program, char* const* argv, char* const* envp, const int (&fds)[3],
                              pid_t parent, int go_fd, int report_fd) {
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != parent) ::_exit(127);  // the host ended before the line above took effect
  ::setpgid(0, 0);
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  for (int sig = 1; sig < NSIG; ++sig) ::sigaction(sig, &fallback, nullptr);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  char go = 0;
  ssize_t n;
  while ((n = ::read(go_fd, &go, 1)) < 0 && errno == EINTR) {
  }
  if (n != 1) ::_exit(127);  // the host ended before recording the group
  for (int target = 0; target < 3; ++target) {
    if (::dup2(fds[target], target) < 0) break;
  }
  ::execve(program, argv, envp);
  const int error = errno;
  (void)!::write(report_fd, &error, sizeof error);
  ::_exit(127);
}

// Starts the child in its own process group, recorded for the termination handler, with `fds` as its standard input,
// output and error; the pid, or the system's text for a failed start.
Result<pid_t> start_child(const std::string& program, std::vector<char*>& argv, std::vector<char*>& envp,
                               const int (&fds)[3]) {
  // A socket rather than a pipe: the go-ahead to a child already gone must fail, not end the host with SIGPIPE.
  int go[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, go) != 0) return fail(system_error_text(errno));
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) {
    const int error = errno;
    ::close(go[0]);
    ::close(go[1]);
    return fail(system_error_text(error));
  }
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid == 0) become_tool(program.c_str(), argv.data(), envp.data(), fds, parent, go[0], report[1]);
  const int fork_error = errno;
  ::close(go[0]);
  ::close(report[1]);
  if (pid < 0) {
    ::close(go[1]);
    ::close(report[0]);
    return fail(system_error_text(fork_error));
  }
  ::setpgid(pid, pid);  // also here, so the group exists before anyone signals it
  remember_group(pid);
  (void)!::send(go[1], "g", 1, MSG_NOSIGNAL);
  ::close(go[1]);
  int exec_error = 0;
  ssize_t n;
  while ((n = ::read(report[0], &exec_error, sizeof exec_error)) < 0 && errno == EINTR) {
  }
  ::close(report[0]);
  if (n == static_cast<ssize_t>(sizeof exec_error)) {
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    forget_group(pid);
    return fail(system_error_text(exec_error));
  }
  return pid;
}

// A started child in its own process group. Whatever way the run ends, the child is not left behind: if it has not
// been reaped, its group is killed and it is waited for.
class Child {
 public:
  explicit Child(pid_t pid) : pid_(pid) {
    pidfd_ = UniqueFd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() {
    if (!reaped_) kill_and_reap();
    forget_group(pid_);
  }

  void kill_and_reap() {
    ::kill(-pid_, SIGKILL);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    reaped_ = true;
  }

  // The exit status once the child has ended, none while it runs; -1 errno on a failed check.
  std::optional<int> try_reap(int& error) {
    int status = 0;
    const pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done < 0) {
      error = errno;
      return -1;
    }
    if (done == 0) return std::nullopt;
    reaped_ = true;
    // A tool ended by a signal reports it the way shells do.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  // Waits up to one poll period, returning early when the child ends.
  void wait_a_period() const {
    if (pidfd_.get() >= 0) {
      pollfd entry{pidfd_.get(), POLLIN, 0};
      ::poll(&entry, 1, poll_period_ms);
    } else {
      ::poll(nullptr, 0, 10);
    }
  }

  // The check failed: leave the child to itself.
  void abandon() { reaped_ = true; }

 private:
  pid_t pid_;
  UniqueFd pidfd_;
  bool reaped_ = false;
};

// Reads one pipe to its end, sending every line as it arrives. Lines that are not UTF-8 are decoded lossily and
// reading goes on, so a tool never meets a closed pipe.
std::string read_output(App& app, const std::string& event, UniqueFd pipe) {
  std::string collected;
  std::string pending;
  const auto deliver = [&](std::string_view raw) {
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    std::string line = utf8_lossy(raw);
    app.emit(event, Json(line));
    collected += line;
    collected += '\n';
  };
  std::array<char, read_buffer_size> buffer;
  for (;;) {
    const ssize_t n = ::read(pipe.get(), buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    pending.append(buffer.data(), static_cast<std::size_t>(n));
    std::size_t start = 0;
    for (std::size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1) {
      deliver(std::string_view(pending).substr(start, end - start));
    }
    pending.erase(0, start);
  }
  if (!pending.empty()) deliver(pending);
  return collected;
}

// A reader thread and the text it collects. One left unfinished is detached: it ends by itself when its pipe
// closes, and owns everything it uses.
class OutputReader {
 public:
  OutputReader(App& app, std::string event, UniqueFd pipe) {
    std::promise<std::string> promise;
    text_ = promise.get_future();
    thread_ =
        std::thread([&app, event = std::move(event), pipe = std::move(pipe), promise = std::move(promise)]() mutable {
          promise.set_value(read_output(app, event, std::move(pipe)));
        });
  }
  OutputReader(const OutputReader&) = delete;
  OutputReader& operator=(const OutputReader&) = delete;
  ~OutputReader() {
    if (thread_.joinable()) thread_.detach();
  }

  std::string finish() {
    thread_.join();
    return text_.get();
  }

 private:
  std::future<std::string> text_;
  std::thread thread_;
};

bool is_unicode_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Code points of well-formed UTF-8 (as `utf8_lossy` makes it), each with its byte offset and length.
struct CodePoint {
  char32_t value;
  std::size_t offset;
  std::size_t size;
};
std::vector<CodePoint> code_points(std::string_view text) {
  std::vector<CodePoint> points;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t size = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t value = size == 1 ? lead : lead & (0x7F >> size);
    for (std::size_t k = 1; k < size && i + k < text.size(); ++k) {
      value = (value << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    points.push_back({value, i, size});
    i += size;
  }
  return points;
}

std::string trimmed(std::string_view text) {
  const auto points = code_points(text);
  std::size_t first = 0;
  std::size_t last = points.size();
  while (first < last && is_unicode_space(points[first].value)) ++first;
  while (last > first && is_unicode_space(points[last - 1].value)) --last;
  if (first == last) return {};
  return std::string(
      text.substr(points[first].offset, points[last - 1].offset + points[last - 1].size - points[first].offset));
}

std::string first_chars(std::string_view text, std::size_t count) {
  const auto points = code_points(text);
  if (points.size() <= count) return std::string(text);
  return std::string(text.substr(0, points[count].offset));
}

std::string failure_detail(const ToolOutput& output) {
  std::string detail = trimmed(output.stderr_text);
  if (detail.empty()) detail = trimmed(output.stdout_text);
  return first_chars(detail, detail_chars);
}

}  // namespace

void end_tool_groups_on_termination() {
  struct sigaction action {};
  action.sa_handler = end_groups_and_die;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND;
  for (const int sig : {SIGTERM, SIGHUP, SIGINT}) ::sigaction(sig, &action, nullptr);
}

std::string tool_label(const std::filesystem::path& program) { return program.filename().stem().string(); }

std::string path_argument(std::string_view path) {
  std::error_code ec;
  const auto absolute = std::filesystem::absolute(std::filesystem::path(path), ec);
  return ec ? std::string(path) : absolute.lexically_normal().string();
}

Result<ToolOutput> run_tool(const RegisteredJob& job, const ToolRun& run) {
  const std::string label = tool_label(run.program);
  const auto start_failure = [&](const std::string& error) { return fail("failed to start " + label + ": " + error); };

  auto input = make_input(run.input);
  if (!input) return start_failure(input.error());
  auto out = make_pipe();
  if (!out) return start_failure(out.error());
  auto err = make_pipe();
  if (!err) return start_failure(err.error());

  const std::string program = run.program.string();
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const auto& arg : run.args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> env = child_environment(run.env);
  std::vector<char*> envp;
  for (auto& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);

  const int fds[3] = {input->get(), out->write_end.get(), err->write_end.get()};
  auto started = start_child(program, argv, envp, fds);
  if (!started) return start_failure(started.error());
  const pid_t pid = *started;

  Child child(pid);
  input->reset();
  out->write_end.reset();
  err->write_end.reset();

  const std::string event = "job-log:" + job.id();
  OutputReader stdout_reader(job.app(), event, std::move(out->read_end));
  OutputReader stderr_reader(job.app(), event, std::move(err->read_end));

  for (;;) {
    if (job.cancelled()) {
      child.kill_and_reap();
      stdout_reader.finish();
      stderr_reader.finish();
      return fail("cancelled");
    }
    int check_error = 0;
    const std::optional<int> status = child.try_reap(check_error);
    if (check_error != 0) {
      child.abandon();
      return fail(label + " wait failed: " + system_error_text(check_error));
    }
    if (!status) {
      child.wait_a_period();
      continue;
    }
    ToolOutput output;
    output.stdout_text = stdout_reader.finish();
    output.stderr_text = stderr_reader.finish();
    if (*status == 0) return output;
    return fail(label + " exited with " + std::to_string(*status) + ": " + failure_detail(output));
  }
}

Result<std::filesystem::path> resolve_tool(App& app, std::string_view name) {
  std::filesystem::path below_bin;
  if (name == "tesseract") {
    below_bin = std::filesystem::path("tesseract") / "tesseract";
  } else if (name == "qpdf") {
    below_bin = std::filesystem::path("qpdf") / "qpdf";
  } else if (name == "pdfcpu") {
    below_bin = "pdfcpu";
  } else {
    return fail("unknown tool " + std::string(name));
  }
  const std::filesystem::path path = app.paths().resource_dir / "bin" / below_bin;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    return fail("tool_unavailable: " + std::string(name) + " (missing " + path.string() + ")");
  }
  return path;
}

}  // namespace korvenast
