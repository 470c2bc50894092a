// PublisherProvider: the device id every application of the publisher reports, kept in the file
// "PublisherInfo" of the publisher cache folder "InstalledApplications" and copied into the local
// setting "DeviceId" so that it survives the loss of the shared file. The id comes from the shared file,
// else from the setting, else it is a new GUID; whichever was used is then written to both.
//
// The shared file holds other applications' entries too, so it is written with care: a file that
// can't be read, is over 1 MiB or doesn't deserialize is never written over, and a rewrite goes to a
// temporary file renamed over "PublisherInfo" in which only the device id is put: every other byte
// (other applications' entries, their date forms and escapes) goes back as it was read, and a file that
// already holds the id is not written at all. A file that names no device (an all-zero id) keeps its
// list and gets the setting's id. A non-empty file that doesn't deserialize fails
// GetPublisherInformation (and UpdateApplicationData).
#pragma once

#include <memory>
#include <mutex>
#include <optional>

#include "platform/async/Task.h"
#include "services/promotion/PublisherInformation.h"

namespace tarvolin::services::promotion {

class PublisherProvider : public std::enable_shared_from_this<PublisherProvider> {
 public:
  static constexpr const char* SharedFolderName = "InstalledApplications";
  static constexpr const char* PublisherInfoFileName = "PublisherInfo";
  static constexpr const char* DeviceIdSettingsKey = "DeviceId";
  static constexpr std::size_t MaxFileSize = 1024 * 1024;

  /// The process's provider, created on first use. Any thread.
  static std::shared_ptr<PublisherProvider> Instance();
  /// Replaces the process's provider (tests: a fresh one stands for a new run); null: a new one on
  /// the next Instance().
  static void SetInstance(std::shared_ptr<PublisherProvider> provider);

  PublisherProvider() = default;

  /// Settles the device identity in memory, in the setting and in the shared file. Completes on a
  /// thread-pool thread; fails when the shared file does not deserialize.
  platform::async::Task<> UpdateApplicationData();
  /// The identity once loaded or chosen; else the shared file's (read once: overlapping first calls
  /// share one read), or null when there is none. Completes on a thread-pool thread.
  platform::async::Task<std::shared_ptr<const PublisherInformation>> GetPublisherInformation();

 private:
  struct FileState;
  platform::async::Task<std::shared_ptr<const PublisherInformation>> LoadAsync();
  platform::async::Task<> RewritePublisherInformation(std::shared_ptr<const PublisherInformation> information);
  static std::shared_ptr<const PublisherInformation> TryToGeneratePublisherInformationFromSettings();
  static void UpdateSettingsInformation(const PublisherInformation& information);

  std::mutex mutex_;
  std::shared_ptr<const PublisherInformation> publisherInformation_;
  std::optional<platform::async::Task<std::shared_ptr<const PublisherInformation>>> loading_;
  // Set when the shared file was there but couldn't be read whole or deserialized: never written then.
  bool fileUntouchable_ = false;
};

}  // namespace tarvolin::services::promotion
