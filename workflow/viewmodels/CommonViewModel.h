// State the pages share: whether the device is a phone, whether the application bar is shown (a
// completion message or the rating panel hides it) and whether the progress ring runs. One instance
// per process, handed out by ViewModelLocator. Every setter announces, also an unchanged value.
#pragma once

#include "workflow/viewmodels/ViewModel.h"

namespace tarvolin::workflow {

class CommonViewModel : public ViewModel {
 public:
  /// On the mobile device family the device is a phone and the application bar starts shown.
  CommonViewModel();

  bool IsMobileDevice() const { return isMobileDevice_; }
  void SetIsMobileDevice(bool value);
  bool IsAppBarVisible() const { return isAppBarVisible_; }
  void SetIsAppBarVisible(bool value);
  bool IsProgressRingVisible() const { return isProgressRingVisible_; }
  void SetIsProgressRingVisible(bool value);

 private:
  bool isMobileDevice_ = false;
  bool isAppBarVisible_ = false;
  bool isProgressRingVisible_ = false;
};

}  // namespace tarvolin::workflow
