/*
 * Checks the table that maps job ids to cancel flags, kept in the app's state as SidecarJobs, and
 * the progress event sent to the page. A job registers to get a flag, sidecar_cancel sets that
 * flag by id, and unregistering removes the entry. RegisteredJob ties the last step to its own
 * lifetime.
 */
#include "commands/sidecar/jobs.hpp"

#include <gtest/gtest.h>

#include "standin/recording_app.hpp"

namespace korvenast {
namespace {

TEST(JobTable, CancelReachesTheRegisteredFlagOnly) {
  testing::RecordingApp app;
  EXPECT_TRUE(sidecar_cancel(app, "job-a").ok());  // not registered: no error, no effect
  auto first = register_job(app, "job-a");
  ASSERT_TRUE(first.ok());
  EXPECT_FALSE((*first)->load());

  auto newer = register_job(app, "job-a");  // same id again: the newer flag replaces the older one
  ASSERT_TRUE(newer.ok());
  EXPECT_TRUE(sidecar_cancel(app, "job-a").ok());
  EXPECT_TRUE(sidecar_cancel(app, "job-a").ok());
  EXPECT_TRUE((*newer)->load());
  // Cancelling goes by id, and the table holds only the newer flag, so the replaced one stays
  // false.
  EXPECT_FALSE((*first)->load());

  unregister_job(app, "job-a");
  EXPECT_TRUE(app.state().get<SidecarJobs>().jobs.empty());
  // A new registration starts uncancelled although the last job under this id was cancelled.
  EXPECT_FALSE(register_job(app, "job-a").value()->load());
}

TEST(JobTable, BadIdsAreRefused) {
  testing::RecordingApp app;
  for (const char* bad : {"", "a.b", "a/b", "a b", "\xC3\xA9"}) {
    EXPECT_EQ(register_job(app, bad).error(), "invalid job id");
    EXPECT_EQ(sidecar_cancel(app, bad).error(), "invalid job id");
  }
}

TEST(JobTable, RegisteredJobUnregistersWhenItEnds) {
  testing::RecordingApp app;
  {
    auto job = RegisteredJob::start(app, "job-b");
    ASSERT_TRUE(job.ok());
    EXPECT_EQ(app.state().get<SidecarJobs>().jobs.count("job-b"), 1u);
    ASSERT_TRUE(sidecar_cancel(app, "job-b").ok());
    EXPECT_TRUE(job->cancelled());
  }
  // Leaving the block destroyed the job, which took its entry out of the table.
  EXPECT_TRUE(app.state().get<SidecarJobs>().jobs.empty());
}

TEST(JobTable, ProgressEvent) {
  testing::RecordingApp app;
  emit_job_progress(app, "job-c", "ocr", 3, 10);
  const auto events = app.events();
  ASSERT_EQ(events.size(), 1u);
  // The id travels in the event name, so a listener can follow one job; the payload does not
  // repeat it.
  EXPECT_EQ(events[0].name, "job-progress:job-c");
  EXPECT_EQ(events[0].payload, (Json{{"stage", "ocr"}, {"page", 3}, {"total", 10}}));
}

}  // namespace
}  // namespace korvenast
