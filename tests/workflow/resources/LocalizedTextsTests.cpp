// The shipped texts: every key the application reads exists in the default language, the resource files
// hold exactly those keys, and the format patterns carry exactly the placeholders their callers fill.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "workflow/resources/CommonResources.h"
#include "workflow/resources/MainPageResources.h"
#include "workflow/resources/PackingPageResources.h"
#include "workflow/resources/RatePageResources.h"
#include "workflow/resources/UnpackingPageResources.h"

using namespace tarvolin::workflow;

namespace {

// One row of the table the tests walk through: a resource class, reached through pointers to its
// static functions, and what is expected of it. The name serves both as the trace text in failures
// and as the name of the JSON file, so it has to match the file exactly.
struct TextClass {
  const char* name;
  const std::vector<std::string>& (*keys)();
  std::string (*getString)(std::string_view);
  // Written out by hand instead of taken from the class, so a key added or lost there shows as a
  // difference. The order does not matter, as both sides are sorted before they are compared, but
  // a key listed twice does.
  std::vector<std::string> expectedKeys;
  // A key without an entry here must have a text without placeholders. An entry is found only
  // through expectedKeys, so one whose key is not listed there is never checked.
  std::map<std::string, std::set<std::string>> patterns;  // key -> its placeholders
};

// Builds the table for the tests below. A new text needs its key in the class, in the JSON file
// and here, and a higher total in the first test; if it has placeholders, its name has to end in
// "Pattern" and it needs an entry in patterns too. Spellings such as "CopPathLabel" and
// "RepeatPasswrodText" are the real keys and have to stay the same in all these places.
std::vector<TextClass> TextClasses() {
  return {
      {"CommonResources",
       &CommonResources::Keys,
       &CommonResources::GetString,
       {"CannotOpenFolderPattern", "CheckInternetMessage", "ClickToOpenFolderLabel", "CloseLabel", "EnterToOpenFolderLabel", "GotItLabel", "HomeLabel",
        "InformationLabel", "OkLabel", "OpenFolderLabel", "OutputFolderLabel", "PackSystemRestrictionMessage",
        "PleaseNoteLabel", "PressToOpenLabel", "SelectOutputFolderText", "SkipLabel",
        "UnpackSystemRestrictionMessage"},
       {{"CannotOpenFolderPattern", {"{0}"}}}},
      {"MainPageResources",
       &MainPageResources::Keys,
       &MainPageResources::GetString,
       {"CancelOperationMessage",
        "CancelText",
        "CantHoldArchiveListing",
        "CantJoinGnuMultiVolumeText",
        "CantOpenArchive",
        "CantOpenArchiveMemoryLimitPattern",
        "CantOpenArchiveTimeLimitPattern",
        "CantOpenEncryptedArchive",
        "ClearRecentQuestion",
        "ContactLabel",
        "CopiedToClipboardLabel",
        "CopPathLabel",
        "FileNotFoundLabel",
        "MissingPartPattern",
        "MissingPartsPattern",
        "MoreAppsLabel",
        "NoText",
        "NotOnePartSetPattern",
        "PackFilesHint",
        "PackFilesLabel",
        "PackFolderLabel",
        "PackFoldersHint",
        "PathCopiedLabel",
        "RateLabel",
        "RateUsLabel",
        "RecentHint",
        "RecentsLabel",
        "SelectOperationLabel",
        "ShareLabel",
        "ShareTextPattern",
        "UnpackDownloadsHint",
        "UnpackDownloadsLabel",
        "UnpackHint",
        "UnpackLabel",
        "UpdatedHeaderPattern",
        "UpdatedText",
        "WarningTitle",
        "YesText"},
       {{"CantOpenArchiveMemoryLimitPattern", {"{0}"}},
        {"CantOpenArchiveTimeLimitPattern", {"{0}"}},
        {"MissingPartPattern", {"{0}"}},
        {"MissingPartsPattern", {"{0}"}},
        {"NotOnePartSetPattern", {"{0}"}},
        {"ShareTextPattern", {"{0}"}},
        {"UpdatedHeaderPattern", {"{0}"}}}},
      {"PackingPageResources",
       &PackingPageResources::Keys,
       &PackingPageResources::GetString,
       {"AccessDeniedMessage",
        "AddFileLabel",
        "AddFolderLabel",
        "ArchivingCanceledSuccesfullyText",
        "ArchivingCompletedSuccesfullyText",
        "ArchivingErrorText",
        "ChooseOutputFolderAndFileText",
        "ChooseOutputFolderText",
        "CompletedLabel",
        "CompletedMessageText",
        "CompletedMessageTextWP",
        "CompletedMessageTitlePattern",
        "CorrectNameText",
        "CurrentPackingFilePattern",
        "DropItemsHint",
        "DropItemsHintWP",
        "EnterPasswordText",
        "FileHasAddedText",
        "FileNameLabel",
        "FileNamePlaceholderText",
        "FilesHasAddedText",
        "FolderHasAddedText",
        "FolderLabel",
        "FormatLabel",
        "InputArchiveNameText",
        "ItemsHasAddedText",
        "LeaveListQuestion",
        "NoPackItemsText",
        "NotEnoughFreeMemoryMessage",
        "PageTitle",
        "PasswordDontMatchText",
        "PasswordHasBadSymbolsText",
        "PasswordIsEmptyText",
        "PasswordIsLongText",
        "PasswordIsShortText",
        "PasswordText",
        "RecentListNotSavedText",
        "RemoveItemsText",
        "RemoveItemText",
        "RemoveText",
        "RepeatPasswrodText",
        "SomeFilesHasAddedText",
        "SomeItemsHasAddedText",
        "UntitledLabel",
        "WithPasswordText"},
       {{"CompletedMessageTitlePattern", {"{0}"}}, {"CurrentPackingFilePattern", {"{0}", "{1}", "{2}"}}}},
      {"RatePageResources",
       &RatePageResources::Keys,
       &RatePageResources::GetString,
       {"AskRateText", "CompanyMail", "Email", "IncorrectEmail", "LaterText", "PageTitle", "RateButton",
        "RateWatermark", "Review", "YourFeedback"},
       {}},
      {"UnpackingPageResources",
       &UnpackingPageResources::Keys,
       &UnpackingPageResources::GetString,
       {"AccessDeniedMessage", "ArchiveCheckFailedText", "ArchiveEndsEarlyText", "CompletedMessageTitlePattern",
        "CurrentUnpackingFilePattern", "DamagedEntriesPattern", "DamagedEntryPattern", "DamagedMessageTitlePattern",
        "RenamedEntryPattern", "TooLongEntriesPattern", "UnpackedEntriesPattern", "UnpackedEntryText",
        "UnpackingDamagedPattern", "WrittenEntriesPattern", "WrittenEntryText",
        "DiskFullKeptPattern", "DiskFullRemovedPattern",
        "DataFolderFullPattern", "NotRememberedPattern",
        "LongPathMessage", "OKLabel", "OutputFolderLabel", "PageTitle",
        "PasswordMessageText", "PasswordMessageTitle", "ReadAgainLabel", "ReadingArchivePattern",
        "ReadingArchiveText", "ReadingStoppedText", "RecentListNotSavedText", "RenamedEntriesPattern",
        "SelectAllLabel", "SelectLabel",
        "SkippedEntriesPattern", "StartLabel",
        "StopLabel", "SubFolderLabel", "UndoSelectionLabel", "UnlistedEntriesPattern", "UnlistedEntryText",
        "UnpackingCanceledSuccesfullyText",
        "UnpackingCompletedSuccesfullyText", "UnpackingErrorText", "UnpackingMemoryLimitPattern",
        "UnpackingStoppedInFolderPattern", "UnpackingStoppedPattern", "UnpackingTimeLimitPattern",
        "WrongPasswordMessageText", "WrongPasswordMessageTitle"},
       {{"CompletedMessageTitlePattern", {"{0}"}},
        {"CurrentUnpackingFilePattern", {"{0}"}},
        {"ReadingArchivePattern", {"{0}", "{1}"}},
        {"DamagedEntriesPattern", {"{0}", "{1}"}},
        {"DamagedEntryPattern", {"{0}"}},
        {"DamagedMessageTitlePattern", {"{0}"}},
        {"RenamedEntryPattern", {"{0}"}},
        {"TooLongEntriesPattern", {"{0}"}},
        {"UnpackedEntriesPattern", {"{0}"}},
        {"UnpackingDamagedPattern", {"{0}"}},
        {"WrittenEntriesPattern", {"{0}"}},
        {"DiskFullKeptPattern", {"{0}"}},
        {"DataFolderFullPattern", {"{0}", "{1}"}},
        {"NotRememberedPattern", {"{0}", "{1}"}},
        {"DiskFullRemovedPattern", {"{0}", "{1}"}},
        {"RenamedEntriesPattern", {"{0}", "{1}"}},
        {"SkippedEntriesPattern", {"{0}"}},
        {"UnlistedEntriesPattern", {"{0}"}},
        {"UnpackingMemoryLimitPattern", {"{0}"}},
        {"UnpackingStoppedInFolderPattern", {"{0}"}},
        {"UnpackingStoppedPattern", {"{0}", "{1}"}},
        {"UnpackingTimeLimitPattern", {"{0}"}}}},
  };
}

// Collects the distinct numbered placeholders of a text: "{1} of {0}, {1}" gives {"{0}", "{1}"}.
// As the result is a set, a text may repeat or reorder them freely. Only digits between the braces
// match, so a form such as "{name}" is not seen.
std::set<std::string> Placeholders(const std::string& text) {
  // Static, so the pattern is compiled once and not for every key of every class.
  static const std::regex placeholder(R"(\{\d+\})");
  std::set<std::string> found;
  // A default-constructed iterator marks the end. The iterator refers into text, which therefore
  // has to live as long as the loop.
  for (std::sregex_iterator it(text.begin(), text.end(), placeholder), end; it != end; ++it)
    found.insert(it->str());
  return found;
}

// Takes a copy, as the classes hand out their key lists by const reference and those must not be
// reordered. Duplicates stay in, so a key listed twice on one side only still makes the comparison
// fail.
std::vector<std::string> Sorted(std::vector<std::string> keys) {
  std::sort(keys.begin(), keys.end());
  return keys;
}

}  // namespace

TEST(LocalizedTextsTests, EachClassDeclaresExactlyItsKeys) {
  // The classes add 17 + 38 + 45 + 10 + 49 keys in table order, which makes the 159 checked at the
  // end. The comparison in the loop finds a key that differs between class and table; the total
  // also catches one added to or removed from both.
  std::size_t total = 0;
  for (const auto& textClass : TextClasses()) {
    SCOPED_TRACE(textClass.name);
    EXPECT_EQ(Sorted(textClass.keys()), Sorted(textClass.expectedKeys));
    total += textClass.keys().size();
  }
  // The given texts and ours: the skipped, too long, renamed, damaged (one and many, how many came out,
  // an archive that ends early or fails its check) and unpacked-before-stop counts, a GNU multi-volume
  // set that cannot be joined, the missing parts of a multi-part archive, files of several archives, the
  // current entry, an unwritable output folder, the recent list that could not be saved (after a pack or
  // an unpack), the open-folder failure, the clear-list question, the engine's limits (time without progress, memory) when they stop
  // an open or an unpack, the key that opens the folder where nothing can click, the entries a listing
  // cannot show (one, many), and the question before an unpacked list is left.
  EXPECT_EQ(total, 159u);
}

TEST(LocalizedTextsTests, EveryKeyHasATextAndPatternsCarryExactlyTheirPlaceholders) {
  for (const auto& textClass : TextClasses()) {
    for (const auto& key : textClass.expectedKeys) {
      // Names class and key in a failure, for example "CommonResources.CloseLabel", as the checks
      // below show only the texts.
      SCOPED_TRACE(std::string(textClass.name) + "." + key);
      std::string text = textClass.getString(key);
      EXPECT_FALSE(text.empty());
      // For "ReadingArchivePattern" the text must hold exactly {0} and {1}. "CloseLabel" has no
      // entry, so its text must hold none. A placeholder missing from the text fails just as an
      // extra one does.
      auto pattern = textClass.patterns.find(key);
      EXPECT_EQ(Placeholders(text),
                pattern == textClass.patterns.end() ? std::set<std::string>{} : pattern->second);
      // Keeps the naming rule in both directions: a key that ends in "Pattern" needs an entry, and
      // a key with an entry has to end in "Pattern".
      EXPECT_EQ(key.ends_with("Pattern"), pattern != textClass.patterns.end());
    }
  }
}

// Reads the files directly instead of through the classes, so a leftover key that no class asks
// for is found as well.
TEST(LocalizedTextsTests, ShippedResourceFilesHoldOnlyKnownKeysAsTexts) {
  for (const auto& textClass : TextClasses()) {
    SCOPED_TRACE(textClass.name);
    // The package folder is a string set at build time. For MainPageResources the path ends in
    // Strings/en/Tarvolin.Resources/MainPageResources.json.
    std::ifstream in(std::string(TARVOLIN_TEST_PACKAGE_DIR) + "/Strings/en/Tarvolin.Resources/" +
                     textClass.name + ".json");
    // Stops the test here, as parsing a stream that did not open would only throw a less clear
    // error. The classes after this one are then not checked.
    ASSERT_TRUE(in) << "resource file missing";
    auto json = nlohmann::json::parse(in);
    std::vector<std::string> fileKeys;
    for (const auto& [key, value] : json.items()) {
      // A nested object or a number under a known key would pass the comparison of keys, so the
      // type of each value is checked too.
      EXPECT_TRUE(value.is_string()) << key;
      fileKeys.push_back(key);
    }
    EXPECT_EQ(Sorted(fileKeys), Sorted(textClass.expectedKeys));
  }
}

TEST(LocalizedTextsTests, KeyFunctionsReadTheTextOfTheirOwnName) {
  // Compares the key function with a lookup by name, which would show a function tied to another
  // key. The misspelled name has to be the same in both.
  EXPECT_EQ(PackingPageResources::RepeatPasswrodText(),
            PackingPageResources::GetString("RepeatPasswrodText"));
  EXPECT_EQ(MainPageResources::CopPathLabel(), MainPageResources::GetString("CopPathLabel"));
  // The same key name in two classes names two different texts.
  EXPECT_NE(PackingPageResources::PageTitle(), UnpackingPageResources::PageTitle());
  // These checks compare the texts, not the keys. Giving both classes the same wording for one of
  // these keys makes the test fail even though each class reads its own file.
  EXPECT_NE(CommonResources::OutputFolderLabel(), UnpackingPageResources::OutputFolderLabel());
  EXPECT_NE(PackingPageResources::CompletedMessageTitlePattern(),
            UnpackingPageResources::CompletedMessageTitlePattern());
}
