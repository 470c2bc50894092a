/*
 * Keeps one object per text class and swaps all five on a refresh; the constructor runs that same
 * refresh, so building the object also raises the process-wide event.
 */
#include "workflow/resources/LocalizedStrings.h"

namespace tarvolin::workflow {

LocalizedStrings::LocalizedStrings() { RefreshLanguageSettings(); }

void LocalizedStrings::RefreshLanguageSettings() {
  // Each field is replaced before its name is announced, so a handler that reads the getter at
  // once gets the new object.
  commonResources_ = std::make_shared<workflow::CommonResources>();
  RaisePropertyChanged("CommonResources");
  mainPageResources_ = std::make_shared<workflow::MainPageResources>();
  RaisePropertyChanged("MainPageResources");
  packingPageResources_ = std::make_shared<workflow::PackingPageResources>();
  RaisePropertyChanged("PackingPageResources");
  ratePageResources_ = std::make_shared<workflow::RatePageResources>();
  RaisePropertyChanged("RatePageResources");
  unpackingPageResources_ = std::make_shared<workflow::UnpackingPageResources>();
  RaisePropertyChanged("UnpackingPageResources");
  // Comes last, so listeners find all five already replaced.
  OnLocalizedStringsRefreshedEvent();
}

LocalizedStrings::RefreshedEvent& LocalizedStrings::LocalizedStringsRefreshedEvent() {
  static RefreshedEvent event;
  return event;
}

void LocalizedStrings::OnLocalizedStringsRefreshedEvent() {
  LocalizedStringsRefreshedEvent().Invoke(std::any(this), platform::EventArgs::Empty());
}

}  // namespace tarvolin::workflow
