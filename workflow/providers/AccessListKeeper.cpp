#include "workflow/providers/AccessListKeeper.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "platform/storage/AppDataPaths.h"
#include "platform/storage/ApplicationData.h"
#include "platform/storage/SharedFile.h"
#include "platform/storage/StorageApplicationPermissions.h"
#include "workflow/navigation/NavigationHistoryStorageProvider.h"
#include "workflow/providers/RecentProvider.h"

namespace tarvolin::workflow {

namespace storage = platform::storage;

namespace {

std::string FileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/// The texts that may name a token: tokens are GUID texts, so a token is referred to when one of them
/// holds it, whatever the format around it.
std::vector<std::string> ReferringTexts(bool withRecents) {
  std::vector<std::string> texts;
  auto local = storage::AppDataPaths::LocalFolder();
  if (withRecents) texts.push_back(FileText(local / RecentProvider::RecentsOperationsKey));
  texts.push_back(FileText(local / NavigationHistoryStorageProvider::NavigationStackStorageKey));
  auto& settings = storage::ApplicationData::Current()->LocalSettings()->Values();
  for (const auto& key : settings.Keys())
    if (auto text = settings.Lookup(key).TryGet<std::string>()) texts.push_back(*text);
  return texts;
}

bool Mentions(const std::vector<std::string>& texts, const std::string& token) {
  for (const auto& text : texts)
    if (text.find(token) != std::string::npos) return true;
  return false;
}

}  // namespace

bool AccessListKeeper::IsReferencedOutsideRecents(const std::string& token) {
  return !token.empty() && Mentions(ReferringTexts(false), token);
}

std::size_t AccessListKeeper::ReleaseUnreferenced() {
  try {
    auto list = storage::StorageApplicationPermissions::FutureAccessList();
    list->SetReferenceSource([] {
      auto texts = std::make_shared<std::vector<std::string>>(ReferringTexts(true));
      return [texts](const std::string& token) { return Mentions(*texts, token); };
    });
    auto texts = ReferringTexts(true);
    return list->ReleaseUnreferenced([&](const std::string& token) { return Mentions(texts, token); });
  } catch (const std::exception& error) {
    storage::StorageWarnings::Report(std::string("Files no longer used could not be forgotten: ") + error.what());
    return 0;
  }
}

}  // namespace tarvolin::workflow
