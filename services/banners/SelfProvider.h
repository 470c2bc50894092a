// SelfProvider: shows the maker's own banners in one strip's image element. Each Update picks another
// banner at random, avoiding the banners any strip shows now (showingNow), and counts a view of each
// banner that becomes current once its picture has opened (a picture that fails counts none); a tap, or Enter or Space on the strip, opens the banner's target address
// and reports the click to the banner server. The view counts are uploaded once at the first start of
// the run and then every minute while a provider runs (one upload at a time in the process). A banner
// without a picture is left out; a banner without identifier is shown but counts no view and reports
// no click; a target address that the address rule refuses is not opened (the click is still reported).
// Where a click's target is not opened (refused, or nothing on the system opens it), a toast says so.
//
// Everything here runs on the UI thread; view counting, uploads and click reports run on the thread
// pool with the values they need taken on the UI thread.
#pragma once

#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/async/DispatcherTimer.h"
#include "platform/async/Task.h"
#include "platform/async/TaskCompletionSource.h"
#include "platform/core/Guid.h"
#include "platform/ui/Image.h"
#include "platform/ui/UIElement.h"
#include "services/banners/BannerModels.h"

namespace tarvolin::services::banners {

class IBannerProvider {
 public:
  virtual ~IBannerProvider() = default;
  virtual banners::BannerType BannerType() const = 0;
  /// Shows a first banner in `image` and takes taps and keys of `root`; true once its picture has
  /// opened, false when it failed (or the provider was stopped first).
  virtual platform::async::Task<bool> Start(std::shared_ptr<platform::ui::UIElement> root,
                                            std::shared_ptr<platform::ui::Image> image) = 0;
  /// Releases the current banner, the handlers and the metric timer.
  virtual void Stop() = 0;
  /// Shows another banner.
  virtual void Update() = 0;
  /// Starts again after Stop with a newly chosen banner.
  virtual void Resume() = 0;
};

/// The draws of the banner rotation.
class Randomizer {
 public:
  /// A number from [inclusiveStart, exclusiveEnd) that is not in `except`; when every number is
  /// excluded, any number of the range. The only number of a range of one is always the result.
  static int GetNextValue(int inclusiveStart, int exclusiveEnd, const std::vector<int>& except);
  /// Makes the draws repeatable (tests).
  static void Seed(unsigned seed);
};

class SelfProvider final : public IBannerProvider, public std::enable_shared_from_this<SelfProvider> {
 public:
  static constexpr std::chrono::minutes SendMetricInterval{1};

  SelfProvider(std::string bannerApplicationId, std::vector<BannerResponse> banners);
  ~SelfProvider() override;

  banners::BannerType BannerType() const override { return BannerType::Self; }
  platform::async::Task<bool> Start(std::shared_ptr<platform::ui::UIElement> root,
                                    std::shared_ptr<platform::ui::Image> image) override;
  void Stop() override;
  void Update() override { SetRandomImage(); }
  void Resume() override;

  const std::optional<BannerResponse>& CurrentBanner() const { return currentBanner_; }
  const std::vector<BannerResponse>& Banners() const { return banners_; }

  /// The identifiers of the banners every provider shows now (UI thread).
  static const std::vector<platform::Guid>& ShowingNow();
  /// Uploads the view counts (see MetricProvider) unless an upload is under way; on the thread pool.
  static platform::async::Task<> SendMetrics(std::string bannerApplicationId);
  /// Whether an upload is under way.
  static bool IsSendingMetrics();
  /// A new run: no banner showing, no upload under way, and the upload of the first start still to
  /// come unless `uploadAtFirstStart` is false (tests).
  static void ResetRun(bool uploadAtFirstStart = true);

 private:
  void SetRandomImage();
  void SetCurrentBanner(const std::optional<BannerResponse>& banner);
  void SubscribeToImageEvents();
  void UnsubscribeFromImageEvents();
  void SubscribeToRoot();
  void UnsubscribeFromRoot();
  void OnMetricTimerTick();
  void Redirect();

  std::string bannerApplicationId_;
  std::vector<BannerResponse> banners_;
  std::optional<BannerResponse> currentBanner_;
  std::weak_ptr<platform::ui::UIElement> rootContainer_;
  std::weak_ptr<platform::ui::Image> bannerImage_;
  std::optional<platform::async::TaskCompletionSource<bool>> started_;
  platform::async::DispatcherTimer metricTimer_;
  platform::EventToken openedToken_ = 0, failedToken_ = 0, tappedToken_ = 0, keyToken_ = 0;
};

}  // namespace tarvolin::services::banners
