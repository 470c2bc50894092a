/*
 * Completes a teaser response with the teasers kept from earlier runs. ProcessResponse reads them
 * under the cache key, makes private copies marked NotModified and passes these to one of two
 * paths: ProcessOfflineMode serves them as the answer, ProcessOnlineMode merges them with the
 * server's answer. Both change the envelope in place, so the caller sees the outcome through its
 * own pointer.
 */
#include "services/promotion/teasers/TeaserCacher.h"

#include "services/promotion/CacheMerge.h"

namespace tarvolin::services::promotion::teasers {

using models::Teaser;
using models::TeaserResponse;

platform::async::Task<> TeaserCacher::ProcessResponse(requests::ResponsePtr<TeaserAnswer> response, std::string cacheKey) {
  auto reading = cache_.ReadFromCache<TeaserList>(cacheKey);
  auto existingCache = co_await reading.ConfigureAwait(false);
  // Copies: the cache's memory keeps its own records, whatever the run sets on these.
  std::erase_if(existingCache, [](const std::shared_ptr<Teaser>& teaser) { return !teaser; });
  // Null entries have to be gone before this loop, which dereferences each one.
  for (auto& teaser : existingCache) {
    teaser = std::make_shared<Teaser>(*teaser);
    teaser->Condition = models::Condition::NotModified;
    teaser->OnDesertialized();
  }
  // ProcessOnlineMode dereferences Result, so an answer without content must take the offline path
  // even when there is no error.
  if (response->HasError() || !response->Result) {
    ProcessOfflineMode(*response, existingCache);
    co_return;
  }
  auto merging = ProcessOnlineMode(response, std::move(existingCache), std::move(cacheKey));
  co_await merging.ConfigureAwait(false);
}

void TeaserCacher::ProcessOfflineMode(requests::Response<TeaserAnswer>& response, const TeaserList& existingCache) {
  if (existingCache.empty()) {
    response.ResultAccessMode = requests::DataAccessMode::Server;
    return;
  }
  auto answer = std::make_shared<models::CompositeTeaserResponse>();
  for (const auto& teaser : existingCache) answer->ActiveTeasers.push_back(TeaserResponse{teaser, std::nullopt});
  // Error is left as it was, so after a failed exchange HasError stays true although Result now
  // holds teasers; ResultAccessMode tells the cases apart.
  response.Result = std::move(answer);
  response.ResultAccessMode = requests::DataAccessMode::Cache;
}

platform::async::Task<> TeaserCacher::ProcessOnlineMode(requests::ResponsePtr<TeaserAnswer> response, TeaserList existingCache,
                                                        std::string cacheKey) {
  response->ResultAccessMode = requests::DataAccessMode::Server;
  auto& answer = *response->Result;
  std::vector<TeaserResponse> kept;
  for (auto& teaser : existingCache) kept.push_back(TeaserResponse{std::move(teaser), std::string{}});
  auto merged = MergeIntoCache(
      std::move(kept), answer.ActiveTeasers, answer.DeletedTeasers, [](const TeaserResponse& e) { return e.Teaser->Id; },
      [](const TeaserResponse& e) { return e.Teaser->IsNeedCache(); },
      [](const TeaserResponse& e, models::Condition c) { e.Teaser->Condition = c; });
  // Only the teasers are written, without their templates, and an unchanged merge skips the write.
  if (merged.changed) {
    TeaserList teasers;
    for (const auto& entry : merged.kept) teasers.push_back(entry.Teaser);
    auto writing = cache_.WriteIntoCache(std::move(cacheKey), std::move(teasers));
    co_await writing.ConfigureAwait(false);
  }
  answer.ActiveTeasers = std::move(merged.active);
}

}  // namespace tarvolin::services::promotion::teasers
