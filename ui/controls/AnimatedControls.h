// The controls whose code drives storyboards: the twin ad panels with a small and a full layout, which
// loop a two-step animation while shown in full and open the application's store page when clicked,
// and the rating panel, whose stars light up one after another in a repeating wave. Their storyboards, states and star template are markup
// ("Controls/AdsProAnimationControl.xaml" and so on). UI thread only.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/async/Task.h"
#include "platform/core/Event.h"
#include "platform/ui/CompositeTransform.h"
#include "platform/ui/Rating.h"
#include "platform/ui/Storyboard.h"
#include "ui/controls/MarkupUserControl.h"

namespace tarvolin::platform::ui {
class Window;
}

namespace tarvolin::ui {

/// What the two ad panels share. The loop runs exactly while the panel is visible, loaded and in its
/// full layout, and its window shows (not while the window is minimised or hidden): FirstTextAnimation,
/// then SecondAnimation, then ZipAnimation back to its start offset and FirstTextAnimation again. It
/// moves at FrameRate steps a second, which is smooth enough for a decoration and costs an idle window
/// little.
class AdsAnimationControl : public MarkupUserControl {
 public:
  static constexpr double FrameRate = 12;
  ~AdsAnimationControl() override;

  static const platform::ui::DependencyProperty* IsSmallProperty();
  static const platform::ui::DependencyProperty* IsVisibleProperty();

  bool IsSmall() const { return Get<bool>(IsSmallProperty()); }
  void SetIsSmall(bool value) { Set(IsSmallProperty(), value); }
  bool IsVisible() const { return Get<bool>(IsVisibleProperty()); }
  void SetIsVisible(bool value) { Set(IsVisibleProperty(), value); }
  bool IsAnimationRunning() const { return isAnimationRunning_; }
  /// Where ZipAnimation starts each round.
  double ZipStartOffset() const { return zipStartOffset_; }

  /// Small: the "Small" state and no loop; full: the "Full" state and the loop. Nothing while not visible.
  static void ChangeControlState(AdsAnimationControl* control, bool isSmall);

  /// The store's page of the application, which a click on a panel opens.
  static std::string ProductLink();
  /// Opens the store's page; a toast says so when nothing could open it.
  static platform::async::Task<> OpenProductPageAsync();

 protected:
  AdsAnimationControl(const char* uri, double zipStartOffset);

 private:
  void StartZipAnimation();
  void StopZipAnimation();
  void FollowWindow(bool follow);

  double zipStartOffset_;
  bool isAnimationRunning_ = false;
  std::shared_ptr<platform::ui::Storyboard> firstTextAnimation_;
  std::shared_ptr<platform::ui::Storyboard> secondAnimation_;
  std::shared_ptr<platform::ui::CompositeTransform> zipAnimation_;
  platform::EventToken firstToken_ = 0;
  platform::EventToken secondToken_ = 0;
  std::weak_ptr<platform::ui::Window> window_;  // whose showing the loop follows while loaded
  platform::EventToken windowToken_ = 0;
};

class AdsProAnimationControl : public AdsAnimationControl {
 public:
  static constexpr double ZipStart = -190.0;
  AdsProAnimationControl();
};

class AdsFullAnimationControl : public AdsAnimationControl {
 public:
  static constexpr double ZipStart = -190.0;
  AdsFullAnimationControl();
};

/// The rating panel: the stars of "StarRatingControl" appear one after another, StarDelay apart, and
/// when the last has appeared the wave starts again; the star under the pointer stays lit in between.
/// The wave plays only while no star is chosen: once one is, every star rests fully shown
/// ("AppearEver"), so the chosen stars stand out from the others until OK confirms them. Enter or
/// Space on the stars presses OK ("SendButton"); OK with no star chosen puts the focus on the stars.
/// A star whose template lacks the "Appear" state of "AppearanceStateGroup" (or whose storyboard would
/// never end) takes no part in the wave, so the others never wait for it.
class RateControl : public MarkupUserControl {
 public:
  static constexpr std::chrono::milliseconds StarDelay{256};
  RateControl();
  ~RateControl() override;
  std::shared_ptr<platform::ui::Rating> StarRatingControl() const { return rating_; }

 private:
  struct Star {
    std::weak_ptr<platform::ui::Control> item;
    std::weak_ptr<platform::ui::Storyboard> appear;
    platform::EventToken completedToken = 0;
  };
  void OnStarRatingControlLoaded();
  void OnItemLoaded(const std::shared_ptr<platform::ui::Control>& item, std::size_t index);
  void OnAppearCompleted();
  void PlayAppear(const Star& star);
  void ForgetStars();
  bool IsChosen() const { return rating_->Value() > 0; }
  /// Stops the wave and shows every star fully.
  void RestStars();

  std::shared_ptr<platform::ui::Rating> rating_;
  std::vector<std::pair<std::weak_ptr<platform::ui::Control>, platform::EventToken>> itemLoadedTokens_;
  std::vector<Star> stars_;  // the stars that take part in the wave
  std::size_t expectedCount_ = 0;
  std::size_t loadedItemsCount_ = 0;
  std::size_t completedItemsCount_ = 0;
  std::int64_t valueToken_ = 0;
};

}  // namespace tarvolin::ui
