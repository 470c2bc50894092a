// BannerControl: the banner strip a page places. It measures itself, asks its BannersProvider for the
// banners of its size, shows them through the active provider, changes the banner every 30 seconds,
// shows a hand pointer while the pointer is over it, and collapses whenever it has nothing to show:
// no network, no server address, no banner of its size, a first picture that fails, Visible false
// (its host's wish) or unloaded. It is a tab stop: Enter or Space opens the banner as a click does.
//
// A strip without a size (collapsed, or placed without one) shows itself empty and initializes at its
// first size change. Of two initializations under way at once, the later one decides. All of it runs
// on the UI thread; the list request and the downloads run on the thread pool.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "platform/async/DispatcherTimer.h"
#include "platform/async/Task.h"
#include "platform/core/Guid.h"
#include "platform/ui/Image.h"
#include "platform/ui/UserControl.h"
#include "services/banners/BannersProvider.h"

namespace tarvolin::services::banners {

class BannerControl : public platform::ui::UserControl {
 public:
  static constexpr std::chrono::seconds ChangeImageInterval{30};
  static constexpr const char* MarkupUri = "ms-appx:///Banner.UWP/BannerControl.xaml";

  static const platform::ui::DependencyProperty* ApplicationIdProperty();
  static const platform::ui::DependencyProperty* VisibleProperty();

  BannerControl();
  ~BannerControl() override;

  std::string ApplicationId() const { return Get<std::string>(ApplicationIdProperty()); }
  void SetApplicationId(std::string value) { Set(ApplicationIdProperty(), std::move(value)); }
  /// The host's wish to show banners (true unless set).
  bool Visible() const { return Get<bool>(VisibleProperty()); }
  void SetVisible(bool value) { Set(VisibleProperty(), value); }

  const platform::Guid& ControlIdentifier() const { return controlIdentifier_; }
  std::shared_ptr<BannersProvider> Provider() const { return Distributor::Instance()[controlIdentifier_]; }
  std::shared_ptr<platform::ui::Image> BannerImage() const { return bannerImage_; }
  /// Whether the rotation timer runs.
  bool IsRotating() const { return imageUpdateTimer_.IsEnabled(); }

  /// Binds the toolkit services the strip needs when the application has not.
  static void ConfigureFactory();

 private:
  platform::async::Task<> StartAsync(bool needReinitialize);
  platform::async::Task<> InitializeAsync();
  platform::async::Task<> InitializeBannersAsync(unsigned initialization);
  void Stop();
  void Subscribe();
  void Unsubscribe();
  void OnVisibleChanged(bool visible);
  void WaitForSize();
  void Show(bool visible);

  platform::Guid controlIdentifier_;
  platform::async::DispatcherTimer imageUpdateTimer_;
  bool isLoaded_ = false;
  int width_ = 0;
  int height_ = 0;
  bool hasConnection_ = false;
  unsigned initialization_ = 0;
  std::shared_ptr<platform::ui::Image> bannerImage_;
  platform::EventToken tickToken_ = 0, enteredToken_ = 0, exitedToken_ = 0, sizeToken_ = 0;
};

}  // namespace tarvolin::services::banners
