// ImageCacher: the banner images, kept in the local folder "Banners/BannerImages" so that a banner is
// shown from a local file and each image is fetched once. An image's file is "BannerImage_" and the
// last segment of its address (the text after the last "/"), every character but letters, digits,
// ".", "_" and "-" made "_", cut at 100 characters: an address can't name a file outside the folder.
// Files are matched by name, ignoring case, and never expire.
//
// SaveImagesAsync turns a list of image addresses into the file addresses of their local files,
// downloading the ones not yet stored (in parallel; addresses of one call that share a file name are
// downloaded once and share the file). Only a picture (a PNG, JPEG or GIF whose header reads) is kept:
// a failed download, or an answer that is no picture, leaves no file, so the banner's picture fails to
// load and the next call fetches it again; a kept file that no longer reads as a picture is deleted and
// fetched again. Calls are serialized, downloads included.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/threading/AsyncLock.h"
#include "platform/async/Clock.h"
#include "platform/async/Task.h"

namespace tarvolin::services::banners {

class ImageCacher {
 public:
  static constexpr const char* BannersFolder = "Banners";
  static constexpr const char* BannerImageFolderName = "BannerImages";
  static constexpr const char* BannerImageCacheKey = "BannerImage_";
  static constexpr std::size_t MaxSegmentLength = 100;

  /// The process's cache, in the local folder; made on first use.
  static std::shared_ptr<ImageCacher> Instance();
  /// Replaces the process's cache (tests: a new data folder); null makes a new one at the next use.
  static void SetInstance(std::shared_ptr<ImageCacher> instance);

  /// A cache over `localFolder`'s "Banners/BannerImages", prepared at once (on the thread pool).
  explicit ImageCacher(std::filesystem::path localFolder, std::shared_ptr<platform::async::Clock> clock = nullptr);

  /// The addresses of the local files of `remoteImageLinks`, in order (see above). Faults when the
  /// folder can't be prepared.
  platform::async::Task<std::vector<std::string>> SaveImagesAsync(std::vector<std::string> remoteImageLinks);

  /// The file name of an image address.
  static std::string FileNameOf(const std::string& imageUri);
  const std::filesystem::path& Folder() const { return folder_; }

 private:
  platform::async::Task<> InitializeAsync();
  platform::async::Task<> SaveImageAsync(std::string imageUri, std::filesystem::path destinationFile);

  std::filesystem::path folder_;
  std::shared_ptr<platform::async::Clock> clock_;
  foundation::AsyncLock folderLock_;
  platform::async::Task<> initializeTask_;
};

}  // namespace tarvolin::services::banners
