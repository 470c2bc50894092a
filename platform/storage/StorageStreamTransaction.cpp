/*
 * Ends a transaction once, either by renaming the temporary file over the target or by deleting
 * it. Commit and Dispose share finished_ under mutex_, so whichever gets there first decides and a
 * later Dispose does nothing.
 */
#include "platform/storage/StorageStreamTransaction.h"

#include <unistd.h>

#include "platform/async/Tasks.h"
#include "platform/core/Exceptions.h"
#include "platform/storage/detail/FileIo.h"

namespace tarvolin::platform::storage {

StorageStreamTransaction::StorageStreamTransaction(detail::ItemPlace target, std::filesystem::path temporary,
                                                   std::shared_ptr<FileRandomAccessStream> stream)
    : target_(std::move(target)), temporary_(std::move(temporary)), stream_(std::move(stream)) {}

StorageStreamTransaction::~StorageStreamTransaction() { Dispose(); }

void StorageStreamTransaction::Commit() {
  std::lock_guard lock(mutex_);
  if (finished_) throw ObjectDisposedException("The transaction has already ended.");
  try {
    stream_->Flush();
    stream_->Dispose();
    target_.EnsureConfined();
    // The rename comes last, so the target's name still leads to the old content until the new
    // content is flushed and closed.
    detail::RenameItem(temporary_, target_.path, true);
    finished_ = true;
  } catch (...) {
    stream_->Dispose();
    ::unlink(temporary_.c_str());
    finished_ = true;
    throw;
  }
}

async::Task<> StorageStreamTransaction::CommitAsync() {
  // The captured shared_ptr keeps the transaction alive until the pool thread is done.
  return async::Run([self = shared_from_this()] { self->Commit(); });
}

void StorageStreamTransaction::Dispose() {
  std::lock_guard lock(mutex_);
  if (finished_) return;
  finished_ = true;
  stream_->Dispose();
  ::unlink(temporary_.c_str());
}

}  // namespace tarvolin::platform::storage
