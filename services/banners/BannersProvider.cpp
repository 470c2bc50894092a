/*
 * Fetches the banner list for one strip size, has its pictures stored locally and hands the result
 * to a SelfProvider. InitializeAsync runs GetAvailableBannersAsync on the thread pool; that
 * function is static and returns its findings as an Outcome, so the provider's members change only
 * after the await, back with the caller. Distributor keeps one provider per control identifier.
 */
#include "services/banners/BannersProvider.h"

#include <atomic>

#include "platform/async/Tasks.h"
#include "services/banners/BannerRequest.h"
#include "services/banners/BannerServer.h"
#include "services/banners/ImageCacher.h"

namespace tarvolin::services::banners {

namespace {

// Not owned: a cache set here must outlive the fetches that use it. Atomic because pool threads
// read it; null selects the shared instance.
std::atomic<foundation::cache::CacheProvider*> cacheOverride{nullptr};

foundation::cache::CacheProvider& BannerCache() {
  auto cache = cacheOverride.load();
  return cache ? *cache : foundation::cache::CacheProvider::Instance();
}

// Replaces the first occurrence of each placeholder: "GetAllWithAds/{0}/{1}/" with 480 and 80
// gives "GetAllWithAds/480/80/". The pattern must hold a placeholder for every value, since
// replace throws when find returns npos.
std::string FormatBannerText(std::string pattern, const std::vector<std::string>& values) {
  for (std::size_t i = 0; i < values.size(); ++i) {
    auto key = "{" + std::to_string(i) + "}";
    pattern.replace(pattern.find(key), key.size(), values[i]);
  }
  return pattern;
}

}  // namespace

void BannersProvider::SetCache(foundation::cache::CacheProvider* cache) { cacheOverride = cache; }

platform::async::Task<> BannersProvider::InitializeAsync(int width, int height, std::string applicationId) {
  bannerApplicationId_ = applicationId;
  // Each call takes its own number. If a second call starts while the first waits, the counter
  // moves from 1 to 2 and the first drops its outcome on return.
  unsigned initialization = ++initialization_;
  auto getting = platform::async::Run([width, height, applicationId] {
    return GetAvailableBannersAsync(width, height, applicationId);
  });
  // Awaited without ConfigureAwait(false), unlike the awaits in the fetch, so the members below
  // are set on the caller's thread.
  auto outcome = co_await getting;
  // Of two initializations under way at once the later one decides.
  if (initialization != initialization_) co_return;
  state_ = outcome.State;
  availableBanners_ = std::move(outcome.Banners);
  DetectActiveBannerProvider();
}

// Without a Normal state and a list it leaves activeProvider_ as it was, so callers must look at
// the state as well.
void BannersProvider::DetectActiveBannerProvider() {
  if (state_ != BannerState::Normal || !availableBanners_ || !availableBanners_->Banners) return;
  activeProvider_ = std::make_shared<SelfProvider>(bannerApplicationId_, *availableBanners_->Banners);
}

platform::async::Task<BannersProvider::Outcome> BannersProvider::GetAvailableBannersAsync(int width, int height,
                                                                                       std::string applicationId) {
  Outcome outcome;
  auto resolving = BannerServer::GetRigthServerPatternAsync();
  auto pattern = co_await resolving.ConfigureAwait(false);
  if (!pattern) {
    // No server to ask: as without network.
    outcome.State = BannerState::Failed;
    co_return outcome;
  }
  auto id = BannerServer::ApplicationIdOr(applicationId);
  auto request = std::make_shared<Request<BannerAdvertisementResponse>>();
  request->Parser = std::make_shared<BannerParser<BannerAdvertisementResponse>>();
  request->SetHeader(BannerServer::ApplicationIdHeader, id);
  auto w = std::to_string(width), h = std::to_string(height);
  // The key holds the identifier and both dimensions, so lists for other applications or sizes are
  // cached apart.
  auto cacheKey = FormatBannerText(AvailableBannersCacheKey, {id, w, h});
  auto link = *pattern + FormatBannerText(BannerServer::AvailableBannersPath, {w, h});
  // A fresh cached list saves the exchange, and an expired one still serves when the server fails;
  // Failed therefore means that neither gave a list.
  auto fetching = RequestSender::Execute(DataAccessMode::CacheOrServer, cacheKey, request, link, BannerCache());
  auto response = co_await fetching.ConfigureAwait(false);
  if (!response.IsSuccess()) {
    outcome.State = BannerState::Failed;
    co_return outcome;
  }
  // A body of "null" parses as a success without a result, so it counts as Empty and not as
  // Failed.
  if (!response.Result) {
    outcome.State = BannerState::Empty;
    co_return outcome;
  }
  // Local picture addresses are written into this copy, leaving the server's addresses in the
  // object the sender returned.
  auto copy = response.Result->Copy();
  if (!copy.Banners || copy.Banners->empty()) {
    outcome.State = BannerState::Empty;
    outcome.Banners = std::move(copy);
    co_return outcome;
  }
  // A banner without a picture has nothing to fetch (and is left out of the rotation).
  std::vector<std::string> images;
  // Maps each entry of images back to its banner: if banners 0 and 2 have pictures, positions is
  // {0, 2} and local[1] goes to banner 2. This relies on SaveImagesAsync keeping the order.
  std::vector<std::size_t> positions;
  for (std::size_t i = 0; i < copy.Banners->size(); ++i)
    if (const auto& uri = (*copy.Banners)[i].ImageUri) {
      images.push_back(*uri);
      positions.push_back(i);
    }
  auto cacher = ImageCacher::Instance();
  auto saving = cacher->SaveImagesAsync(std::move(images));
  auto local = co_await saving.ConfigureAwait(false);
  for (std::size_t i = 0; i < local.size() && i < positions.size(); ++i) (*copy.Banners)[positions[i]].ImageUri = local[i];
  outcome.State = BannerState::Normal;
  outcome.Banners = std::move(copy);
  co_return outcome;
}

Distributor& Distributor::Instance() {
  static Distributor instance;
  return instance;
}

// Creates the provider on first use and returns the same one for that key afterwards. The map has
// no lock, so callers must stay on one thread.
std::shared_ptr<BannersProvider> Distributor::operator[](const platform::Guid& key) {
  auto& provider = bannersProviders_[key];
  if (!provider) provider = std::make_shared<BannersProvider>();
  return provider;
}

}  // namespace tarvolin::services::banners
