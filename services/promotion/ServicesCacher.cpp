/*
 * Completes the response envelope in place, setting both its result and the access mode that tells
 * where the result came from.
 */
#include "services/promotion/ServicesCacher.h"

namespace tarvolin::services::promotion {

platform::async::Task<> ServicesCacher::ProcessResponse(requests::ResponsePtr<ServicesList> response, std::string cacheKey) {
  auto reading = cache_.ReadFromCache<ServicesList>(cacheKey);
  auto cached = co_await reading.ConfigureAwait(false);
  if (response->HasError()) {
    response->Result = std::move(cached);
    response->ResultAccessMode = requests::DataAccessMode::Cache;
    co_return;
  }
  response->ResultAccessMode = requests::DataAccessMode::Server;
  // The key is moved only at this last use; Result stays in the envelope for the caller.
  auto writing = cache_.WriteIntoCache(std::move(cacheKey), response->Result);
  co_await writing.ConfigureAwait(false);
}

}  // namespace tarvolin::services::promotion
