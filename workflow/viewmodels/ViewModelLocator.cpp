#include "workflow/viewmodels/ViewModelLocator.h"

#include "platform/ui/PropertyAccessors.h"
#include "workflow/viewmodels/CommonViewModel.h"
#include "workflow/viewmodels/SimpleIoc.h"

namespace tarvolin::workflow {

ViewModelLocator::ViewModelLocator() {
  static const bool registered = [] {
    using platform::ui::PropertyAccessors;
    PropertyAccessors::Register<ViewModelLocator, std::shared_ptr<workflow::CommonViewModel>>(
        "CommonViewModel", [](ViewModelLocator& l) { return l.CommonViewModel(); });
    return true;
  }();
  (void)registered;
}

void ViewModelLocator::EnsureRegistered() {
  auto& container = SimpleIoc::Default();
  container.Register<workflow::CommonViewModel>();
}

std::shared_ptr<workflow::CommonViewModel> ViewModelLocator::Common() {
  EnsureRegistered();
  return SimpleIoc::Default().GetInstance<workflow::CommonViewModel>();
}

}  // namespace tarvolin::workflow
