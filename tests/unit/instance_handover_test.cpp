/*
 * Exercises the handover between processes over real Unix sockets, locks and forked children:
 * message encoding, the single-holder lock, the private guard folder, and delivery to a listener.
 * The delivery tests start a HandoverListener on a socket in a TempFolder, send through hand_over
 * or as raw bytes, and compare what the receiver callback stored. That callback runs on the
 * listener's thread, so results are read only after the listener has been reset. Tests that fork
 * do so before starting the listener, and a pipe holds the child back until the socket exists.
 */
#include "lib/instance_handover.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <mutex>

#include "temp_folder.hpp"

namespace korvenast {
namespace {

using testing::TempFolder;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Collects what the listener receives.
struct Inbox {
  // Guards received, which the listener fills while the test's thread waits on changed.
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<Handover> received;

  // The lambda keeps a pointer to this inbox, so the inbox must outlive the listener. Tests
  // declare it first, and reverse destruction order then ends the listener before it.
  HandoverListener::Receiver receiver() {
    return [this](Handover handover, std::shared_ptr<HandoverAck>) {
      std::lock_guard lock(mutex);
      received.push_back(std::move(handover));
      changed.notify_all();
    };
  }
  // Returns false when fewer than count handovers arrive in ten seconds, so a lost message fails
  // the test instead of hanging it. The predicate is checked before sleeping, so earlier arrivals
  // count too.
  bool wait_for(std::size_t count) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, 10s, [&] { return received.size() >= count; });
  }
};

// Connects and sends raw bytes, then closes: a sender that does not follow the protocol.
void send_raw(const fs::path& socket, const std::string& bytes) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, socket.c_str());
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // MSG_NOSIGNAL turns a write to a peer that has hung up into an error return; otherwise SIGPIPE
  // would kill the whole test process.
  ASSERT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
  ::close(fd);
}

// Connects and says nothing; the descriptor, for the caller to close.
int connect_silently(const fs::path& socket) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, socket.c_str());
  // EXPECT, because gtest's fatal ASSERT macros compile only in functions returning void.
  EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  return fd;
}

// Four bytes, most significant first: 300 becomes 00 00 01 2C. Each cast keeps just the low eight
// bits of the shifted value.
std::string length_prefix(std::uint32_t length) {
  return {static_cast<char>(length >> 24), static_cast<char>(length >> 16), static_cast<char>(length >> 8),
          static_cast<char>(length)};
}

TEST(InstanceHandover, MessagesCarryEveryArgumentIntact) {
  // The last argument holds a lone FF byte, which is not valid UTF-8. Encoding replaces it with
  // U+FFFD, the bytes EF BF BD expected below, so one bad name does not lose the message.
  const Handover sent{{"/usr/bin/korvenast", "--korvenast-merge", "a|b.pdf", "bad\xFF"}, "/home/u/jobs"};
  const std::string message = encode_handover(sent);
  // decode_handover takes the JSON body alone, so the four length bytes are cut off first.
  auto decoded = decode_handover(message.substr(4));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(message.substr(0, 4), length_prefix(static_cast<std::uint32_t>(message.size() - 4)));
  EXPECT_EQ(decoded->args,
            (std::vector<std::string>{"/usr/bin/korvenast", "--korvenast-merge", "a|b.pdf", "bad\xEF\xBF\xBD"}));
  EXPECT_EQ(decoded->cwd, "/home/u/jobs");

  // Decoding is strict: a missing key, a wrong type, a non-string argument and even a surplus key
  // each refuse the whole message.
  for (const char* bad :
       {"", "not json", "[]", "{\"args\":[]}", "{\"args\":[1],\"cwd\":\"\"}", "{\"args\":[],\"cwd\":null}",
        "{\"args\":\"a\",\"cwd\":\"\"}", "{\"args\":[],\"cwd\":\"\",\"more\":1}"}) {
    EXPECT_FALSE(decode_handover(bad)) << bad;
  }
}

TEST(InstanceHandover, OnlyOneProcessHoldsTheLock) {
  TempFolder dir;
  auto first = InstanceLock::try_acquire(dir / "lock");
  ASSERT_TRUE(first.ok() && first->has_value());
  // A lock held elsewhere is not an error: the result is ok() but carries an empty optional. The
  // conflict shows even inside one process.
  auto second = InstanceLock::try_acquire(dir / "lock");
  ASSERT_TRUE(second.ok());
  EXPECT_FALSE(second->has_value());
  // Destroying the lock object frees the lock, so the next attempt succeeds.
  first->reset();
  auto again = InstanceLock::try_acquire(dir / "lock");
  EXPECT_TRUE(again.ok() && again->has_value());
}

TEST(InstanceHandover, GuardFolderMustBePrivate) {
  TempFolder dir;
  ::setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
  auto paths = instance_guard_paths("com.korvenast.desktop");
  ASSERT_TRUE(paths.ok()) << paths.error();
  EXPECT_EQ(paths->socket, dir / "com.korvenast.desktop" / "sock");
  ::chmod(paths->folder.c_str(), 0755);
  // Mode 0755 lets other users list and enter the folder, so the call that succeeded a moment ago
  // now refuses it.
  EXPECT_FALSE(instance_guard_paths("com.korvenast.desktop").ok());
  fs::create_directory(dir / "elsewhere", dir.path());
  ::chmod((dir / "elsewhere").c_str(), 0700);
  // The link's target is this user's own 0700 folder, which leaves the symlink itself as the
  // reason for the refusal.
  fs::create_directory_symlink(dir / "elsewhere", dir / "linked");
  EXPECT_FALSE(instance_guard_paths("linked").ok());
  ::unsetenv("XDG_RUNTIME_DIR");
}

// A second process hands over a relative path from its own folder and waits for the answer.
TEST(InstanceHandover, SecondProcessHandsOverAndWaitsForTheAnswer) {
  TempFolder dir;
  const fs::path socket = dir / "sock", handed = dir / "handed";
  fs::create_directories(dir / "jobs");
  // The child blocks on this pipe until the parent writes a byte; without it, hand_over could run
  // before there is a socket.
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  const pid_t child = ::fork();  // before the listener's thread exists
  if (child == 0) {
    char byte;
    // Exit code 3 tells a failed setup from 1, a refused handover. _exit keeps the child from
    // running the parent's destructors or the remaining tests.
    if (::read(go[0], &byte, 1) != 1 || ::chdir((dir / "jobs").c_str()) != 0) ::_exit(3);
    char cwd[4096];
    const bool ok = hand_over(socket, Handover{{"/usr/bin/korvenast", "plans/a.pdf"}, ::getcwd(cwd, sizeof cwd)});
    // Written only once hand_over has returned, so the file's presence shows that the sender has
    // stopped waiting.
    testing::write_text(handed, "done");
    ::_exit(ok ? 0 : 1);
  }
  std::vector<Handover> received;
  // Starts at the failing value; only the callback can clear it.
  bool answered_early = true;
  auto listener = HandoverListener::start(socket, [&](Handover handover, std::shared_ptr<HandoverAck>) {
    // Leaves a sender that does not wait 100 ms to write its file and be caught.
    std::this_thread::sleep_for(100ms);
    answered_early = fs::exists(handed);  // the sender must still be waiting
    received.push_back(std::move(handover));
  });
  ASSERT_TRUE(listener.ok()) << listener.error();
  ASSERT_EQ(::write(go[1], "g", 1), 1);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // received and answered_early have no mutex, so they are read only after the listener is gone.
  listener->reset();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_FALSE(answered_early);
  EXPECT_EQ(received[0].args, (std::vector<std::string>{"/usr/bin/korvenast", "plans/a.pdf"}));
  EXPECT_EQ(received[0].cwd, (dir / "jobs").string());
  EXPECT_FALSE(fs::exists(socket));                      // removed when the listener stops
  EXPECT_FALSE(hand_over(socket, Handover{{"x"}, ""}));  // nobody listens: run alone
}

TEST(InstanceHandover, DropsTooLongMalformedAndStalledMessages) {
  TempFolder dir;
  Inbox inbox;
  auto listener = HandoverListener::start(dir / "sock", inbox.receiver(), 300ms);
  ASSERT_TRUE(listener.ok());
  const std::string valid = encode_handover(Handover{{"prog", "a.pdf"}, "/"});
  // Announces one byte more than the limit but sends only 64, so the length alone has to cause the
  // refusal.
  send_raw(dir / "sock", length_prefix(kMaxHandoverBytes + 1) + std::string(64, ' '));
  send_raw(dir / "sock", length_prefix(0));
  // The body is exactly 8 bytes, so the framing is right and only the JSON is broken. The next
  // message is the reverse: valid JSON, but an array.
  send_raw(dir / "sock", length_prefix(8) + "{\"args\":");
  send_raw(dir / "sock", length_prefix(3) + "[1]");
  send_raw(dir / "sock", valid.substr(0, valid.size() - 2));  // cut short
  const int stalled = connect_silently(dir / "sock");

  // Sent while the stalled connection is still open, to show that the listener keeps serving after
  // bad messages.
  EXPECT_TRUE(hand_over(dir / "sock", Handover{{"prog", "b.pdf"}, "/jobs"}));
  ASSERT_TRUE(inbox.wait_for(1));
  ::close(stalled);
  listener->reset();
  ASSERT_EQ(inbox.received.size(), 1u);
  EXPECT_EQ(inbox.received[0].args, (std::vector<std::string>{"prog", "b.pdf"}));
}

// Silent senders are read side by side with the others: none of them holds up a real launch until it times out.
TEST(InstanceHandover, SilentSendersDelayNoOtherLaunch) {
  TempFolder dir;
  Inbox inbox;
  // Ten minutes is far beyond the inbox's ten-second wait, so a listener blocked by a silent
  // sender fails here and is not rescued by the timeout.
  auto listener = HandoverListener::start(dir / "sock", inbox.receiver(), 10min);
  ASSERT_TRUE(listener.ok());
  std::vector<int> silent;
  for (int i = 0; i < 3; ++i) silent.push_back(connect_silently(dir / "sock"));
  EXPECT_TRUE(hand_over(dir / "sock", Handover{{"prog", "c.pdf"}, "/"}));
  ASSERT_TRUE(inbox.wait_for(1));
  for (const int fd : silent) ::close(fd);
  listener->reset();
  EXPECT_EQ(inbox.received[0].args, (std::vector<std::string>{"prog", "c.pdf"}));
}

// Another user can neither hand over to this user's instance nor be handed over to.
TEST(InstanceHandover, RefusesOtherUsers) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  TempFolder dir;
  ::chmod(dir.path().c_str(), 0755);
  const fs::path socket = dir / "sock";
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    char byte;
    // The group goes first: after setuid the process no longer has the right to change it.
    if (::read(go[0], &byte, 1) != 1 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
    const bool handed = hand_over(socket, Handover{{"prog", "x.pdf"}, "/"});  // the listener is root's
    // The listener may hang up before the bytes are out: only where they land matters.
    const int fd = connect_silently(socket);
    // Goes around hand_over with a well-formed message, so the listener's own check of the sender
    // is tested as well as the sender's check of the listener.
    const std::string forged = encode_handover(Handover{{"prog", "forged.pdf"}, "/"});
    (void)::send(fd, forged.data(), forged.size(), MSG_NOSIGNAL);
    ::close(fd);
    ::_exit(handed ? 1 : 0);
  }
  Inbox inbox;
  auto listener = HandoverListener::start(socket, inbox.receiver());
  ASSERT_TRUE(listener.ok());
  ::chmod(socket.c_str(), 0777);
  // The child is released only now. Folder mode 0755 and socket mode 0777 let it connect, so the
  // refusal must come from checking who is at the other end, not from file permissions.
  ASSERT_EQ(::write(go[1], "g", 1), 1);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(hand_over(socket, Handover{{"prog", "own.pdf"}, "/"}));
  ASSERT_TRUE(inbox.wait_for(1));
  listener->reset();
  ASSERT_EQ(inbox.received.size(), 1u);
  EXPECT_EQ(inbox.received[0].args[1], "own.pdf");
}

}  // namespace
}  // namespace korvenast
