// TeaserCacher completes the envelope of the teaser fetch from the teaser cache (a list of the kept
// teasers, without templates): a fresh answer is merged into the cache (CacheMerge.h) and
// `ActiveTeasers` becomes every teaser of the run, with the template the server sent for the ones it
// sent (none for the others: those come from their template files). When the exchange failed, or the
// server answered without content (it sent nothing new), the kept teasers are served in cache order
// without templates (ResultAccessMode Cache) and nothing is written; with nothing kept the envelope
// stays without result. Teasers read from the cache get the same after-reading repair as the wire's.
#pragma once

#include <memory>
#include <string>

#include "foundation/cache/CacheProvider.h"
#include "services/promotion/Models.h"
#include "services/promotion/requests/RequestExtensions.h"
#include "services/promotion/teasers/TeaserFiles.h"

namespace tarvolin::services::promotion::teasers {

using TeaserAnswer = std::shared_ptr<models::CompositeTeaserResponse>;

class TeaserCacher final : public requests::ICacher<TeaserAnswer> {
 public:
  TeaserCacher() : TeaserCacher(foundation::cache::CacheProvider::Instance()) {}
  explicit TeaserCacher(foundation::cache::CacheProvider& cache) : cache_(cache) {}

  platform::async::Task<> ProcessResponse(requests::ResponsePtr<TeaserAnswer> response, std::string cacheKey) override;

 private:
  static void ProcessOfflineMode(requests::Response<TeaserAnswer>& response, const TeaserList& existingCache);
  platform::async::Task<> ProcessOnlineMode(requests::ResponsePtr<TeaserAnswer> response, TeaserList existingCache,
                                            std::string cacheKey);

  foundation::cache::CacheProvider& cache_;
};

}  // namespace tarvolin::services::promotion::teasers
