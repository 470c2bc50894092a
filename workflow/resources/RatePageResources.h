// The texts of the rating and feedback panel. One static function per key returns the key's text in the
// current language (resource file "Tarvolin.Resources/RatePageResources").
#pragma once

#include <string>
#include <vector>

#include "workflow/resources/ResourceClass.h"

#define TARVOLIN_RATE_PAGE_RESOURCES_KEYS(KEY) \
  KEY(AskRateText)                             \
  KEY(CompanyMail)                             \
  KEY(Email)                                   \
  KEY(IncorrectEmail)                          \
  KEY(LaterText)                               \
  KEY(PageTitle)                               \
  KEY(RateButton)                              \
  KEY(RateWatermark)                           \
  KEY(Review)                                  \
  KEY(YourFeedback)

namespace tarvolin::workflow {

class RatePageResources : public ResourceClass<RatePageResources> {
 public:
  static constexpr const char* SubtreeName = "Tarvolin.Resources/RatePageResources";

  TARVOLIN_RATE_PAGE_RESOURCES_KEYS(TARVOLIN_RESOURCE_TEXT)

  /// Every key of the class, in declaration order.
  static const std::vector<std::string>& Keys() {
    static const std::vector<std::string> keys{TARVOLIN_RATE_PAGE_RESOURCES_KEYS(TARVOLIN_RESOURCE_KEY_NAME)};
    return keys;
  }
};

}  // namespace tarvolin::workflow
