// The start page's about panel: who made the application and its version, and the maker's links:
// rate it (the rating panel), more of the maker's applications (the store's listing) and a feedback
// mail. Each is a dialog over the whole window that keeps the keys while it shows; Esc closes it.
#pragma once

#include <memory>

#include "platform/core/Event.h"

namespace tarvolin::platform::ui::dialogs {
class DialogFrame;
}
namespace tarvolin::workflow {
class AboutControlViewModel;
class RateViewModel;
}  // namespace tarvolin::workflow
namespace tarvolin::ui {
class RateControl;
}

namespace tarvolin::ui::shell {

class AboutPanel {
 public:
  AboutPanel();
  ~AboutPanel();
  AboutPanel(const AboutPanel&) = delete;
  AboutPanel& operator=(const AboutPanel&) = delete;

  /// Shows the panel with its first link focused. UI thread.
  void Open();
  bool IsOpen() const;
  bool IsRatingOpen() const;

 private:
  void OnRateVisibilityChanged();

  std::shared_ptr<workflow::AboutControlViewModel> about_;
  std::shared_ptr<workflow::RateViewModel> rate_;
  std::unique_ptr<platform::ui::dialogs::DialogFrame> frame_;
  std::unique_ptr<platform::ui::dialogs::DialogFrame> ratingFrame_;
  std::shared_ptr<RateControl> rateControl_;
  platform::EventToken rateToken_ = 0;
};

}  // namespace tarvolin::ui::shell
