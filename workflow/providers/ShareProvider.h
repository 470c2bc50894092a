// Answers the share panel's requests: the last archive the user created (while it still exists) and
// a text with a link to the application's store page. The archive is set after a packing run and
// cleared by the pages that start new work; it is not kept across runs.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "platform/core/Event.h"
#include "platform/storage/StorageFile.h"
#include "platform/system/DataTransferManager.h"
#include "workflow/engine/IShareArchiveHolder.h"

namespace tarvolin::workflow {

class ShareProvider final : public IShareArchiveHolder {
 public:
  static constexpr const char* shareTextPattern = "{0}\n\n{1}";
  static constexpr const char* desktopCid = "shared-win10";
  static constexpr const char* mobileCid = "shared-WP";

  /// The process-wide provider, created on first use (also under concurrent first use).
  static ShareProvider& Instance();

  ShareProvider() = default;
  ~ShareProvider() override;
  ShareProvider(const ShareProvider&) = delete;
  ShareProvider& operator=(const ShareProvider&) = delete;

  /// Subscribes to the current view's share requests, exactly once however often it is called.
  /// UI thread.
  void RegisterService();
  void UnRegisterService();

  /// The archive offered from now on; null clears it. Any thread.
  void SetShareArchive(std::shared_ptr<platform::storage::StorageFile> file) override;
  std::shared_ptr<platform::storage::StorageFile> ShareArchive() const;

  /// The store link with "{0}" standing for the campaign; by default the application's store link
  /// with a "cid" query parameter. A deployment may set its own.
  std::string StoreLinkPattern() const;
  void SetStoreLinkPattern(std::string pattern);

  /// The share panel's request, on the UI thread.
  void OnDataRequested(platform::system::DataTransferManager& sender,
                       const platform::system::DataRequestedEventArgs& arguments);

 protected:
  /// Fills `request`: the application's name as title, the archive when it still exists, and the text.
  void GetShareContent(platform::system::DataRequest& request);

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<platform::storage::StorageFile> archive_;
  std::string storeLinkPattern_;
  platform::EventToken dataRequestedToken_ = 0;
};

}  // namespace tarvolin::workflow
