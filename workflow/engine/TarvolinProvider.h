// The only code that drives the archive engine. It keeps the one open archive of the application (so
// every view model extracts from the archive the unpacking page opened), the engine's password
// callback for the whole run of the process, and turns the engine's operations into awaitable
// results: the archive tree after an open, a ResultInfo after an unpack or pack run. Progress and
// password requests are raised, on the engine's threads, to whatever handlers the view models added;
// they post to the user-interface thread themselves. Progress is coalesced to reports that show a
// change of at least a thousandth (of the entries, or of the current entry's bytes), so a run of
// 100,000 small entries raises about a thousand; every engine report still checks cancellation.
// Engine failures end in the result, never as an exception, except where the bridge's own
// preparation fails. Runs are started one at a time by the view models; the bridge does not
// serialise them.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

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
  /// Cancels the runs still going and removes every handler: nothing is raised from then on. The
  /// runs keep what they use alive until they end, and their tasks still complete (as Canceled
  /// results), so the provider may be dropped at any moment, also mid-run.
  ~TarvolinProvider() override;
  TarvolinProvider(const TarvolinProvider&) = delete;
  TarvolinProvider& operator=(const TarvolinProvider&) = delete;

  ArchiveProgressEvent& ArchiveProgress() override;
  ArchiveProgressEvent& ReadingProgress() override;
  ArchiveProgressEvent& PackingProgressChanged() override;
  PasswordEvent& ArchivePassword() override;
  OpenArchiveErrorEvent& OpenArchiveErrorOccurred() override;

  platform::async::Task<OpenArchiveResultInfo> OpenArchive(
      std::shared_ptr<platform::storage::IRandomAccessStream> archiveStream, std::string fileType,
      std::string archiveName,
      std::shared_ptr<platform::async::CancellationTokenSource> cancellationToken = nullptr) override;
  platform::async::Task<std::shared_ptr<Directory>> OpenMultipartArchive(
      std::vector<std::shared_ptr<platform::storage::StorageFile>> multiparts,
      std::shared_ptr<platform::async::CancellationTokenSource> cancellationToken = nullptr) override;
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

  /// Everything a run touches (defined with the runs). Runs, the engine's callbacks and their
  /// continuations hold it, or a weak reference, never the provider itself.
  struct Core;

 private:
  std::shared_ptr<Core> core_;
};

/// Whether `line`, as a run writes it to standard error, only records what the run's completion
/// message already says (its damaged and skipped entries): such lines belong in the log, not in a
/// second message on the screen.
bool IsRunRecordLine(std::string_view line);

}  // namespace tarvolin::workflow
