// MessageCacher completes the envelope of a message fetch from the module's cache entry (a list of
// the kept messages): a fresh answer is merged into the cache (CacheMerge.h) and `ActiveMessages`
// becomes the full set for the run (ResultAccessMode Server). When the exchange failed, or the server
// answered without content (it sent nothing new), the kept messages are served in their stored order
// (ResultAccessMode Cache), nothing is written, and an empty cache leaves the envelope without result.
#pragma once

#include <memory>
#include <string>

#include "foundation/cache/CacheProvider.h"
#include "services/promotion/Models.h"
#include "services/promotion/requests/RequestExtensions.h"

namespace tarvolin::services::promotion {

using MessageAnswer = std::shared_ptr<models::CompositeMessageResponse>;

class MessageCacher final : public requests::ICacher<MessageAnswer> {
 public:
  MessageCacher() : MessageCacher(foundation::cache::CacheProvider::Instance()) {}
  explicit MessageCacher(foundation::cache::CacheProvider& cache) : cache_(cache) {}

  platform::async::Task<> ProcessResponse(requests::ResponsePtr<MessageAnswer> response, std::string cacheKey) override;

 private:
  static void ProcessOfflineMode(requests::Response<MessageAnswer>& response, const models::MessageList& cached);
  platform::async::Task<> ProcessOnlineMode(requests::ResponsePtr<MessageAnswer> response, models::MessageList cached,
                                            std::string cacheKey);

  foundation::cache::CacheProvider& cache_;
};

}  // namespace tarvolin::services::promotion
