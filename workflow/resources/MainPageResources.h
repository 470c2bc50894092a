// The texts of the start page and the questions asked while packing or unpacking runs. One static function
// per key returns the key's text in the current language (resource file
// "Tarvolin.Resources/MainPageResources").
#pragma once

#include <string>
#include <vector>

#include "workflow/resources/ResourceClass.h"

// Applies the macro passed as KEY to each name in turn. Nothing separates the entries, so KEY has
// to bring its own punctuation: TARVOLIN_RESOURCE_TEXT expands to a whole function,
// TARVOLIN_RESOURCE_KEY_NAME to a string and a comma. A new key needs a line here, with a
// backslash unless it is last, and the same spelling in the resource file; a mismatch compiles and
// shows only when the text is looked up.
#define TARVOLIN_MAIN_PAGE_RESOURCES_KEYS(KEY) \
  KEY(CancelOperationMessage)                  \
  KEY(CancelText)                              \
  KEY(CantHoldArchiveListing)                  \
  KEY(CantJoinGnuMultiVolumeText)              \
  KEY(CantOpenArchive)                         \
  KEY(CantOpenArchiveMemoryLimitPattern)       \
  KEY(CantOpenArchiveTimeLimitPattern)         \
  KEY(CantOpenEncryptedArchive)                \
  KEY(ClearRecentQuestion)                     \
  KEY(ContactLabel)                            \
  KEY(CopiedToClipboardLabel)                  \
  KEY(CopPathLabel)                            \
  KEY(FileNotFoundLabel)                       \
  KEY(MissingPartPattern)                      \
  KEY(MissingPartsPattern)                     \
  KEY(MoreAppsLabel)                           \
  KEY(NoText)                                  \
  KEY(NotOnePartSetPattern)                    \
  KEY(PackFilesHint)                           \
  KEY(PackFilesLabel)                          \
  KEY(PackFolderLabel)                         \
  KEY(PackFoldersHint)                         \
  KEY(PathCopiedLabel)                         \
  KEY(RateLabel)                               \
  KEY(RateUsLabel)                             \
  KEY(RecentHint)                              \
  KEY(RecentsLabel)                            \
  KEY(SelectOperationLabel)                    \
  KEY(ShareLabel)                              \
  KEY(ShareTextPattern)                        \
  KEY(UnpackDownloadsHint)                     \
  KEY(UnpackDownloadsLabel)                    \
  KEY(UnpackHint)                              \
  KEY(UnpackLabel)                             \
  KEY(UpdatedHeaderPattern)                    \
  KEY(UpdatedText)                             \
  KEY(WarningTitle)                            \
  KEY(YesText)

namespace tarvolin::workflow {

// Passing itself as the template argument gives the class a provider of its own, since each
// instantiation of the base has a separate static.
class MainPageResources : public ResourceClass<MainPageResources> {
 public:
  static constexpr const char* SubtreeName = "Tarvolin.Resources/MainPageResources";

  // KEY(NoText), for example, becomes static std::string NoText() { return
  // Provider().GetString("NoText"); }.
  TARVOLIN_MAIN_PAGE_RESOURCES_KEYS(TARVOLIN_RESOURCE_TEXT)

  /// Every key of the class, in declaration order.
  static const std::vector<std::string>& Keys() {
    // Filled on the first call and kept; the comma after the last name is allowed in a braced
    // list.
    static const std::vector<std::string> keys{TARVOLIN_MAIN_PAGE_RESOURCES_KEYS(TARVOLIN_RESOURCE_KEY_NAME)};
    return keys;
  }
};

}  // namespace tarvolin::workflow
