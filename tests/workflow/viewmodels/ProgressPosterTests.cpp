/*
 * Runs progress reports through a poster that keeps one update in the UI queue at a time and lets
 * newer reports replace the waiting one. Each test gives the poster a callback that records entry
 * names, reports from the engine's side, and then runs the dispatcher by hand. Nothing is applied
 * before that, which is what lets a test count the updates.
 */
#include "workflow/viewmodels/ProgressPoster.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "foundation/threading/SynchronizationContextProvider.h"
#include "tests/support/AsyncTestSupport.h"

namespace tarvolin::workflow {
namespace {

class ProgressPosterTests : public ::testing::Test {
 protected:
  ProgressPosterTests() {
    // The ui member is constructed before this body runs, so Initialize finds the test's UI thread
    // in place.
    foundation::SynchronizationContextProvider::ResetForTests();
    foundation::SynchronizationContextProvider::Initialize();
  }
  ~ProgressPosterTests() override { foundation::SynchronizationContextProvider::ResetForTests(); }

  static ArchiveProgressCustom Report(std::uint64_t done, std::uint64_t total) {
    ArchiveProgressCustom progress;
    progress.Entry.Name = "entry" + std::to_string(done);
    // The order is total, done, share: Report(1, 2) gives {2, 1, 0.5}. A total of zero would give
    // no usable share.
    progress.EntryProgress = {total, done, static_cast<double>(done) / static_cast<double>(total)};
    return progress;
  }

  testing::UiThreadScope ui;
  std::vector<std::string> applied;
};

TEST_F(ProgressPosterTests, ReportsWaitingTogetherReachTheUiThreadAsOneUpdateWithTheNewest) {
  auto poster = ProgressPoster::Create([this](const ArchiveProgressCustom& p) { applied.push_back(p.Entry.Name); });
  // A hundred thousand reports from an engine thread: the UI queue holds at most one update.
  std::thread engine([&] {
    for (std::uint64_t i = 1; i <= 100000; ++i) poster->Report(Report(i, 100000));
  });
  engine.join();
  EXPECT_EQ(ui.dispatcher->RunPending(), 1u);
  EXPECT_EQ(applied, std::vector<std::string>{"entry100000"});
  EXPECT_EQ(ui.dispatcher->RunPending(), 0u);
}

TEST_F(ProgressPosterTests, EachReportAfterAnUpdateRanIsPostedAgain) {
  auto poster = ProgressPoster::Create([this](const ArchiveProgressCustom& p) { applied.push_back(p.Entry.Name); });
  for (std::uint64_t i = 1; i <= 3; ++i) {
    poster->Report(Report(i, 3));
    ui.dispatcher->RunPending();
  }
  EXPECT_EQ(applied, (std::vector<std::string>{"entry1", "entry2", "entry3"}));
}

TEST_F(ProgressPosterTests, NothingIsAppliedOnceDetachedEvenWhenAlreadyQueued) {
  auto poster = ProgressPoster::Create([this](const ArchiveProgressCustom& p) { applied.push_back(p.Entry.Name); });
  poster->Report(Report(1, 2));
  poster->Detach();
  poster->Report(Report(2, 2));
  ui.dispatcher->RunPending();
  // Covers both sides of Detach: entry1 was already queued, entry2 came after.
  EXPECT_TRUE(applied.empty());
}

}  // namespace
}  // namespace tarvolin::workflow
