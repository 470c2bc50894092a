// The engine bridge as the view models see it: open an archive (one file or the volumes of a
// multi-part archive) into a browsable tree, extract all of it or a selection into a folder, drop the
// open archive, and pack storage items into a new archive. Progress and password requests reach the
// view models through four multicast events: a view model adds its handler in one method and removes
// it by its token in another, from any thread, without disturbing the other subscribers.
#pragma once

#include <any>
#include <memory>
#include <string>
#include <vector>

#include "platform/async/Cancellation.h"
#include "platform/async/Task.h"
#include "platform/core/Event.h"
#include "platform/core/EventArgs.h"
#include "platform/storage/IRandomAccessStream.h"
#include "platform/storage/StorageFile.h"
#include "platform/storage/StorageFolder.h"
#include "workflow/models/ArchiveProgressEventArgs.h"
#include "workflow/models/CreateArchiveSettings.h"
#include "workflow/models/Directory.h"
#include "workflow/models/IFile.h"
#include "workflow/models/OpenArchiveResultInfo.h"
#include "workflow/models/OpenArchiveErrorEventArgs.h"
#include "workflow/models/PasswordEventArgs.h"
#include "workflow/models/ResultInfo.h"

namespace tarvolin::workflow {

using ArchiveProgressEvent = platform::Event<const std::any&, const ArchiveProgressEventArgs&>;
using PasswordEvent = platform::Event<const std::any&, const PasswordEventArgs&>;
using OpenArchiveErrorEvent = platform::Event<const std::any&, const platform::EventArgs&>;

class ITarvolinProvider {
 public:
  virtual ~ITarvolinProvider() = default;

  /// Raised on an engine thread with an empty sender, for unpacking progress.
  virtual ArchiveProgressEvent& ArchiveProgress() = 0;
  /// Raised on an engine thread with an empty sender while an archive is being opened: its
  /// BytesProgress is the archive's bytes read of its size, reported as the reading moves on by a
  /// thousandth, also inside a long entry; Entry is the entry listed last, or empty.
  virtual ArchiveProgressEvent& ReadingProgress() = 0;
  /// Raised on an engine thread with an empty sender, for packing progress.
  virtual ArchiveProgressEvent& PackingProgressChanged() = 0;
  /// Raised on an engine thread when the archive needs a password; the engine waits until a handler
  /// completes the arguments' PasswordTaskSource (an empty text refuses). With no handler added the
  /// request is refused at once.
  virtual PasswordEvent& ArchivePassword() = 0;
  /// Raised when an archive could not be opened (not for the two password outcomes of OpenArchive),
  /// on the thread that awaited the open; the arguments are an OpenArchiveErrorEventArgs.
  virtual OpenArchiveErrorEvent& OpenArchiveErrorOccurred() = 0;

  /// Opens the archive read from `archiveStream` and builds its tree. Never fails: the outcome is
  /// in the result. Resumes on the caller's synchronization context. Cancelling the source stops the
  /// reading (its engine worker ends): the result is then Canceled, and no open error is raised.
  virtual platform::async::Task<OpenArchiveResultInfo> OpenArchive(
      std::shared_ptr<platform::storage::IRandomAccessStream> archiveStream, std::string fileType,
      std::string archiveName,
      std::shared_ptr<platform::async::CancellationTokenSource> cancellationToken = nullptr) = 0;
  /// Opens a multi-part archive from its volumes (any order); null when it cannot be opened or the
  /// source was cancelled (which raises no open error).
  virtual platform::async::Task<std::shared_ptr<Directory>> OpenMultipartArchive(
      std::vector<std::shared_ptr<platform::storage::StorageFile>> multiparts,
      std::shared_ptr<platform::async::CancellationTokenSource> cancellationToken = nullptr) = 0;
  /// Extracts the whole open archive into `outputFodler`. Cancelling the source stops the run.
  virtual platform::async::Task<ResultInfo> UnpackAll(
      std::shared_ptr<platform::storage::StorageFolder> outputFodler,
      std::shared_ptr<platform::async::CancellationTokenSource> cancellationToken) = 0;
  /// Extracts the chosen files and folders (with their subtrees) of the open archive.
  virtual platform::async::Task<ResultInfo> UnpackSelected(
      std::vector<std::shared_ptr<IFile>> files,
      std::shared_ptr<platform::storage::StorageFolder> outputFodler,
      std::shared_ptr<platform::async::CancellationTokenSource> cancellationToken) = 0;
  /// Drops (and closes) the open archive and forgets the remembered password.
  virtual void ClearProvider() = 0;
  /// Packs the settings' items into its save file in its format; `password` (empty for none) needs
  /// a format that can encrypt.
  virtual platform::async::Task<ResultInfo> Archiving(
      const CreateArchiveSettings& createArchiveSettings,
      std::shared_ptr<platform::async::CancellationTokenSource> cancelTokenSource, std::string password) = 0;
};

}  // namespace tarvolin::workflow
