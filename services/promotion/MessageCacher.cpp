/*
 * Completes a message response from the cache. ProcessResponse reads the kept messages first,
 * because both outcomes need them, then either serves them alone or merges the fresh answer into
 * them. The merge result goes two ways: the kept list to the cache if it changed, the full list
 * into the response.
 */
#include "services/promotion/MessageCacher.h"

#include "services/promotion/CacheMerge.h"

namespace tarvolin::services::promotion {

using models::MessageList;
using models::MessageResponse;
using Message = std::shared_ptr<MessageResponse>;

platform::async::Task<> MessageCacher::ProcessResponse(requests::ResponsePtr<MessageAnswer> response, std::string cacheKey) {
  auto reading = cache_.ReadFromCache<MessageList>(cacheKey);
  auto cached = co_await reading.ConfigureAwait(false);
  // Copies: the cache's memory keeps its own records, whatever the run sets on these.
  std::erase_if(cached, [](const Message& message) { return !message; });
  for (auto& message : cached) {
    message = std::make_shared<MessageResponse>(*message);
    // Starting value for the run; the merge puts Modified or Created on the messages the server
    // sent.
    message->Condition = models::Condition::NotModified;
  }
  if (response->HasError() || !response->Result) {
    ProcessOfflineMode(*response, cached);
    co_return;
  }
  auto merging = ProcessOnlineMode(response, std::move(cached), std::move(cacheKey));
  co_await merging.ConfigureAwait(false);
}

void MessageCacher::ProcessOfflineMode(requests::Response<MessageAnswer>& response, const MessageList& cached) {
  // The response is left as it came, access mode included.
  if (cached.empty()) return;
  auto answer = std::make_shared<models::CompositeMessageResponse>();
  answer->ActiveMessages = cached;
  response.Result = std::move(answer);
  response.ResultAccessMode = requests::DataAccessMode::Cache;
}

platform::async::Task<> MessageCacher::ProcessOnlineMode(requests::ResponsePtr<MessageAnswer> response, MessageList cached,
                                                         std::string cacheKey) {
  response->ResultAccessMode = requests::DataAccessMode::Server;
  auto& answer = *response->Result;
  // With 3 and 5 kept, 3 deleted and 4, 5, 7 active, where 4 asks for no caching, the kept list
  // becomes 5 (Modified) and 7 (Created), and the run sees 4, 5, 7. The lambdas dereference
  // without a check, which is why ProcessResponse drops null entries from the cached list.
  auto merged = MergeIntoCache(
      std::move(cached), answer.ActiveMessages, answer.DeletedMessages, [](const Message& m) { return m->Id; },
      [](const Message& m) { return m->IsNeedCache(); }, [](const Message& m, models::Condition c) { m->Condition = c; });
  if (merged.changed) {
    auto writing = cache_.WriteIntoCache(std::move(cacheKey), merged.kept);
    co_await writing.ConfigureAwait(false);
  }
  // Replaced last, because the merge reads the same list as the server's delta.
  answer.ActiveMessages = std::move(merged.active);
}

}  // namespace tarvolin::services::promotion
