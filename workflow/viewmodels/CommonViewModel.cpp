/*
 * Holds three flags for the pages and announces each write by property name. The names passed to
 * RaisePropertyChanged match those registered for binding, so a rename has to change both.
 */
#include "workflow/viewmodels/CommonViewModel.h"

#include "platform/appmodel/DeviceFamily.h"

namespace tarvolin::workflow {

CommonViewModel::CommonViewModel() {
  // Registered once per process, with a getter and a setter for each flag, so bindings can write
  // as well as read.
  static const bool registered = [] {
    using platform::ui::PropertyAccessors;
    RegisterBindings<CommonViewModel>();
    PropertyAccessors::Register<CommonViewModel, bool>(
        "IsMobileDevice", [](CommonViewModel& m) { return m.IsMobileDevice(); },
        [](CommonViewModel& m, bool v) { m.SetIsMobileDevice(v); });
    PropertyAccessors::Register<CommonViewModel, bool>(
        "IsAppBarVisible", [](CommonViewModel& m) { return m.IsAppBarVisible(); },
        [](CommonViewModel& m, bool v) { m.SetIsAppBarVisible(v); });
    PropertyAccessors::Register<CommonViewModel, bool>(
        "IsProgressRingVisible", [](CommonViewModel& m) { return m.IsProgressRingVisible(); },
        [](CommonViewModel& m, bool v) { m.SetIsProgressRingVisible(v); });
    return true;
  }();
  (void)registered;
  // On other device families the flags keep their false defaults and nothing is announced here.
  if (platform::appmodel::DeviceFamily::Current() == platform::appmodel::DeviceFamily::Mobile) {
    SetIsMobileDevice(true);
    SetIsAppBarVisible(true);
  }
}

void CommonViewModel::SetIsMobileDevice(bool value) {
  isMobileDevice_ = value;
  RaisePropertyChanged("IsMobileDevice");
}

void CommonViewModel::SetIsAppBarVisible(bool value) {
  isAppBarVisible_ = value;
  RaisePropertyChanged("IsAppBarVisible");
}

void CommonViewModel::SetIsProgressRingVisible(bool value) {
  // Stored before the announcement, as in the other setters, so a handler that reads the flag back
  // sees the new value.
  isProgressRingVisible_ = value;
  RaisePropertyChanged("IsProgressRingVisible");
}

}  // namespace tarvolin::workflow
