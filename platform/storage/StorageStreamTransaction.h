// StorageStreamTransaction: writes a file's new content beside it and swaps it in only on Commit, so
// the file holds its old content or the whole new one, never a part, whatever happens in between (a
// failed serializer, a full disk, a crash). Disposing without committing throws the new content away.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>

#include "platform/async/Task.h"
#include "platform/core/IDisposable.h"
#include "platform/storage/FileRandomAccessStream.h"
#include "platform/storage/detail/ItemPlace.h"

namespace tarvolin::platform::storage {

class StorageStreamTransaction final : public IDisposable,
                                       public std::enable_shared_from_this<StorageStreamTransaction> {
 public:
  StorageStreamTransaction(detail::ItemPlace target, std::filesystem::path temporary,
                           std::shared_ptr<FileRandomAccessStream> stream);
  ~StorageStreamTransaction() override;

  /// The stream of the new content (empty at first). Closed by Commit and Dispose.
  std::shared_ptr<IRandomAccessStream> Stream() const { return stream_; }

  /// Commits on the calling thread: syncs the new content, closes the stream and renames it over the
  /// target. On failure the target is unchanged and the transaction can only be disposed.
  void Commit();
  /// Commit on the thread pool.
  async::Task<> CommitAsync();

  /// Throws the new content away unless it was committed. Idempotent.
  void Dispose() override;

 private:
  std::mutex mutex_;
  detail::ItemPlace target_;
  std::filesystem::path temporary_;
  std::shared_ptr<FileRandomAccessStream> stream_;
  bool finished_ = false;
};

}  // namespace tarvolin::platform::storage
