// ServicesCacher completes the envelope of the services query ("v1/GetAvailableServices/"): an
// answer from the server (also an empty one, which is the empty list) becomes the list kept under the
// cache key, whole; when the exchange failed, the kept list is served instead (empty when none is
// kept) and nothing is written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/cache/CacheProvider.h"
#include "services/promotion/requests/RequestExtensions.h"

namespace tarvolin::services::promotion {

/// The promotion services the server may enable for this installation.
enum class Services : std::int32_t { Update = 0, Rate = 1, System = 2, Teaser = 3 };
using ServicesList = std::vector<Services>;

class ServicesCacher final : public requests::ICacher<ServicesList> {
 public:
  ServicesCacher() : ServicesCacher(foundation::cache::CacheProvider::Instance()) {}
  explicit ServicesCacher(foundation::cache::CacheProvider& cache) : cache_(cache) {}

  platform::async::Task<> ProcessResponse(requests::ResponsePtr<ServicesList> response, std::string cacheKey) override;

 private:
  foundation::cache::CacheProvider& cache_;
};

}  // namespace tarvolin::services::promotion
