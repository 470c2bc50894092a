/*
 * Maps teasers to per-Id files and moves their state and template text through StateFiles. Both
 * providers hold no data of their own: a path is built from the teaser's Id on each call, and
 * reads and saves turn to IsNeedCache before touching a file. Deletion takes whole lists and goes
 * by path alone.
 */
#include "services/promotion/teasers/TeaserFiles.h"

#include <mutex>

#include "platform/async/Tasks.h"
#include "services/promotion/StateFiles.h"
#include "services/promotion/requests/Constants.h"

namespace tarvolin::services::promotion::teasers {

namespace {

// Skips null entries, so a list with gaps still gives one path for each teaser that is there. An
// empty list gives an empty result.
template <typename MakePath>
std::vector<std::string> PathsOf(const TeaserList& teasers, MakePath makePath) {
  std::vector<std::string> paths;
  for (const auto& teaser : teasers)
    if (teaser) paths.push_back(makePath(*teaser));
  return paths;
}

}  // namespace

std::string TeaserStateProvider::MakeFilePath(const models::Teaser& teaser) {
  return StateFiles::PathOf(Constants::TeaserStatePathFormat, teaser.Id);
}

platform::async::Task<models::TeaserState> TeaserStateProvider::GetTeaserStateAsync(const models::Teaser& teaser) {
  if (!teaser.IsNeedCache()) return platform::async::Task<models::TeaserState>::FromResult(models::TeaserState{});
  return StateFiles::ReadStateAsync<models::TeaserState>(MakeFilePath(teaser));
}

platform::async::Task<> TeaserStateProvider::SaveTeaserStateAsync(const models::Teaser& teaser, models::TeaserState state) {
  if (!teaser.IsNeedCache()) return platform::async::CompletedTask();
  return StateFiles::WriteStateAsync(MakeFilePath(teaser), std::move(state));
}

platform::async::Task<models::TeaserState> TeaserStateProvider::UpdateTeaserStateAsync(
    const models::Teaser& teaser, std::function<void(models::TeaserState&)> change) {
  // The change still runs here, on a fresh state, because callers take decisions inside it and
  // would otherwise never see their result.
  if (!teaser.IsNeedCache()) {
    models::TeaserState state;
    change(state);
    return platform::async::Task<models::TeaserState>::FromResult(state);
  }
  return StateFiles::UpdateStateAsync<models::TeaserState>(MakeFilePath(teaser), std::move(change));
}

platform::async::Task<> TeaserStateProvider::DeleteTeaserStatesAsync(const TeaserList& teasers) {
  // IsNeedCache is not asked, so a file is also named for deletion when the teaser does not ask
  // for caching.
  return StateFiles::DeleteAllAsync(PathsOf(teasers, &TeaserStateProvider::MakeFilePath));
}

std::string TeaserTemplateProvider::MakeFilePath(const models::Teaser& teaser) {
  return StateFiles::PathOf(Constants::TeaserXamlPathFormat, teaser.Id);
}

platform::async::Task<std::string> TeaserTemplateProvider::GetTeaserTemplateAsync(const models::Teaser& teaser) {
  if (!teaser.IsNeedCache()) return platform::async::Task<std::string>::FromResult(std::string{});
  // The path is built before the job starts and captured by value, so the job does not need the
  // teaser to outlive this call.
  return platform::async::Run([path = MakeFilePath(teaser)] {
    std::lock_guard lock(*StateFiles::LockOf(path));
    return StateFiles::ReadTextLocked(path, MaxTemplateSize);
  });
}

platform::async::Task<> TeaserTemplateProvider::SaveTeaserTemplateAsync(const models::TeaserResponse& teaser) {
  if (!teaser.Teaser || !teaser.Teaser->IsNeedCache()) return platform::async::CompletedTask();
  // The text is copied into the job for the same reason as the path; an entry without template
  // text is written as an empty string.
  return platform::async::Run([path = MakeFilePath(*teaser.Teaser), text = teaser.Xaml.value_or(std::string{})] {
    std::lock_guard lock(*StateFiles::LockOf(path));
    StateFiles::WriteTextLocked(path, text);
  });
}

platform::async::Task<> TeaserTemplateProvider::DeleteTeaserTemplatesAsync(const TeaserList& teasers) {
  return StateFiles::DeleteAllAsync(PathsOf(teasers, &TeaserTemplateProvider::MakeFilePath));
}

}  // namespace tarvolin::services::promotion::teasers
