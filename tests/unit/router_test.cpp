/*
 * Checks how a named command travels from dispatch to its single reply, and on which thread its
 * handler runs. The fixture fills a table with plain, job and task handlers, sends requests
 * through dispatch_command and turns each reply into text that can be compared. Handlers note
 * their thread in a shared field, which the tests read only after the reply has arrived. The
 * remaining tests use the reply handle and the background threads directly, without the table.
 */
#include "lib/router.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <future>
#include <thread>

#include "lib/background.hpp"
#include "standin/captured_reply.hpp"

namespace korvenast {
namespace {

using testing::CapturedReply;

// Gives each kind of reply its own text form, so one string comparison checks both kind and
// content: three bytes become "bytes:3", a JSON null becomes "null". An error is the last case
// left, and std::get would throw on anything else.
std::string text_of(const CommandReply& reply) {
  if (auto* v = std::get_if<ReplyValue>(&reply)) return v->value.dump();
  if (auto* b = std::get_if<ReplyBytes>(&reply)) return "bytes:" + std::to_string(b->bytes.size());
  if (auto* j = std::get_if<ReplyJsonText>(&reply)) return j->text;
  return "error:" + std::get<Error>(reply).text;
}

struct Dispatch {
  std::promise<CommandReply> promise;
  bool handled;
  std::thread::id ran_on;
};

class RouterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    table.plain("save_app_data", [this](const CommandCall& call) {
      ran_on = std::this_thread::get_id();
      // The value is dropped; the call is here so that the argument gets decoded.
      call.arg<std::string>("key");
      return reply_value(nullptr);
    });
    table.plain("read_file_bytes", [](const CommandCall&) { return to_reply(Result<Bytes>(Bytes{1, 2, 3})); });
    table.plain("context_menu_enabled", [](const CommandCall&) { return reply_value(true); });
    // The outer function decodes the arguments and returns the work to run later. The work
    // captures the job id by value because the call is only borrowed and may be gone by then.
    table.job("ocr_document", [this](const CommandCall& call) -> JobWork {
      auto job = call.arg<std::string>("jobId");
      auto input = call.arg<std::string>("inputPath");
      return [this, job] {
        ran_on = std::this_thread::get_id();
        return to_reply(Result<std::string>(fail("cancelled " + job)));
      };
    });
    // Answers true when no model is given; a null counts as none, so {"model": null} gives "true".
    table.task("ai_verify_key", [this](const CommandCall& call) {
      ran_on = std::this_thread::get_id();
      return reply_value(!call.arg<std::optional<std::string>>("model").has_value());
    });
  }

  // Sends one request and blocks until its reply arrives. The promise is a local that the captured
  // reply refers to, so it is declared before the request and outlives it, and a handled command
  // must be waited for before returning. An unknown name returns at once without reading the
  // future.
  std::string run(const std::string& name, RequestBody body, bool* handled = nullptr) {
    std::promise<CommandReply> promise;
    CommandRequest request;
    request.name = name;
    request.body = std::move(body);
    request.reply = std::make_shared<ReplyHandle>(std::make_unique<CapturedReply>(promise));
    auto future = promise.get_future();
    const bool known = dispatch_command(table, background, std::move(request));
    if (handled) *handled = known;
    if (!known) return "unhandled";
    return text_of(future.get());
  }

  CommandTable table;
  BackgroundWork background;
  // Written by a handler before its reply is sent and read after run() has received that reply, so
  // it needs no lock.
  std::thread::id ran_on;
};

TEST_F(RouterTest, NamesMatchExactly) {
  for (const char* name : {"ocr_documentx", "OCR_DOCUMENT", "ocr_document ", "", "ocr"}) {
    // Starts as true so that the false checked below can only come from the dispatch.
    bool handled = true;
    EXPECT_EQ(run(name, Json::object(), &handled), "unhandled") << name;
    EXPECT_FALSE(handled);
  }
}

TEST_F(RouterTest, PlainCommandsRunOnTheCallingThreadAndReplyNullForNothing) {
  EXPECT_EQ(run("save_app_data", Json{{"key", "settings"}}), "null");
  EXPECT_EQ(ran_on, std::this_thread::get_id());
  EXPECT_EQ(run("read_file_bytes", Json::object()), "bytes:3");
}

TEST_F(RouterTest, CommandsWithoutArgumentsIgnoreRawBodies) {
  EXPECT_EQ(run("context_menu_enabled", Bytes{9, 9}), "true");
}

TEST_F(RouterTest, JobDecodesFirstAndRunsElsewhere) {
  // The missing jobId stops the outer function, so no work is produced and the decoding error
  // itself becomes the reply.
  EXPECT_EQ(run("ocr_document", Json{{"inputPath", "/x"}}),
            "error:invalid args `jobId` for command `ocr_document`: command ocr_document missing required key jobId");
  EXPECT_EQ(run("ocr_document", Json{{"jobId", "j1"}, {"inputPath", "/x"}}), "error:cancelled j1");
  EXPECT_NE(ran_on, std::this_thread::get_id());
}

TEST_F(RouterTest, TaskDecodesInsideItsTask) {
  EXPECT_EQ(run("ai_verify_key", Json{{"model", nullptr}, {"other", 1}}), "true");
  EXPECT_NE(ran_on, std::this_thread::get_id());
  // The handler is already running in its task when decoding the number 5 fails, and the failure
  // still comes back as an ordinary error reply.
  EXPECT_EQ(run("ai_verify_key", Json{{"model", 5}}),
            "error:invalid args `model` for command `ai_verify_key`: invalid type: integer `5`, expected a string");
}

TEST(ReplyHandle, AnUnusedHandleStillSettlesThePromise) {
  std::promise<CommandReply> promise;
  // The inner scope destroys the handle without a send, and its destructor must then supply the
  // error; otherwise get() would not return the expected text.
  auto future = promise.get_future();
  { ReplyHandle handle(std::make_unique<CapturedReply>(promise)); }
  EXPECT_EQ(text_of(future.get()), "error:internal error: no reply");
}

TEST(ReplyHandle, RepliesOnlyOnce) {
  std::promise<CommandReply> promise;
  auto future = promise.get_future();
  ReplyHandle handle(std::make_unique<CapturedReply>(promise));
  handle.send(reply_value(1));
  handle.send(reply_value(2));  // a second promise.set_value would throw
  EXPECT_EQ(text_of(future.get()), "1");
}

// Calls that never end park at most the bound of threads; the rest wait their turn and each runs once a thread is
// free, and jobs and tasks each have threads of their own.
TEST(BackgroundWork, BoundsItsThreadsAndQueuesTheRest) {
  std::mutex mutex;
  std::condition_variable changed;
  bool released = false;
  int running = 0, most = 0;
  std::vector<int> finished;
  // Two threads for jobs and one for tasks, so 48 of the 50 jobs below have to queue.
  BackgroundWork background(2, 1);
  const auto stuck_until_released = [&](int id) {
    // The id is copied because each job needs its own; the rest is held by reference, so the jobs
    // must end before these locals do.
    return [&, id] {
      std::unique_lock lock(mutex);
      most = std::max(most, ++running);
      changed.notify_all();
      // Waiting gives up the mutex, which lets the second job come in and be counted while the
      // first is still held.
      changed.wait(lock, [&] { return released; });
      --running;
      finished.push_back(id);
    };
  };
  for (int id = 0; id < 50; ++id) background.start_job(stuck_until_released(id));
  // Both job threads can be stuck at this point, so the task finishes only if it does not share
  // them.
  std::promise<void> task_ran;
  background.start_task([&] { task_ran.set_value(); });
  EXPECT_EQ(task_ran.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return running == 2; }));
    released = true;
    // Both held jobs wait on this condition, so waking just one could leave the other stuck.
    changed.notify_all();
  }
  // Once idle, no job touches the counters or the list, so they are read below without the mutex.
  ASSERT_TRUE(background.wait_idle(std::chrono::seconds(10)));
  EXPECT_EQ(most, 2);
  // Ids start at 0, so fifty entries with a maximum of 49 and no equal neighbours after sorting
  // mean that each job ran exactly once.
  std::sort(finished.begin(), finished.end());
  ASSERT_EQ(finished.size(), 50u);
  EXPECT_EQ(finished.back(), 49);
  EXPECT_EQ(std::adjacent_find(finished.begin(), finished.end()), finished.end());
}

}  // namespace
}  // namespace korvenast
