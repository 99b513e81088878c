/*
 * Runs real shell processes through run_tool and checks what comes back: collected output, error
 * texts, standard input, open descriptors, cancelling and the end of child processes. A job is
 * registered first, because run_tool sends its lines under that job and sidecar_cancel finds it by
 * id. Where a test must watch a process that the shell started, the shell writes the pid into a
 * file and the test polls for it. The process checks read /proc, so they need Linux.
 */
#include "commands/sidecar/tool_runner.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "standin/recording_app.hpp"

namespace korvenast {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

Result<ToolOutput> run_shell(const RegisteredJob& job, const std::string& script, std::optional<std::string> input = {},
                             std::vector<std::pair<std::string, std::string>> env = {}) {
  return run_tool(job, ToolRun{"/bin/sh", {"-c", script}, std::move(env), std::move(input)});
}

// Whether the process is dead (reaped or not) within a few seconds: a killed process runs once more to die, and on
// a busy machine that can take a moment.
bool dies_soon(pid_t pid) {
  // The state is the third field of the stat line. Reading three words into one string keeps the
  // last: "123 (sleep) S" gives "S". This holds for program names without blanks, such as sleep
  // and sh. When the process is gone the file cannot be opened and the reads fail.
  const auto state_of = [&] {
    std::string state;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    return stat >> state >> state >> state ? state : std::string("gone");
  };
  // 500 rounds of 10 ms give about five seconds. "Z" is a dead process whose parent has not
  // collected it yet.
  for (int i = 0; i < 500; ++i) {
    const std::string state = state_of();
    if (state == "Z" || state == "gone") return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

// The pid a shell wrote into `file`, once it is there; 0 when it never comes.
pid_t pid_written_to(const fs::path& file) {
  // Waits up to about ten seconds. The file is opened anew each round, and an empty one, which the
  // shell creates before echo writes, fails the read and leads to another round.
  for (int i = 0; i < 1000; ++i) {
    std::ifstream in(file);
    pid_t pid = 0;
    if (in >> pid && pid > 0) return pid;
    std::this_thread::sleep_for(10ms);
  }
  return 0;
}

class ToolRunner : public ::testing::Test {
 protected:
  RegisteredJob start(const std::string& id = "job-runner") {
    auto job = RegisteredJob::start(app, id);
    // EXPECT rather than ASSERT, since ASSERT can only be used in functions that return void.
    EXPECT_TRUE(job.ok());
    return std::move(*job);
  }
  std::vector<std::string> log_lines(const std::string& id = "job-runner") {
    std::vector<std::string> lines;
    // Lines of standard output and standard error arrive under the same event name, so the list
    // mixes both.
    for (const auto& payload : app.payloads("job-log:" + id)) lines.push_back(payload.get<std::string>());
    return lines;
  }
  // A member of the fixture, so it outlives the jobs that the test bodies hold as locals.
  testing::RecordingApp app;
};

TEST_F(ToolRunner, CollectsAndSendsEveryLine) {
  auto job = start();
  // Covers a CRLF ending, an empty line, a last line without a newline and a byte that is not
  // UTF-8. In the result the endings are plain newlines, "last" has gained one, and the byte is a
  // replacement character.
  auto output = run_shell(job, R"(printf 'one\r\ntwo\n\nlast'; printf 'bad \377 byte\nafter\n' >&2)");
  ASSERT_TRUE(output.ok()) << output.error();
  EXPECT_EQ(output->stdout_text, "one\ntwo\n\nlast\n");
  EXPECT_EQ(output->stderr_text, "bad \xEF\xBF\xBD byte\nafter\n");
  std::vector<std::string> stdout_lines;
  // How the lines of the two streams interleave is not fixed, so those of standard error are taken
  // out before the order is compared.
  for (const auto& line : log_lines()) {
    if (line != "after" && line.rfind("bad", 0) != 0) stdout_lines.push_back(line);
  }
  EXPECT_EQ(stdout_lines, (std::vector<std::string>{"one", "two", "", "last"}));
  // Four lines from standard output, the empty one included, and two from standard error.
  EXPECT_EQ(log_lines().size(), 6u);
}

TEST_F(ToolRunner, FailureTexts) {
  // The euro sign takes three bytes, so 600 of them are 1800 bytes. The expected text keeps 500
  // signs, or 1500 bytes, which shows that the limit counts characters and cuts none in half.
  const std::string euro_600 = [] {
    std::string s;
    for (int i = 0; i < 600; ++i) s += "\xE2\x82\xAC";
    return s;
  }();
  std::string euro_500;
  for (int i = 0; i < 500; ++i) euro_500 += "\xE2\x82\xAC";
  // The text after the colon comes from standard error, or from standard output when the first is
  // blank, with outer blanks trimmed. A process ended by a signal reports 128 plus its number, so
  // signal 9 gives 137.
  const struct {
    std::string script;
    std::string expected;
  } cases[] = {
      {"echo boom >&2; exit 2", "sh exited with 2: boom"},
      {"printf '  \\n\\n' >&2; echo '  from stdout  '; exit 1", "sh exited with 1: from stdout"},
      {"exit 3", "sh exited with 3: "},
      {"head -c 2000 /dev/zero | tr '\\0' x >&2; exit 1", "sh exited with 1: " + std::string(500, 'x')},
      {"printf '" + euro_600 + "' >&2; exit 1", "sh exited with 1: " + euro_500},
      {"kill -9 $$", "sh exited with 137: "},
  };
  auto job = start();
  for (const auto& c : cases) EXPECT_EQ(run_shell(job, c.script).error(), c.expected) << c.script;
}

TEST_F(ToolRunner, FeedsStandardInputAndEnvironment) {
  auto job = start();
  auto output =
      run_shell(job, "cat; echo \"$KORVENAST_TEST\"", std::string("secret line\n"), {{"KORVENAST_TEST", "set"}});
  ASSERT_TRUE(output.ok()) << output.error();
  EXPECT_EQ(output->stdout_text, "secret line\nset\n");
  // Without input, cat must meet the end of its input at once; otherwise this run would not
  // return.
  auto no_input = run_shell(job, "cat");
  ASSERT_TRUE(no_input.ok());
  EXPECT_EQ(no_input->stdout_text, "");
}

TEST_F(ToolRunner, ChildHoldsNoOtherEndOfItsPipes) {
  auto job = start();
  // A leaked read end would show as a second descriptor on the same pipe as standard output or error.
  auto output =
      run_shell(job, "for fd in /proc/$$/fd/*; do echo \"${fd##*/} $(readlink $fd)\"; done", std::string("x"));
  ASSERT_TRUE(output.ok()) << output.error();
  // One map leads from a pipe to the descriptors open on it, the other from a descriptor to its
  // pipe.
  std::map<std::string, std::vector<std::string>> fds_by_target;
  std::map<std::string, std::string> target_of_fd;
  std::istringstream lines(output->stdout_text);
  for (std::string line; std::getline(lines, line);) {
    // Splits at the first blank: the descriptor number holds none, while the target might.
    const auto blank = line.find(' ');
    fds_by_target[line.substr(blank + 1)].push_back(line.substr(0, blank));
    target_of_fd[line.substr(0, blank)] = line.substr(blank + 1);
  }
  for (const char* fd : {"0", "1", "2"}) {
    // Finding just the descriptor itself also proves that 0, 1 and 2 lead to three different
    // targets.
    EXPECT_EQ(fds_by_target[target_of_fd[fd]], std::vector<std::string>{fd}) << target_of_fd[fd];
  }
}

TEST_F(ToolRunner, MissingProgram) {
  auto job = start();
  // The message names the program by the last part of its path and adds the system's text.
  EXPECT_EQ(run_tool(job, ToolRun{"/nonexistent/qpdf", {}, {}, {}}).error(),
            "failed to start qpdf: No such file or directory (os error 2)");
}

TEST_F(ToolRunner, CancelKillsTheWholeProcessGroup) {
  const fs::path pid_file = fs::temp_directory_path() / ("korvenast-runner-" + std::to_string(::getpid()));
  auto job = start();
  // Cancelling needs a second thread, because run_shell blocks this one until the tool has ended.
  std::thread canceller([&] {
    // Once the grandchild's pid is written, both processes run.
    const auto written = [&] {
      // With an error code, a file that is not there yet gives an error instead of an exception,
      // which would end the whole program from this thread.
      std::error_code ec;
      const auto size = fs::file_size(pid_file, ec);
      return !ec && size > 0;
    };
    // Gives up after about five seconds and cancels anyway, so the run does not last the full
    // sleep.
    for (int i = 0; i < 500 && !written(); ++i) std::this_thread::sleep_for(10ms);
    std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(sidecar_cancel(app, "job-runner").ok());
  });
  const auto started = std::chrono::steady_clock::now();
  // The grandchild holds the output pipe too: the run only returns once it is gone as well.
  auto result = run_shell(job, "sleep 30 & echo $! > " + pid_file.string() + "; wait");
  const auto took = std::chrono::steady_clock::now() - started;
  // Joined before the checks, because an ASSERT that left the test with the thread still joinable
  // would terminate the program.
  canceller.join();
  EXPECT_EQ(result.error(), "cancelled");
  // Far below the 30 seconds of the sleep, so only a run cut short can pass.
  EXPECT_LT(took, 5s);
  std::ifstream in(pid_file);
  pid_t grandchild = 0;
  in >> grandchild;
  ASSERT_GT(grandchild, 0);
  EXPECT_TRUE(dies_soon(grandchild));
  fs::remove(pid_file);
}

// However the host ends, no tool outlives it: a killed host takes its tool along, and one ended by a signal that
// can be caught takes the tool's whole group.
TEST(ToolRunnerHost, ToolsEndWithTheHost) {
  // SIGKILL cannot be caught, so that case watches the tool process itself: exec lets sleep keep
  // the pid that the shell wrote as $$. The other two write $!, the pid of a background child, and
  // so check the rest of the group.
  const struct {
    int signal;
    const char* script;  // writes the pid that must die
  } cases[] = {
      {SIGKILL, "echo $$ > \"$PID_FILE\"; exec sleep 60"},
      {SIGTERM, "sleep 60 & echo $! > \"$PID_FILE\"; wait"},
      {SIGHUP, "sleep 60 & echo $! > \"$PID_FILE\"; wait"},
  };
  for (const auto& c : cases) {
    const fs::path pid_file =
        fs::temp_directory_path() / ("korvenast-host-end-" + std::to_string(::getpid()) + "-" + std::to_string(c.signal));
    fs::remove(pid_file);
    // The forked child plays the host, so the signal ends it and not the test program.
    const pid_t host = ::fork();
    if (host == 0) {
      // Called in the child, before a tool starts, so the signal handling of the test program
      // stays as it was.
      end_tool_groups_on_termination();
      testing::RecordingApp app;
      auto job = RegisteredJob::start(app, "job-host-end");
      // Blocks until the signal arrives. Should it return, _exit leaves without running the exit
      // handlers copied from the test program.
      if (job) (void)run_tool(*job, ToolRun{"/bin/sh", {"-c", c.script}, {{"PID_FILE", pid_file.string()}}, {}});
      ::_exit(0);
    }
    // A pid in the file shows that the tool is running, so the signal does not arrive too early.
    const pid_t tool = pid_written_to(pid_file);
    ASSERT_GT(tool, 0) << c.signal;
    ::kill(host, c.signal);
    ::waitpid(host, nullptr, 0);
    EXPECT_TRUE(dies_soon(tool)) << c.signal;
    ::kill(tool, SIGKILL);
    fs::remove(pid_file);
  }
}

TEST_F(ToolRunner, CancelBeforeTheRunStopsItAtOnce) {
  auto job = start();
  // The job keeps the cancellation, so a run started afterwards ends without waiting for its
  // sleep.
  ASSERT_TRUE(sidecar_cancel(app, "job-runner").ok());
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(run_shell(job, "sleep 30").error(), "cancelled");
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
}

TEST(ToolResolution, FindsTheToolsOfTheResourceFolder) {
  const fs::path root = fs::temp_directory_path() / ("korvenast-tools-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "bin" / "qpdf");
  fs::create_directories(root / "bin" / "tesseract");
  fs::create_directories(root / "bin" / "pdfcpu");  // a folder does not count
  std::ofstream(root / "bin" / "qpdf" / "qpdf") << "";
  fs::create_symlink("/bin/sh", root / "bin" / "tesseract" / "tesseract");  // a link to a file counts
  testing::RecordingApp app(root);
  EXPECT_EQ(resolve_tool(app, "qpdf").value(), root / "bin" / "qpdf" / "qpdf");
  EXPECT_EQ(resolve_tool(app, "tesseract").value(), root / "bin" / "tesseract" / "tesseract");
  EXPECT_EQ(resolve_tool(app, "pdfcpu").error(),
            "tool_unavailable: pdfcpu (missing " + (root / "bin" / "pdfcpu").string() + ")");
  // A name outside the known tools gets another error than a known tool without its file. Case
  // matters: "QPDF" is unknown.
  for (const char* name : {"QPDF", "gs", ""})
    EXPECT_EQ(resolve_tool(app, name).error(), "unknown tool " + std::string(name));
  // The same name resolved a moment ago, so the lookup must check the disk again on this call.
  fs::remove(root / "bin" / "qpdf" / "qpdf");
  EXPECT_EQ(resolve_tool(app, "qpdf").error(),
            "tool_unavailable: qpdf (missing " + (root / "bin" / "qpdf" / "qpdf").string() + ")");
  fs::remove_all(root);
}

TEST(ToolArguments, LabelsAndPaths) {
  EXPECT_EQ(tool_label("/usr/bin/qpdf"), "qpdf");
  EXPECT_EQ(tool_label("/opt/gs/bin/gs.exe"), "gs");
  // A leading dot is part of the name and does not start an extension.
  EXPECT_EQ(tool_label("/opt/.hidden"), ".hidden");
  EXPECT_EQ(tool_label("/opt/"), "");
  EXPECT_EQ(path_argument("/a/./b.pdf"), "/a/b.pdf");
  // A relative name becomes absolute, so a tool cannot take its first character for an option or
  // another special mark.
  for (const char* tricky : {"--decrypt", "@args", "%pipe%x"}) EXPECT_EQ(path_argument(tricky).front(), '/') << tricky;
}

}  // namespace
}  // namespace korvenast
