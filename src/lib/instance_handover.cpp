#include "lib/instance_handover.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <nlohmann/json.hpp>

#include "lib/text.hpp"

namespace korvenast {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

Result<sockaddr_un> socket_address(const fs::path& socket) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (socket.native().size() >= sizeof address.sun_path) return fail(system_error_text(ENAMETOOLONG));
  std::memcpy(address.sun_path, socket.c_str(), socket.native().size() + 1);
  return address;
}

bool peer_is_same_user(int fd) {
  ucred credentials{};
  socklen_t size = sizeof credentials;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 && credentials.uid == ::geteuid();
}

// Waits until `fd` is readable; false when the deadline passes or `stop_fd` (when not -1) becomes readable.
bool wait_readable(int fd, int stop_fd, Clock::time_point deadline) {
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd entries[2] = {{fd, POLLIN, 0}, {stop_fd, POLLIN, 0}};
    const int ready = ::poll(entries, 2, static_cast<int>(left));
    if (ready > 0) return entries[1].revents == 0;
    if (ready < 0 && errno != EINTR) return false;
  }
}

bool read_exactly(int fd, char* out, std::size_t size, Clock::time_point deadline, int stop_fd = -1) {
  while (size > 0) {
    if (!wait_readable(fd, stop_fd, deadline)) return false;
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
    const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// One sender's message, or none when it is not a valid hand-over in time.
std::optional<Handover> read_handover(int fd, int stop_fd, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  unsigned char prefix[4];
  if (!read_exactly(fd, reinterpret_cast<char*>(prefix), sizeof prefix, deadline, stop_fd)) return std::nullopt;
  const std::uint32_t length = (std::uint32_t(prefix[0]) << 24) | (std::uint32_t(prefix[1]) << 16) |
                               (std::uint32_t(prefix[2]) << 8) | std::uint32_t(prefix[3]);
  if (length == 0 || length > kMaxHandoverBytes) return std::nullopt;
  std::string json(length, '\0');
  if (!read_exactly(fd, json.data(), json.size(), deadline, stop_fd)) return std::nullopt;
  return decode_handover(json);
}

}  // namespace

std::string encode_handover(const Handover& handover) {
  nlohmann::json args = nlohmann::json::array();
  for (const std::string& arg : handover.args) args.push_back(utf8_lossy(arg));
  const std::string json = nlohmann::json{{"args", std::move(args)}, {"cwd", utf8_lossy(handover.cwd)}}.dump();
  const auto length = static_cast<std::uint32_t>(json.size());
  std::string message;
  message.reserve(4 + json.size());
  for (const int shift : {24, 16, 8, 0}) message.push_back(static_cast<char>((length >> shift) & 0xFF));
  return message + json;
}

std::optional<Handover> decode_handover(std::string_view json) {
  const nlohmann::json value = nlohmann::json::parse(json, nullptr, false);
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
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return fail(system_error_text(errno));
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0) return fail(system_error_text(errno));
  if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() || (info.st_mode & 0777) != 0700) {
    return fail(folder.string() + " is not a private folder of this user");
  }
  return InstanceGuardPaths{folder, folder / "lock", folder / "sock"};
}

Result<std::optional<InstanceLock>> InstanceLock::try_acquire(const fs::path& lock_file) {
  const int fd = ::open(lock_file.c_str(), O_CREAT | O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return fail(system_error_text(errno));
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(fd);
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
  const bool sent = ::connect(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == 0 &&
                    peer_is_same_user(fd) && send_all(fd, encode_handover(handover));
  if (sent) {
    char ack = 0;
    read_exactly(fd, &ack, 1, Clock::now() + ack_timeout);  // ends the wait; the hand-over is made either way
  }
  ::close(fd);
  return sent;
}

HandoverAck::~HandoverAck() {
  const char ack = 1;
  (void)::send(fd_, &ack, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
  ::close(fd_);
}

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
    const int error = errno;
    ::close(state->listen_fd);
    for (const int fd : state->stop_pipe) {
      if (fd >= 0) ::close(fd);
    }
    return fail(system_error_text(error));
  }
  State* raw = state.get();
  state->thread = std::thread([raw, receiver = std::move(receiver), read_timeout] {
    for (;;) {
      pollfd entries[2] = {{raw->listen_fd, POLLIN, 0}, {raw->stop_pipe[0], POLLIN, 0}};
      if (::poll(entries, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (entries[1].revents) return;
      const int fd = ::accept4(raw->listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      std::optional<Handover> handover;
      if (peer_is_same_user(fd)) handover = read_handover(fd, raw->stop_pipe[0], read_timeout);
      if (!handover) {
        ::close(fd);
        continue;
      }
      receiver(std::move(*handover), std::make_shared<HandoverAck>(fd));
    }
  });
  return std::unique_ptr<HandoverListener>(new HandoverListener(std::move(state)));
}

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
