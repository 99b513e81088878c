/*
 * Sends a launch's arguments and folder to a running process over a Unix stream socket, and
 * receives them there. The sender checks the peer's uid, writes one message and waits for one
 * byte. On the receiving side a single thread polls a stop pipe, the listening socket and the
 * senders still being read, and calls the receiver itself. A connection's descriptor moves from
 * PendingHandover to HandoverAck, whose destructor answers and closes it. instance_guard_paths has
 * to run first, as it makes the folder for lock and socket, and the lock should be held before
 * start, which unlinks the existing socket file.
 */
#include "lib/instance_handover.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>

#include <nlohmann/json.hpp>

#include "lib/text.hpp"

namespace korvenast {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

Result<sockaddr_un> socket_address(const fs::path& socket) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The copy below includes the terminating zero, so a path exactly as long as sun_path is
  // refused: with Linux's 108 bytes, 107 is the longest that fits.
  if (socket.native().size() >= sizeof address.sun_path) return fail(system_error_text(ENAMETOOLONG));
  std::memcpy(address.sun_path, socket.c_str(), socket.native().size() + 1);
  return address;
}

bool peer_is_same_user(int fd) {
  ucred credentials{};
  socklen_t size = sizeof credentials;
  // The kernel supplies these credentials, not the peer's message. A failed query counts as
  // another user.
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 && credentials.uid == ::geteuid();
}

// Waits until `fd` is readable; false when the deadline passes or `stop_fd` (when not -1) becomes readable.
bool wait_readable(int fd, int stop_fd, Clock::time_point deadline) {
  for (;;) {
    // Recomputed each round, so a wait interrupted by a signal does not start its full time again.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    // poll skips negative descriptors and leaves their revents at 0, so a stop_fd of -1 needs no
    // separate case.
    pollfd entries[2] = {{fd, POLLIN, 0}, {stop_fd, POLLIN, 0}};
    const int ready = ::poll(entries, 2, static_cast<int>(left));
    if (ready > 0) return entries[1].revents == 0;
    if (ready < 0 && errno != EINTR) return false;
  }
}

bool read_exactly(int fd, char* out, std::size_t size, Clock::time_point deadline, int stop_fd = -1) {
  while (size > 0) {
    if (!wait_readable(fd, stop_fd, deadline)) return false;
    // Waiting happens only in wait_readable, which knows the deadline; a recv that finds nothing
    // returns EAGAIN and goes back there instead of blocking.
    const ssize_t n = ::recv(fd, out, size, MSG_DONTWAIT);
    if (n == 0) return false;
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return false;
    }
    out += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool send_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // Without MSG_NOSIGNAL, a peer that has closed its end would raise SIGPIPE and by default end
    // the process. send may take only part of the bytes, hence the loop.
    const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// One sender's message as it arrives, read a piece at a time whenever its socket is readable, so that many senders
// are served at once and a silent one holds up no other.
class PendingHandover {
 public:
  PendingHandover(int fd, Clock::time_point deadline) : fd_(fd), deadline_(deadline) {}
  PendingHandover(PendingHandover&& other) noexcept
      : fd_(std::exchange(other.fd_, -1)), deadline_(other.deadline_), bytes_(std::move(other.bytes_)) {}
  PendingHandover& operator=(PendingHandover&& other) noexcept {
    // Swapping gives the old descriptor to `other`, whose destructor closes it; overwriting would
    // leak it. Erasing from the listener's vector relies on this.
    std::swap(fd_, other.fd_);
    deadline_ = other.deadline_;
    bytes_ = std::move(other.bytes_);
    return *this;
  }
  ~PendingHandover() {
    if (fd_ >= 0) ::close(fd_);
  }

  int fd() const { return fd_; }
  Clock::time_point deadline() const { return deadline_; }
  // Hands the socket over to the answer.
  int release() { return std::exchange(fd_, -1); }

  enum class Step { more, done, dropped };
  // Reads what has arrived; `done` once the message is whole, `dropped` when it cannot become a valid one.
  Step read_available() {
    char chunk[4096];
    for (;;) {
      // Asks for no more than the header, then no more than the body, so the length is known
      // before body bytes are stored. A 5000-byte body arriving at once is read as 4, 4096 and 904
      // bytes.
      const std::size_t wanted = expected() - bytes_.size();
      const ssize_t n = ::recv(fd_, chunk, std::min(wanted, sizeof chunk), MSG_DONTWAIT);
      if (n == 0) return Step::dropped;
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return errno == EAGAIN ? Step::more : Step::dropped;
      bytes_.append(chunk, static_cast<std::size_t>(n));
      // Checked when the header is complete, so an oversized length is refused before any of its
      // body is buffered.
      if (bytes_.size() == 4 && (length() == 0 || length() > kMaxHandoverBytes)) return Step::dropped;
      if (bytes_.size() == expected()) return Step::done;
    }
  }
  std::string_view json() const { return std::string_view(bytes_).substr(4); }

 private:
  // Needs at least four bytes in bytes_. The cast through unsigned char stops bytes from 0x80 up
  // being sign-extended; 00 00 01 02 gives 258.
  std::uint32_t length() const {
    const auto byte = [&](std::size_t i) { return std::uint32_t(static_cast<unsigned char>(bytes_[i])); };
    return (byte(0) << 24) | (byte(1) << 16) | (byte(2) << 8) | byte(3);
  }
  std::size_t expected() const { return bytes_.size() < 4 ? 4 : 4 + std::size_t(length()); }

  int fd_;
  Clock::time_point deadline_;
  std::string bytes_;
};

// Senders read at once at most; more wait in the listen queue.
constexpr std::size_t kMaxPendingHandovers = 64;

}  // namespace

std::string encode_handover(const Handover& handover) {
  nlohmann::json args = nlohmann::json::array();
  for (const std::string& arg : handover.args) args.push_back(utf8_lossy(arg));
  // dump throws on invalid UTF-8 by default, which is why both texts pass through utf8_lossy
  // first.
  const std::string json = nlohmann::json{{"args", std::move(args)}, {"cwd", utf8_lossy(handover.cwd)}}.dump();
  const auto length = static_cast<std::uint32_t>(json.size());
  std::string message;
  message.reserve(4 + json.size());
  for (const int shift : {24, 16, 8, 0}) message.push_back(static_cast<char>((length >> shift) & 0xFF));
  return message + json;
}

std::optional<Handover> decode_handover(std::string_view json) {
  // With exceptions off, a syntax error yields a discarded value, which fails the is_object test
  // below.
  const nlohmann::json value = nlohmann::json::parse(json, nullptr, false);
  // Exactly two members, both of them named here, leaves no room for an unknown key.
  if (!value.is_object() || value.size() != 2 || !value.contains("args") || !value.contains("cwd")) return {};
  const nlohmann::json& args = value["args"];
  const nlohmann::json& cwd = value["cwd"];
  if (!args.is_array() || !cwd.is_string()) return {};
  Handover handover;
  for (const nlohmann::json& arg : args) {
    if (!arg.is_string()) return {};
    handover.args.push_back(arg.get<std::string>());
  }
  handover.cwd = cwd.get<std::string>();
  return handover;
}

Result<InstanceGuardPaths> instance_guard_paths(std::string_view identifier) {
  fs::path folder;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/') {
    folder = fs::path(runtime) / std::string(identifier);
  } else {
    folder = fs::path("/tmp") / (std::string(identifier) + "-" + std::to_string(::geteuid()));
  }
  // An existing folder is accepted at this point and judged by the checks below, which also cover
  // one just created.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return fail(system_error_text(errno));
  struct stat info {};
  // lstat does not follow links, so a link placed under this name, possible in a shared /tmp,
  // fails the S_ISDIR test even if its target would pass.
  if (::lstat(folder.c_str(), &info) != 0) return fail(system_error_text(errno));
  if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() || (info.st_mode & 0777) != 0700) {
    return fail(folder.string() + " is not a private folder of this user");
  }
  return InstanceGuardPaths{folder, folder / "lock", folder / "sock"};
}

Result<std::optional<InstanceLock>> InstanceLock::try_acquire(const fs::path& lock_file) {
  // O_CLOEXEC matters for the lock: a program started from here would otherwise inherit the
  // descriptor and keep the lock after this process has ended.
  const int fd = ::open(lock_file.c_str(), O_CREAT | O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return fail(system_error_text(errno));
  // The flock, not the file's existence, marks the running instance, so a leftover lock file does
  // no harm.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(fd);
    // A lock held elsewhere is a successful result with an empty optional, which callers must tell
    // apart from an error.
    if (error == EWOULDBLOCK) return std::optional<InstanceLock>();
    return fail(system_error_text(error));
  }
  return std::optional<InstanceLock>(InstanceLock(fd));
}

InstanceLock::~InstanceLock() {
  if (fd_ >= 0) ::close(fd_);
}

bool hand_over(const fs::path& socket, const Handover& handover, std::chrono::milliseconds ack_timeout) {
  auto address = socket_address(socket);
  if (!address) return false;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // The order matters: nothing is sent until the connection stands and the peer's user has been
  // checked.
  const bool sent = ::connect(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == 0 &&
                    peer_is_same_user(fd) && send_all(fd, encode_handover(handover));
  if (sent) {
    char ack = 0;
    read_exactly(fd, &ack, 1, Clock::now() + ack_timeout);  // ends the wait; the hand-over is made either way
  }
  ::close(fd);
  return sent;
}

// Runs on whichever thread drops the last copy. MSG_DONTWAIT keeps that thread from blocking, and
// the result is ignored because the sender may have stopped waiting.
HandoverAck::~HandoverAck() {
  const char ack = 1;
  (void)::send(fd_, &ack, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
  ::close(fd_);
}

// Lives on the heap so that the thread's raw pointer stays valid when the owning unique_ptr moves
// into the listener. The descriptors are set before the thread starts and closed after it ends.
struct HandoverListener::State {
  fs::path socket;
  int listen_fd = -1;
  int stop_pipe[2] = {-1, -1};
  std::thread thread;
};

HandoverListener::HandoverListener(std::unique_ptr<State> state) : state_(std::move(state)) {}

Result<std::unique_ptr<HandoverListener>> HandoverListener::start(const fs::path& socket, Receiver receiver,
                                                                  std::chrono::milliseconds read_timeout) {
  auto address = socket_address(socket);
  if (!address) return std::move(address).take_error();
  auto state = std::make_unique<State>();
  state->socket = socket;
  state->listen_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (state->listen_fd < 0) return fail(system_error_text(errno));
  ::unlink(socket.c_str());  // left by an instance that ended without cleaning up
  if (::bind(state->listen_fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0 ||
      ::listen(state->listen_fd, 16) != 0 || ::pipe2(state->stop_pipe, O_CLOEXEC) != 0) {
    // Saved first, since the close calls can overwrite errno. Pipe ends that were not created are
    // still -1 and are skipped.
    const int error = errno;
    ::close(state->listen_fd);
    for (const int fd : state->stop_pipe) {
      if (fd >= 0) ::close(fd);
    }
    return fail(system_error_text(error));
  }
  State* raw = state.get();
  state->thread = std::thread([raw, receiver = std::move(receiver), read_timeout] {
    std::vector<PendingHandover> pending;
    std::vector<pollfd> entries;
    for (;;) {
      const auto now = Clock::now();
      std::erase_if(pending, [&](const PendingHandover& p) { return p.deadline() <= now; });
      // Entry 0 is the stop pipe, entry 1 the listening socket, and entry i + 2 belongs to
      // pending[i]. At the sender limit the listening socket asks for no events, so new
      // connections stay queued.
      entries.assign({{raw->stop_pipe[0], POLLIN, 0},
                      {raw->listen_fd, static_cast<short>(pending.size() < kMaxPendingHandovers ? POLLIN : 0), 0}});
      auto next_deadline = Clock::time_point::max();
      for (const auto& p : pending) {
        entries.push_back({p.fd(), POLLIN, 0});
        next_deadline = std::min(next_deadline, p.deadline());
      }
      int timeout = -1;
      if (!pending.empty()) {
        // Rounded up so that poll does not wake just short of the deadline and spin: 0.4 ms left
        // becomes 1 ms, not 0.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(next_deadline - Clock::now()).count();
        timeout = static_cast<int>(std::max<long long>(left, 0));
      }
      if (::poll(entries.data(), entries.size(), timeout) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (entries[0].revents) return;
      std::vector<PendingHandover> still;
      for (std::size_t i = 0; i < pending.size(); ++i) {
        // The i + 2 pairing holds only while `pending` is unchanged since poll, so new senders are
        // accepted after this loop.
        if (!entries[i + 2].revents) {
          still.push_back(std::move(pending[i]));
          continue;
        }
        switch (pending[i].read_available()) {
          case PendingHandover::Step::more:
            still.push_back(std::move(pending[i]));
            break;
          case PendingHandover::Step::done:
            if (auto handover = decode_handover(pending[i].json())) {
              // release() leaves -1 behind, so the socket stays open for the answer. The receiver
              // runs on this thread, and other senders wait until it returns. If decoding fails,
              // the socket is closed unanswered.
              receiver(std::move(*handover), std::make_shared<HandoverAck>(pending[i].release()));
            }
            break;
          case PendingHandover::Step::dropped:
            break;
        }
      }
      // Destroys the old elements, which closes the sockets of dropped senders.
      pending = std::move(still);
      if (entries[1].revents & POLLIN) {
        // One connection per round is enough, as poll reports the socket again while more are
        // queued.
        const int fd = ::accept4(raw->listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        if (!peer_is_same_user(fd)) {
          ::close(fd);
          continue;
        }
        // The deadline covers the whole message and is not extended as pieces arrive.
        pending.emplace_back(fd, Clock::now() + read_timeout);
      }
    }
  });
  return std::unique_ptr<HandoverListener>(new HandoverListener(std::move(state)));
}

// The thread must be joined before its descriptors are closed, or it could poll numbers already
// reused for something else. The listener must not be destroyed from inside the receiver, because
// that thread cannot join itself.
HandoverListener::~HandoverListener() {
  const char stop = 1;
  (void)!::write(state_->stop_pipe[1], &stop, 1);
  state_->thread.join();
  ::unlink(state_->socket.c_str());
  ::close(state_->listen_fd);
  ::close(state_->stop_pipe[0]);
  ::close(state_->stop_pipe[1]);
}

}  // namespace korvenast
