// The only code that drives the archive engine. It keeps the one open archive of the application (so
// every view model extracts from the archive the unpacking page opened), the engine's password
// callback for the whole run of the process, and turns the engine's operations into awaitable
// results: the archive tree after an open, a ResultInfo after an unpack or pack run. Progress and
// password requests are passed on, on the engine's threads, to whatever handler the view models set;
// they post to the user-interface thread themselves. Engine failures end in the result, never as an
// exception, except where the bridge's own preparation fails. Runs are started one at a time by the
// view models; the bridge does not serialise them.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/archive/Archive.h"
#include "platform/archive/ArchiveEntry.h"
#include "platform/archive/ArchiveFactory.h"
#include "platform/archive/ArchivePasswordCallback.h"
#include "workflow/engine/IFileExplorerProvider.h"
#include "workflow/engine/IShareArchiveHolder.h"
#include "workflow/engine/ITarvolinProvider.h"

namespace tarvolin::workflow {

class TarvolinProvider : public ITarvolinProvider {
 public:
  /// Services left null are taken from the common factory when a run needs them: the tree builder
  /// must be bound there; the archive of a pack run is handed to the bound share holder, if any.
  /// The per-extension counts go to GoogleAnalyticsProvider::Instance().
  explicit TarvolinProvider(std::shared_ptr<IFileExplorerProvider> explorer = nullptr,
                            std::shared_ptr<IShareArchiveHolder> share = nullptr);
  ~TarvolinProvider() override;
  TarvolinProvider(const TarvolinProvider&) = delete;
  TarvolinProvider& operator=(const TarvolinProvider&) = delete;

  ArchiveProgressEventHandler ArchiveProgress() const override;
  void SetArchiveProgress(ArchiveProgressEventHandler handler) override;
  ArchiveProgressEventHandler PackingProgressChanged() const override;
  void SetPackingProgressChanged(ArchiveProgressEventHandler handler) override;
  PasswordEventHandler ArchivePassword() const override;
  void SetArchivePassword(PasswordEventHandler handler) override;
  platform::EventHandler<platform::EventArgs> OpenArchiveErrorOccurred() const override;
  void SetOpenArchiveErrorOccurred(platform::EventHandler<platform::EventArgs> handler) override;

  platform::async::Task<OpenArchiveResultInfo> OpenArchive(
      std::shared_ptr<platform::storage::IRandomAccessStream> archiveStream, std::string fileType,
      std::string archiveName) override;
  platform::async::Task<std::shared_ptr<Directory>> OpenMultipartArchive(
      std::vector<std::shared_ptr<platform::storage::StorageFile>> multiparts) override;
  platform::async::Task<ResultInfo> UnpackAll(
      std::shared_ptr<platform::storage::StorageFolder> outputFodler,
      std::shared_ptr<platform::async::CancellationTokenSource> cancellationToken) override;
  platform::async::Task<ResultInfo> UnpackSelected(
      std::vector<std::shared_ptr<IFile>> files,
      std::shared_ptr<platform::storage::StorageFolder> outputFodler,
      std::shared_ptr<platform::async::CancellationTokenSource> cancellationToken) override;
  void ClearProvider() override;
  platform::async::Task<ResultInfo> Archiving(
      const CreateArchiveSettings& createArchiveSettings,
      std::shared_ptr<platform::async::CancellationTokenSource> cancelTokenSource,
      std::string password) override;

 private:
  std::future<std::string> PasswordCb();
  platform::async::Task<OpenArchiveResultInfo> OpenInputs(
      std::vector<platform::archive::ArchivePartInput> parts, std::string archiveName, bool volumes,
      std::string fileType = {});
  platform::async::Task<ResultInfo> Unpack(
      std::vector<platform::archive::ArchiveEntry> entries,
      std::shared_ptr<platform::storage::StorageFolder> outputFodler,
      std::shared_ptr<platform::async::CancellationTokenSource> cancellationToken);
  void RaiseOpenArchiveErrorOccurred();
  void SendFilesFormats(const char* category, const platform::archive::ExtensionCountMap& counts);
  std::shared_ptr<IFileExplorerProvider> Explorer();

  mutable std::mutex mutex_;
  std::shared_ptr<platform::archive::ArchivePasswordCallback> callback_;
  platform::EventToken passwordToken_ = 0;
  std::shared_ptr<platform::archive::Archive> currentArchive_;
  std::shared_ptr<IFileExplorerProvider> explorer_;
  std::shared_ptr<IShareArchiveHolder> share_;
  ArchiveProgressEventHandler archiveProgress_;
  ArchiveProgressEventHandler packingProgressChanged_;
  PasswordEventHandler archivePassword_;
  platform::EventHandler<platform::EventArgs> openArchiveErrorOccurred_;
};

}  // namespace tarvolin::workflow
