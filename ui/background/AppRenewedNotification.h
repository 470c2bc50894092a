// The task that announces an update with a toast. It runs in the background (on Linux at the first
// start after the installed version changed, before the window opens); between 08:00 and 22:59 local
// time, when the installed revision is newer than the one the last activation stored, it shows the
// stored heading, text and image as a long toast with a looping sound and stores the new revision.
// A missing or mistyped revision or text means there is nothing to announce.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/appmodel/BackgroundTask.h"

namespace tarvolin::ui::background {

class AppRenewedNotification : public platform::appmodel::IBackgroundTask {
 public:
  static constexpr const char* AppRenewedImage = "AppRenewedImage";
  static constexpr const char* AppRenewedTextHeading = "AppRenewedtextHeading";
  static constexpr const char* AppRenewedTextBodyWrap = "AppRenewedTextBodyWrap";
  static constexpr const char* Revision = "Revision";

  AppRenewedNotification();
  /// Thread pool.
  void Run(platform::appmodel::IBackgroundTaskInstance& taskInstance) override;

  /// The looping sounds, by number, one of which (never the last) plays with the toast.
  const std::vector<int>& LoopingContent() const { return loopingContent_; }
  /// Draws an index in [0, count) (tests fix it).
  static void SetRandomSource(std::function<int(int count)> source);

 private:
  std::vector<int> loopingContent_;
};

}  // namespace tarvolin::ui::background
