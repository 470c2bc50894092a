// Puts toasts over the window for a few seconds (five, or twenty-five for long ones), stacked at its
// right edge where they cover nothing the page shows (its controls, texts and key line), else where
// they cover least; a tap on one activates it (its launch arguments reach the application) and
// closes it.
// Registered with ToastNotificationManager next to the desktop notification where one exists.
#pragma once

#include <memory>
#include <vector>

#include "platform/system/IToastPresenter.h"

namespace tarvolin::platform::ui {
class Popup;
}

namespace tarvolin::platform::ui::dialogs {

class ToastOverlay final : public system::IToastPresenter, public std::enable_shared_from_this<ToastOverlay> {
 public:
  /// Called on the UI thread.
  void Show(const std::shared_ptr<const system::ToastNotification>& toast) override;
  std::size_t ShownCount() const { return shown_.size(); }

 private:
  void Close(const std::shared_ptr<Popup>& popup);
  /// Puts the toasts where they cover least; `layOut` first runs the pending layout pass (not from
  /// inside one).
  void Place(bool layOut = true);
  std::vector<std::shared_ptr<Popup>> shown_;
};

}  // namespace tarvolin::platform::ui::dialogs
