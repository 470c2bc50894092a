// The texts of the packing page: labels, checks of the name and password, notices and messages of a packing
// run. One static function per key returns the key's text in the current language (resource file
// "Tarvolin.Resources/PackingPageResources").
#pragma once

#include <string>
#include <vector>

#include "workflow/resources/ResourceClass.h"

// Order matters only to Keys(), which returns the names as they are listed here. A name may occur
// once in this list, because a second entry would define the same function twice and fail to
// compile. Other text classes may reuse it: PageTitle and AccessDeniedMessage also stand in the
// unpacking list, yet each class looks them up in its own resource file.
#define TARVOLIN_PACKING_PAGE_RESOURCES_KEYS(KEY) \
  KEY(AccessDeniedMessage)                        \
  KEY(AddFileLabel)                               \
  KEY(AddFolderLabel)                             \
  KEY(ArchivingCanceledSuccesfullyText)           \
  KEY(ArchivingCompletedSuccesfullyText)          \
  KEY(ArchivingErrorText)                         \
  KEY(ChooseOutputFolderAndFileText)              \
  KEY(ChooseOutputFolderText)                     \
  KEY(CompletedLabel)                             \
  KEY(CompletedMessageText)                       \
  KEY(CompletedMessageTextWP)                     \
  KEY(CompletedMessageTitlePattern)               \
  KEY(CorrectNameText)                            \
  KEY(CurrentPackingFilePattern)                  \
  KEY(DropItemsHint)                              \
  KEY(DropItemsHintWP)                            \
  KEY(EnterPasswordText)                          \
  KEY(FileHasAddedText)                           \
  KEY(FileNameLabel)                              \
  KEY(FileNamePlaceholderText)                    \
  KEY(FilesHasAddedText)                          \
  KEY(FolderHasAddedText)                         \
  KEY(FolderLabel)                                \
  KEY(FormatLabel)                                \
  KEY(InputArchiveNameText)                       \
  KEY(ItemsHasAddedText)                          \
  KEY(LeaveListQuestion)                          \
  KEY(NoPackItemsText)                            \
  KEY(NotEnoughFreeMemoryMessage)                 \
  KEY(PageTitle)                                  \
  KEY(PasswordDontMatchText)                      \
  KEY(PasswordHasBadSymbolsText)                  \
  KEY(PasswordIsEmptyText)                        \
  KEY(PasswordIsLongText)                         \
  KEY(PasswordIsShortText)                        \
  KEY(PasswordText)                               \
  KEY(RecentListNotSavedText)                     \
  KEY(RemoveItemsText)                            \
  KEY(RemoveItemText)                             \
  KEY(RemoveText)                                 \
  KEY(RepeatPasswrodText)                         \
  KEY(SomeFilesHasAddedText)                      \
  KEY(SomeItemsHasAddedText)                      \
  KEY(UntitledLabel)                              \
  KEY(WithPasswordText)

namespace tarvolin::workflow {

// The base finds SubtreeName through this template argument and hands it to the provider when that
// is first needed. No object is required for a lookup: texts, culture override and key list are
// all reached through static functions.
class PackingPageResources : public ResourceClass<PackingPageResources> {
 public:
  // Has to stay public, because the base class reads it as Derived::SubtreeName.
  static constexpr const char* SubtreeName = "Tarvolin.Resources/PackingPageResources";

  // The functions take no arguments and hand back the text as looked up, so filling any
  // placeholder in a pattern is left to the caller.
  TARVOLIN_PACKING_PAGE_RESOURCES_KEYS(TARVOLIN_RESOURCE_TEXT)

  /// Every key of the class, in declaration order.
  static const std::vector<std::string>& Keys() {
    // Turns the same list into strings, so a key added above shows up here without further edits.
    static const std::vector<std::string> keys{
        TARVOLIN_PACKING_PAGE_RESOURCES_KEYS(TARVOLIN_RESOURCE_KEY_NAME)};
    return keys;
  }
};

}  // namespace tarvolin::workflow
