#include "workflow/providers/AccessListKeeper.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "platform/core/Exceptions.h"
#include "platform/storage/AppDataPaths.h"
#include "platform/storage/ApplicationData.h"
#include "platform/storage/SharedFile.h"
#include "platform/storage/StorageApplicationPermissions.h"
#include "workflow/navigation/NavigationHistoryStorageProvider.h"
#include "workflow/providers/RecentProvider.h"

namespace tarvolin::workflow {

namespace storage = platform::storage;

namespace {

/// The text of a store ("" when there is none); a store that is there but can't be read throws: what
/// it refers to can't be known.
std::string StoreText(const std::filesystem::path& path) {
  std::error_code error;
  auto status = std::filesystem::status(path, error);
  if (status.type() == std::filesystem::file_type::not_found) return {};
  std::ifstream in(path, std::ios::binary);
  if (error || !in) throw platform::IOException(path.string() + " can't be read.");
  std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) throw platform::IOException(path.string() + " can't be read.");
  return text;
}

/// The texts that may name a token: tokens are GUID texts, so a token is referred to when one of them
/// holds it, whatever the format around it. Throws when one of the stores that may name one could not
/// be read whole, in this run or now.
std::vector<std::string> ReferringTexts(bool withRecents) {
  std::vector<std::string> texts;
  auto local = storage::AppDataPaths::LocalFolder();
  if (withRecents) texts.push_back(StoreText(local / RecentProvider::RecentsOperationsKey));
  texts.push_back(StoreText(local / NavigationHistoryStorageProvider::NavigationStackStorageKey));
  auto& settings = storage::ApplicationData::Current()->LocalSettings()->Values();
  if (!settings.ReadProblem().empty() || !settings.DamageNotice().empty())
    throw platform::IOException("The settings could not be read whole in this run.");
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
  if (token.empty()) return false;
  try {
    return Mentions(ReferringTexts(false), token);
  } catch (const std::exception&) {
    return true;  // unknown counts as referred to: nothing is released on a guess
  }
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
    storage::StorageWarnings::Report(std::string("Files no longer used are kept for now: ") + error.what());
    return 0;
  }
}

}  // namespace tarvolin::workflow
