#include "workflow/providers/ShareProvider.h"

#include <filesystem>
#include <utility>

#include "foundation/application/IApplicationInfo.h"
#include "foundation/injection/Factory.h"
#include "platform/system/StoreLinks.h"
#include "workflow/resources/MainPageResources.h"

namespace tarvolin::workflow {

namespace {

// One pass over the pattern, so braces inside the inserted texts stay as they are.
std::string Format(const std::string& pattern, const std::string& first, const std::string& second = {}) {
  std::string out;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern.compare(i, 3, "{0}") == 0) {
      out += first;
      i += 2;
    } else if (pattern.compare(i, 3, "{1}") == 0) {
      out += second;
      i += 2;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

}  // namespace

ShareProvider& ShareProvider::Instance() {
  // The manager must outlive the provider, whose destruction at exit unsubscribes from it.
  (void)platform::system::DataTransferManager::GetForCurrentView();
  static ShareProvider instance;
  return instance;
}

ShareProvider::~ShareProvider() { UnRegisterService(); }

void ShareProvider::RegisterService() {
  auto& manager = platform::system::DataTransferManager::GetForCurrentView();
  UnRegisterService();
  auto token = manager.DataRequested.Add(
      [this](platform::system::DataTransferManager& sender, const platform::system::DataRequestedEventArgs& e) {
        OnDataRequested(sender, e);
      });
  std::lock_guard lock(mutex_);
  dataRequestedToken_ = token;
}

void ShareProvider::UnRegisterService() {
  platform::EventToken token;
  {
    std::lock_guard lock(mutex_);
    token = std::exchange(dataRequestedToken_, 0);
  }
  if (token != 0) platform::system::DataTransferManager::GetForCurrentView().DataRequested.Remove(token);
}

void ShareProvider::SetShareArchive(std::shared_ptr<platform::storage::StorageFile> file) {
  std::lock_guard lock(mutex_);
  archive_ = std::move(file);
}

std::shared_ptr<platform::storage::StorageFile> ShareProvider::ShareArchive() const {
  std::lock_guard lock(mutex_);
  return archive_;
}

std::string ShareProvider::StoreLinkPattern() const {
  std::lock_guard lock(mutex_);
  return storeLinkPattern_;
}

void ShareProvider::SetStoreLinkPattern(std::string pattern) {
  std::lock_guard lock(mutex_);
  storeLinkPattern_ = std::move(pattern);
}

void ShareProvider::OnDataRequested(platform::system::DataTransferManager&,
                                    const platform::system::DataRequestedEventArgs& arguments) {
  GetShareContent(arguments.Request());
}

void ShareProvider::GetShareContent(platform::system::DataRequest& request) {
  auto applicationInfo = foundation::Factory::CommonFactory().GetInstance<foundation::application::IApplicationInfo>();
  auto& data = request.Data();
  data.Properties().Title = applicationInfo->ApplicationInternalName();

  // An archive deleted or moved since it was made is left out rather than offered as a broken item.
  if (auto archive = ShareArchive()) {
    std::error_code error;
    if (std::filesystem::is_regular_file(archive->Path(), error)) data.SetStorageItems({archive->Path()});
  }

  const std::string campaign =
      applicationInfo->DeviceType() == foundation::application::DeviceType::Mobile ? mobileCid : desktopCid;
  std::string link;
  if (auto pattern = StoreLinkPattern(); !pattern.empty()) {
    link = Format(pattern, campaign);
  } else {
    auto storeLink = applicationInfo->StoreLink();
    storeLink += (storeLink.find('?') == std::string::npos ? "?" : "&") + Format("cid={0}", campaign);
    // A store link leads somewhere only through the store's web page, where its address is set; else
    // it is left out, since all it would show is the package's internal identity.
    if (auto web = platform::system::StoreLinks::ToWebAddress(storeLink)) link = *web;
  }
  // The text names the application as people know it.
  auto text = Format(MainPageResources::ShareTextPattern(), applicationInfo->ApplicationInternalName());
  data.SetText(link.empty() ? text : Format(shareTextPattern, text, link));
}

}  // namespace tarvolin::workflow
