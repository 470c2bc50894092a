#include "services/banners/ImageCacher.h"

#include <cctype>
#include <map>
#include <mutex>

#include "platform/async/Tasks.h"
#include "platform/core/FileUri.h"
#include "platform/net/BackgroundDownloader.h"
#include "platform/storage/ApplicationData.h"
#include "platform/storage/StorageFolder.h"
#include "platform/ui/Image.h"

namespace tarvolin::services::banners {

namespace {

std::mutex cacherMutex;
std::shared_ptr<ImageCacher> cacherInstance;

/// Whether the file reads as a picture the banner strip can show.
bool IsPicture(const std::filesystem::path& file) { return platform::ui::ReadPictureSize(file.string()).has_value(); }

std::string LowerName(std::string text) {
  for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

std::shared_ptr<ImageCacher> ImageCacher::Instance() {
  std::lock_guard lock(cacherMutex);
  if (!cacherInstance)
    cacherInstance = std::make_shared<ImageCacher>(platform::storage::ApplicationData::Current()->LocalFolder()->Path());
  return cacherInstance;
}

void ImageCacher::SetInstance(std::shared_ptr<ImageCacher> value) {
  std::lock_guard lock(cacherMutex);
  cacherInstance = std::move(value);
}

ImageCacher::ImageCacher(std::filesystem::path localFolder, std::shared_ptr<platform::async::Clock> clock)
    : folder_(std::move(localFolder) / BannersFolder / BannerImageFolderName),
      clock_(std::move(clock)),
      initializeTask_(InitializeAsync()) {}

platform::async::Task<> ImageCacher::InitializeAsync() {
  auto folder = folder_;
  return platform::async::Run([folder] {
    std::filesystem::create_directories(folder);
    // Temporary files of downloads a process did not live to finish.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      std::error_code ignored;
      if (platform::net::BackgroundDownloader::IsTemporaryName(entry.path().filename().string()))
        std::filesystem::remove(entry.path(), ignored);
    }
  });
}

std::string ImageCacher::FileNameOf(const std::string& imageUri) {
  auto slash = imageUri.rfind('/');
  std::string segment = slash == std::string::npos ? imageUri : imageUri.substr(slash + 1);
  for (auto& c : segment) {
    unsigned char u = static_cast<unsigned char>(c);
    if (!(std::isalnum(u) && u < 0x80) && c != '.' && c != '_' && c != '-') c = '_';
  }
  if (segment.size() > MaxSegmentLength) segment.resize(MaxSegmentLength);
  return BannerImageCacheKey + segment;
}

platform::async::Task<std::vector<std::string>> ImageCacher::SaveImagesAsync(std::vector<std::string> remoteImageLinks) {
  co_await initializeTask_.ConfigureAwait(false);
  auto locking = folderLock_.LockAsync();
  auto releaser = co_await locking.ConfigureAwait(false);
  std::map<std::string, std::string> stored;  // lower-case name -> name on disk
  for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
    auto name = entry.path().filename().string();
    if (!entry.is_regular_file() || platform::net::BackgroundDownloader::IsTemporaryName(name)) continue;
    // A kept file that is no picture (damaged since, or kept by an earlier version) would fail to show
    // for good: it goes, and is fetched again.
    if (!IsPicture(entry.path())) {
      std::error_code ignored;
      std::filesystem::remove(entry.path(), ignored);
      continue;
    }
    stored.emplace(LowerName(name), name);
  }
  std::vector<platform::async::Task<>> downloads;
  for (auto& link : remoteImageLinks) {
    auto name = FileNameOf(link);
    auto key = LowerName(name);
    if (auto found = stored.find(key); found != stored.end()) {
      link = platform::ToFileUri(folder_ / found->second);
      continue;
    }
    // Started once per name: a second address of this call with the same name shares the file.
    stored.emplace(key, name);
    downloads.push_back(SaveImageAsync(link, folder_ / name));
    link = platform::ToFileUri(folder_ / name);
  }
  if (!downloads.empty()) {
    auto all = platform::async::WhenAll(std::move(downloads));
    co_await all.ConfigureAwait(false);
  }
  releaser->Dispose();
  co_return remoteImageLinks;
}

platform::async::Task<> ImageCacher::SaveImageAsync(std::string imageUri, std::filesystem::path destinationFile) {
  // The answer lands under a temporary name and takes the picture's name only once it reads as one:
  // a server's error page sent with a success status never sits in the cache as a picture.
  auto received = destinationFile.parent_path() /
                  ("." + destinationFile.filename().string() + platform::net::BackgroundDownloader::TemporarySuffix + "check");
  std::error_code ignored;
  try {
    platform::net::BackgroundDownloader downloader(clock_);
    auto downloading = downloader.DownloadAsync(std::move(imageUri), received);
    co_await downloading.ConfigureAwait(false);
    if (IsPicture(received)) std::filesystem::rename(received, destinationFile);
  } catch (const std::exception&) {
    // The picture then fails to load where it is shown, and the next list fetches it again.
  }
  std::filesystem::remove(received, ignored);
}

}  // namespace tarvolin::services::banners
