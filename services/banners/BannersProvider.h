// BannersProvider: one banner strip's list of banners. Initializing asks the banner server for the
// banners of the strip's size (through the toolkit's cache: a list is fresh for 30 minutes), stores
// their images locally (ImageCacher), sums the outcome up as a BannerState and, for a list with
// banners, makes the active provider (SelfProvider) that shows them. The banner Distributor keeps one
// provider per strip for the whole run.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "foundation/cache/CacheProvider.h"
#include "platform/async/Task.h"
#include "platform/core/Guid.h"
#include "services/banners/BannerModels.h"
#include "services/banners/SelfProvider.h"

namespace tarvolin::services::banners {

class BannersProvider {
 public:
  static constexpr const char* AvailableBannersCacheKey = "AvailableBanners_{0}_{1}_{2}";

  /// Asks for the banners of `width` × `height` (whole pixels); afterwards State, ActiveProvider and
  /// AvailableBanners tell the outcome. An active provider made earlier survives a Failed or Empty
  /// result. UI thread; the work runs on the thread pool.
  platform::async::Task<> InitializeAsync(int width, int height, std::string applicationId);

  banners::BannerState State() const { return state_; }
  std::shared_ptr<IBannerProvider> ActiveProvider() const { return activeProvider_; }
  const std::optional<BannerAdvertisementResponse>& AvailableBanners() const { return availableBanners_; }

  /// The cache in front of the list requests (the process's unless set; tests).
  static void SetCache(foundation::cache::CacheProvider* cache);

 private:
  struct Outcome {
    banners::BannerState State = banners::BannerState::Unknown;
    std::optional<BannerAdvertisementResponse> Banners;
  };
  static platform::async::Task<Outcome> GetAvailableBannersAsync(int width, int height, std::string applicationId);
  void DetectActiveBannerProvider();

  std::optional<BannerAdvertisementResponse> availableBanners_;
  std::string bannerApplicationId_;
  std::shared_ptr<IBannerProvider> activeProvider_;
  banners::BannerState state_ = banners::BannerState::Unknown;
  unsigned initialization_ = 0;
};

/// One BannersProvider per strip identifier, for the whole run (UI thread).
class Distributor {
 public:
  static Distributor& Instance();
  std::shared_ptr<BannersProvider> operator[](const platform::Guid& key);

 private:
  std::map<platform::Guid, std::shared_ptr<BannersProvider>> bannersProviders_;
};

}  // namespace tarvolin::services::banners
