#include "workflow/viewmodels/RunningPages.h"

#include <algorithm>
#include <vector>

namespace tarvolin::workflow {

namespace {

std::vector<std::weak_ptr<IRunningPage>>& Pages() {
  static std::vector<std::weak_ptr<IRunningPage>> pages;
  return pages;
}

/// The pages still alive whose run goes.
std::vector<std::shared_ptr<IRunningPage>> Going() {
  auto& pages = Pages();
  pages.erase(std::remove_if(pages.begin(), pages.end(), [](const auto& page) { return page.expired(); }),
              pages.end());
  std::vector<std::shared_ptr<IRunningPage>> going;
  for (const auto& weak : pages)
    if (auto page = weak.lock(); page && page->IsRunGoing()) going.push_back(std::move(page));
  return going;
}

}  // namespace

void RunningPages::Add(const std::shared_ptr<IRunningPage>& page) {
  if (!page) return;
  auto& pages = Pages();
  for (const auto& known : pages)
    if (known.lock() == page) return;
  pages.push_back(page);
}

platform::async::Task<bool> RunningPages::ConfirmCloseAsync() {
  for (const auto& page : Going()) {
    auto asking = page->AskToStopRunAsync();
    bool stop = co_await asking;
    if (!stop) co_return false;
  }
  co_return true;
}

platform::async::Task<> RunningPages::RunEndedAsync(platform::async::Task<> run) {
  if (!run.IsValid() || run.IsCompleted()) co_return;
  try {
    co_await run;
  } catch (...) {
    // Reported where it was started.
  }
}

platform::async::Task<> RunningPages::WhenNoRunGoesAsync() {
  // A run may be followed by another of the same page (asking again after a wrong password): the
  // pages are looked at again after each wait. A page that says it runs with no run under way is
  // not waited for.
  for (;;) {
    bool waited = false;
    for (const auto& page : Going()) {
      auto run = page->CurrentRun();
      if (!run.IsValid() || run.IsCompleted()) continue;
      auto ended = RunEndedAsync(run);
      co_await ended;
      waited = true;
    }
    if (!waited) co_return;
  }
}

platform::async::Task<> RunningPages::StopAllAsync() {
  for (const auto& page : Going()) {
    try {
      auto stopping = page->StopRunAsync();
      co_await stopping;
    } catch (...) {
      // The run's own failure was reported where it ran; the others still stop.
    }
  }
}

}  // namespace tarvolin::workflow
