// The texts of the unpacking page: labels, password questions and messages of an extraction run. One static
// function per key returns the key's text in the current language (resource file
// "Tarvolin.Resources/UnpackingPageResources").
#pragma once

#include <string>
#include <vector>

#include "workflow/resources/ResourceClass.h"

// The list is expanded twice below, once into functions and once into names. Renaming an entry
// changes both the function and the key it looks up, so callers and the resource file have to
// follow. Case counts: OKLabel here and OkLabel in CommonResources are separate functions reading
// separate resource files.
#define TARVOLIN_UNPACKING_PAGE_RESOURCES_KEYS(KEY) \
  KEY(AccessDeniedMessage) \
  KEY(ArchiveCheckFailedText) \
  KEY(ArchiveEndsEarlyText) \
  KEY(CompletedMessageTitlePattern) \
  KEY(CurrentUnpackingFilePattern) \
  KEY(DamagedEntriesPattern) \
  KEY(DamagedEntryPattern) \
  KEY(DamagedMessageTitlePattern) \
  KEY(DataFolderFullPattern) \
  KEY(DiskFullKeptPattern) \
  KEY(DiskFullRemovedPattern) \
  KEY(LongPathMessage) \
  KEY(NotRememberedPattern) \
  KEY(OKLabel) \
  KEY(OutputFolderLabel) \
  KEY(PageTitle) \
  KEY(PasswordMessageText) \
  KEY(PasswordMessageTitle) \
  KEY(ReadAgainLabel) \
  KEY(ReadingArchivePattern) \
  KEY(ReadingArchiveText) \
  KEY(ReadingStoppedText) \
  KEY(RecentListNotSavedText) \
  KEY(RenamedEntriesPattern) \
  KEY(RenamedEntryPattern) \
  KEY(SelectAllLabel) \
  KEY(SelectLabel) \
  KEY(SkippedEntriesPattern) \
  KEY(StartLabel) \
  KEY(StopLabel) \
  KEY(SubFolderLabel) \
  KEY(TooLongEntriesPattern) \
  KEY(UndoSelectionLabel) \
  KEY(UnlistedEntriesPattern) \
  KEY(UnlistedEntryText) \
  KEY(UnpackedEntriesPattern) \
  KEY(UnpackedEntryText) \
  KEY(UnpackingCanceledSuccesfullyText) \
  KEY(UnpackingCompletedSuccesfullyText) \
  KEY(UnpackingDamagedPattern) \
  KEY(UnpackingErrorText) \
  KEY(UnpackingMemoryLimitPattern) \
  KEY(UnpackingStoppedInFolderPattern) \
  KEY(UnpackingStoppedPattern) \
  KEY(UnpackingTimeLimitPattern) \
  KEY(WrittenEntriesPattern) \
  KEY(WrittenEntryText) \
  KEY(WrongPasswordMessageText) \
  KEY(WrongPasswordMessageTitle)

namespace tarvolin::workflow {

// SetCulture on this class changes the language of these texts alone, since the override sits in
// the provider belonging to this instantiation of the base.
class UnpackingPageResources : public ResourceClass<UnpackingPageResources> {
 public:
  static constexpr const char* SubtreeName = "Tarvolin.Resources/UnpackingPageResources";

  // Each function asks the provider on every call, so a text follows a language change at the next
  // call, while a string the caller has stored does not.
  TARVOLIN_UNPACKING_PAGE_RESOURCES_KEYS(TARVOLIN_RESOURCE_TEXT)

  /// Every key of the class, in declaration order.
  static const std::vector<std::string>& Keys() {
    // Initialisation of a local static runs once, even when several threads make the first call
    // together.
    static const std::vector<std::string> keys{
        TARVOLIN_UNPACKING_PAGE_RESOURCES_KEYS(TARVOLIN_RESOURCE_KEY_NAME)};
    return keys;
  }
};

}  // namespace tarvolin::workflow
