/*
 * Resolves shared view models through the default SimpleIoc container, for markup by property name
 * and for code through Common(). The locator holds no state of its own: each getter first makes
 * sure the classes are registered, then asks the container for the instance.
 */
#include "workflow/viewmodels/ViewModelLocator.h"

#include "platform/ui/PropertyAccessors.h"
#include "workflow/viewmodels/AboutControlViewModel.h"
#include "workflow/viewmodels/CommonViewModel.h"
#include "workflow/viewmodels/RateViewModel.h"
#include "workflow/viewmodels/RecentOperationsViewModel.h"
#include "workflow/viewmodels/SimpleIoc.h"

namespace tarvolin::workflow {

ViewModelLocator::ViewModelLocator() {
  // The static initialiser runs once per process, however many locators are created. The
  // properties get no setter, so bindings can only read them.
  static const bool registered = [] {
    using platform::ui::PropertyAccessors;
    using L = ViewModelLocator;
    PropertyAccessors::Register<L, std::shared_ptr<workflow::AboutControlViewModel>>(
        "AboutControlViewModel", [](L& l) { return l.AboutControlViewModel(); });
    PropertyAccessors::Register<L, std::shared_ptr<workflow::RecentOperationsViewModel>>(
        "RecentOperationsViewModel", [](L& l) { return l.RecentOperationsViewModel(); });
    PropertyAccessors::Register<L, std::shared_ptr<workflow::CommonViewModel>>(
        "CommonViewModel", [](L& l) { return l.CommonViewModel(); });
    PropertyAccessors::Register<L, std::shared_ptr<workflow::RateViewModel>>(
        "RateViewModel", [](L& l) { return l.RateViewModel(); });
    return true;
  }();
  (void)registered;
}

// Runs before every lookup, so the container is given the same four classes repeatedly and
// Register has to accept one it already knows. A view model added here also needs a getter and,
// for markup, an accessor in the constructor.
void ViewModelLocator::EnsureRegistered() {
  auto& container = SimpleIoc::Default();
  container.Register<workflow::AboutControlViewModel>();
  container.Register<workflow::RecentOperationsViewModel>();
  container.Register<workflow::CommonViewModel>();
  container.Register<workflow::RateViewModel>();
}

// The workflow:: qualifier is required: inside the class the plain name means this method, not the
// view model type.
std::shared_ptr<workflow::AboutControlViewModel> ViewModelLocator::AboutControlViewModel() const {
  EnsureRegistered();
  return SimpleIoc::Default().GetInstance<workflow::AboutControlViewModel>();
}

std::shared_ptr<workflow::RecentOperationsViewModel> ViewModelLocator::RecentOperationsViewModel() const {
  EnsureRegistered();
  return SimpleIoc::Default().GetInstance<workflow::RecentOperationsViewModel>();
}

std::shared_ptr<workflow::RateViewModel> ViewModelLocator::RateViewModel() const {
  EnsureRegistered();
  return SimpleIoc::Default().GetInstance<workflow::RateViewModel>();
}

// Static, so GoBackExecute can reach the application bar's state without creating a locator.
std::shared_ptr<workflow::CommonViewModel> ViewModelLocator::Common() {
  EnsureRegistered();
  return SimpleIoc::Default().GetInstance<workflow::CommonViewModel>();
}

}  // namespace tarvolin::workflow
