#pragma once
// One running instance per user: a second launch hands its arguments and working folder to the first one over a
// local socket and ends. Plain POSIX; the platform's single-instance plug-in wires it to the event loop.
//
// Message: a 32-bit big-endian length, then that many bytes of UTF-8 JSON {"args":[...],"cwd":"..."}. The
// receiver answers one byte once the hand-over has been handled. Both ends check that the other is the same user.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/result.hpp"

namespace korvenast {

struct Handover {
  std::vector<std::string> args;  // the second launch's argv, its program path first
  std::string cwd;                // its working folder, empty when unknown
};

inline constexpr std::uint32_t kMaxHandoverBytes = 1 << 20;

// The length-prefixed message; invalid UTF-8 in the texts becomes U+FFFD.
std::string encode_handover(const Handover& handover);
// The JSON part of a message; none unless it is exactly an object with `args` (texts) and `cwd` (a text).
std::optional<Handover> decode_handover(std::string_view json);

struct InstanceGuardPaths {
  std::filesystem::path folder;
  std::filesystem::path lock;    // held with flock by the running instance
  std::filesystem::path socket;  // where it listens
};

// "$XDG_RUNTIME_DIR/<identifier>", else "/tmp/<identifier>-<uid>"; created 0700 and refused when it is a link,
// belongs to another user or has another mode.
Result<InstanceGuardPaths> instance_guard_paths(std::string_view identifier);

// The lock that marks the running instance. The kernel drops it when the process ends, however it ends.
class InstanceLock {
 public:
  // None when another process holds the lock.
  static Result<std::optional<InstanceLock>> try_acquire(const std::filesystem::path& lock_file);
  InstanceLock(InstanceLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  InstanceLock& operator=(InstanceLock&&) = delete;
  ~InstanceLock();

 private:
  explicit InstanceLock(int fd) : fd_(fd) {}
  int fd_;
};

// Second launch: sends the hand-over and waits up to `ack_timeout` for the answer. False when no instance of this
// user could be reached, so the caller goes on as an independent instance.
bool hand_over(const std::filesystem::path& socket, const Handover& handover,
               std::chrono::milliseconds ack_timeout = std::chrono::seconds(10));

// Answers the sender when the last copy is dropped, that is once the hand-over has been handled.
class HandoverAck {
 public:
  explicit HandoverAck(int fd) : fd_(fd) {}
  HandoverAck(const HandoverAck&) = delete;
  HandoverAck& operator=(const HandoverAck&) = delete;
  ~HandoverAck();

 private:
  int fd_;
};

// First launch: listens on the socket and reads hand-overs on a thread of its own, so a slow or hostile sender
// never holds up the caller. Messages that are too long, malformed, late or from another user are dropped.
class HandoverListener {
 public:
  using Receiver = std::function<void(Handover, std::shared_ptr<HandoverAck>)>;

  // Replaces a stale socket file, binds and starts listening.
  static Result<std::unique_ptr<HandoverListener>> start(
      const std::filesystem::path& socket, Receiver receiver,
      std::chrono::milliseconds read_timeout = std::chrono::seconds(5));
  HandoverListener(const HandoverListener&) = delete;
  HandoverListener& operator=(const HandoverListener&) = delete;
  // Stops listening and removes the socket file.
  ~HandoverListener();

 private:
  struct State;
  explicit HandoverListener(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace korvenast
