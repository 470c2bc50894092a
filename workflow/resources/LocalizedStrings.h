// The object the pages bind their texts through: one instance of each text class, replaced by fresh ones
// (with a change notification per class) when the language settings are refreshed, so that bindings read
// every text again in the new language. RefreshLanguageSettings also announces the refresh to anyone
// listening on the process-wide LocalizedStringsRefreshedEvent.
#pragma once

#include <any>
#include <memory>

#include "foundation/extensions/BindableObject.h"
#include "platform/core/Event.h"
#include "platform/core/EventArgs.h"
#include "workflow/resources/CommonResources.h"
#include "workflow/resources/MainPageResources.h"
#include "workflow/resources/PackingPageResources.h"
#include "workflow/resources/RatePageResources.h"
#include "workflow/resources/UnpackingPageResources.h"

namespace tarvolin::workflow {

class LocalizedStrings : public foundation::BindableObject {
 public:
  using RefreshedEvent = platform::Event<const std::any&, const platform::EventArgs&>;

  LocalizedStrings();

  std::shared_ptr<workflow::CommonResources> CommonResources() const { return commonResources_; }
  std::shared_ptr<workflow::MainPageResources> MainPageResources() const { return mainPageResources_; }
  std::shared_ptr<workflow::PackingPageResources> PackingPageResources() const {
    return packingPageResources_;
  }
  std::shared_ptr<workflow::RatePageResources> RatePageResources() const { return ratePageResources_; }
  std::shared_ptr<workflow::UnpackingPageResources> UnpackingPageResources() const {
    return unpackingPageResources_;
  }

  /// Replaces the five text objects, notifying each, then raises LocalizedStringsRefreshedEvent, all on
  /// the calling thread (as a rule the UI thread).
  void RefreshLanguageSettings();

  /// Raised with the refreshed LocalizedStrings (as `LocalizedStrings*`) and empty arguments.
  static RefreshedEvent& LocalizedStringsRefreshedEvent();

 protected:
  void OnLocalizedStringsRefreshedEvent();

 private:
  std::shared_ptr<workflow::CommonResources> commonResources_;
  std::shared_ptr<workflow::MainPageResources> mainPageResources_;
  std::shared_ptr<workflow::PackingPageResources> packingPageResources_;
  std::shared_ptr<workflow::RatePageResources> ratePageResources_;
  std::shared_ptr<workflow::UnpackingPageResources> unpackingPageResources_;
};

}  // namespace tarvolin::workflow
