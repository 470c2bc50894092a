// The texts every page shares: folder notices, common button labels and the folder toast. One static function
// per key returns the key's text in the current language (resource file
// "Tarvolin.Resources/CommonResources").
#pragma once

#include <string>
#include <vector>

#include "workflow/resources/ResourceClass.h"

#define TARVOLIN_COMMON_RESOURCES_KEYS(KEY) \
  KEY(CannotOpenFolderPattern)              \
  KEY(CheckInternetMessage)                 \
  KEY(ClickToOpenFolderLabel)               \
  KEY(CloseLabel)                           \
  KEY(EnterToOpenFolderLabel)               \
  KEY(GotItLabel)                           \
  KEY(HomeLabel)                            \
  KEY(InformationLabel)                     \
  KEY(OkLabel)                              \
  KEY(OpenFolderLabel)                      \
  KEY(OutputFolderLabel)                    \
  KEY(PackSystemRestrictionMessage)         \
  KEY(PleaseNoteLabel)                      \
  KEY(PressToOpenLabel)                     \
  KEY(SelectOutputFolderText)               \
  KEY(SkipLabel)                            \
  KEY(UnpackSystemRestrictionMessage)

namespace tarvolin::workflow {

class CommonResources : public ResourceClass<CommonResources> {
 public:
  static constexpr const char* SubtreeName = "Tarvolin.Resources/CommonResources";

  TARVOLIN_COMMON_RESOURCES_KEYS(TARVOLIN_RESOURCE_TEXT)

  /// Every key of the class, in declaration order.
  static const std::vector<std::string>& Keys() {
    static const std::vector<std::string> keys{TARVOLIN_COMMON_RESOURCES_KEYS(TARVOLIN_RESOURCE_KEY_NAME)};
    return keys;
  }
};

}  // namespace tarvolin::workflow
