// Hands the page markup the view models the pages share (the application bar's state and the
// controls' view models): each property gives the container's single instance of the class of the
// same name, created on first read and kept for the process. The markup creates a locator as an
// application resource; any number of locators give the same objects.
#pragma once

#include <memory>

namespace tarvolin::workflow {

class AboutControlViewModel;
class CommonViewModel;
class RateViewModel;
class RecentOperationsViewModel;

class ViewModelLocator {
 public:
  ViewModelLocator();

  std::shared_ptr<workflow::AboutControlViewModel> AboutControlViewModel() const;
  std::shared_ptr<workflow::RecentOperationsViewModel> RecentOperationsViewModel() const;
  std::shared_ptr<workflow::CommonViewModel> CommonViewModel() const { return Common(); }
  std::shared_ptr<workflow::RateViewModel> RateViewModel() const;

  /// The shared CommonViewModel, for code that has no locator at hand.
  static std::shared_ptr<workflow::CommonViewModel> Common();

 private:
  /// Registers the shared view models with the container (again after the container was reset).
  static void EnsureRegistered();
};

}  // namespace tarvolin::workflow
