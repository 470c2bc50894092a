/*
 * Runs the extractions of an opened archive and remembers how the last one failed. Unpack copies
 * the input list and returns an operation whose body chooses between the engine in this process
 * and a worker, and for a worker between the decoded copy and the raw inputs. Output is staged
 * inside the destination and then moved into place, except for archives built by ForRun, which
 * write straight to the folder they are given. mutex_ guards the inputs, the decoded copy and the
 * last error, and is not held while an engine runs.
 */
#include "platform/archive/Archive.h"

#include <functional>

#include "platform/archive/ArchiveException.h"
#include "platform/archive/EngineWorker.h"
#include "platform/archive/detail/InProcessEngine.h"
#include "platform/archive/detail/PathRules.h"
#include "platform/archive/detail/Staging.h"
#include "platform/archive/worker/ArchiveAccess.h"
#include "platform/archive/worker/WorkerClient.h"

namespace tarvolin::platform::archive {

Archive::Archive(std::vector<std::shared_ptr<IArchiveInput>> inputs, std::shared_ptr<ArchivePasswordCallback> callback,
                 ArchiveEntryList entries, std::string fileType)
    : inputs_(std::move(inputs)),
      callback_(std::move(callback)),
      entries_(std::move(entries)),
      fileType_(std::move(fileType)) {}

ArchiveError Archive::LastExceptionErrorCode() const {
  std::lock_guard lock(mutex_);
  return lastError_;
}

std::string Archive::LastExceptionMessage() const {
  std::lock_guard lock(mutex_);
  return lastMessage_;
}

void Archive::SetLastError(ArchiveError code, std::string message) {
  {
    std::lock_guard lock(mutex_);
    lastError_ = code;
    lastMessage_ = std::move(message);
  }
  // Called after the lock is released, so a callback that asks this archive for its last error
  // does not deadlock.
  if (callback_) callback_->SetLastExceptionErrorCode(code);
}

void Archive::Close() {
  std::lock_guard lock(mutex_);
  inputs_.clear();
  decodedCopy_.reset();
}

bool Archive::HasDecodedCopy() const {
  std::lock_guard lock(mutex_);
  return decodedCopy_ != nullptr;
}

std::shared_ptr<IArchiveInput> Archive::CurrentDecodedCopy(const std::vector<std::shared_ptr<IArchiveInput>>& inputs) {
  std::lock_guard lock(mutex_);
  if (!decodedCopy_) return nullptr;
  // A file written to since the open is decoded again: its runs extract what it holds now, as
  // they would without the copy.
  if (inputs.size() == 1 && detail::FileStamp::Of(inputs.front()->Descriptor()) == decodedFrom_) return decodedCopy_;
  // Drops only this reference; a run already reading the copy holds its own.
  decodedCopy_.reset();
  return nullptr;
}

// Returns the count and the largest size, where size 0 means unknown. Files of 10, 0 and 30 bytes
// give {3, 0}; if the middle one is a folder, the result is {3, 30}.
std::pair<std::uint64_t, std::uint64_t> Archive::Selection(const std::vector<ArchiveEntry>& items) const {
  if (hasSelectedOverride_) return {selectedOverride_, 0};
  std::uint64_t count = 0, largest = 0;
  bool unknownSize = false;
  for (const auto& entry : entries_) {
    if (!detail::IsSelected(items, detail::NormalizePath(entry.Path))) continue;
    ++count;
    largest = std::max(largest, entry.Size);
    if (!entry.IsDir && entry.Size == 0) unknownSize = true;
  }
  return {count, unknownSize ? 0 : largest};
}

namespace {

/// Runs the engine into a hidden folder of its own in the destination and moves what it finished into
/// place, however the run ended (a stopped or failed run keeps what it had written, as it always has).
void UnpackStaged(const ArchiveUnpackParams& params, const std::function<void(const ArchiveUnpackParams&)>& run) {
  if (params.Dest.empty()) throw ArchiveException::Failed("No destination folder was given.");
  detail::Staging staging(params.Dest);
  // Only Dest changes in this copy. The result pointers are shared, so what the engine fills in
  // reaches the caller's objects.
  ArchiveUnpackParams into = params;
  into.Dest = staging.Path();
  std::exception_ptr failure;
  try {
    run(into);
  } catch (...) {
    // Held back so that PlaceAll still moves the finished entries before the error goes on.
    failure = std::current_exception();
  }
  auto placed = staging.PlaceAll();
  // Every new name is given here: the engine only set aside the entries that share a name.
  if (params.Renamed) *params.Renamed = placed.renamed;
  // The engine's own failure takes precedence; placement failures are reported only when the run
  // itself succeeded.
  if (failure) std::rethrow_exception(failure);
  if (placed.failed > 0)
    throw ArchiveException::Failed(std::to_string(placed.failed) +
                                   (placed.failed == 1 ? " entry was" : " entries were") +
                                   " not extracted; the first: " + placed.firstFailure);
}

}  // namespace

// The archive must be owned by a shared_ptr, since the operation keeps it alive through
// shared_from_this. Inputs are copied now, so a Close before or during the run does not take them
// away.
std::shared_ptr<ArchiveOperation> Archive::Unpack(ArchiveUnpackParams params) {
  std::vector<std::shared_ptr<IArchiveInput>> inputs;
  {
    std::lock_guard lock(mutex_);
    inputs = inputs_;
  }
  return ArchiveOperation::Create(
      [self = shared_from_this(), inputs = std::move(inputs), params = std::move(params)](ArchiveOperation& op) {
        // Clears the previous run's error, so a run that succeeds or is cancelled leaves NONE
        // behind.
        self->SetLastError(ArchiveError::NONE, {});
        try {
          auto [selected, largest] = self->Selection(params.Items);
          auto run = [&](const ArchiveUnpackParams& into) {
            if (EngineWorker::InProcess()) {
              detail::UnpackInProcess(*self, op, inputs, into, selected);
            } else if (auto copy = self->CurrentDecodedCopy(inputs)) {
              worker::UnpackInWorker(op, {copy}, self->callback_, into, selected, largest, self->fileType_, true);
            } else {
              worker::UnpackInWorker(op, inputs, self->callback_, into, selected, largest, self->fileType_, false);
            }
          };
          if (self->hasSelectedOverride_) {
            run(params);  // a worker's own run, into the hidden folder its application made
          } else {
            UnpackStaged(params, run);
          }
        } catch (const ArchiveException& e) {
          self->SetLastError(e.Code(), e.Message());
          throw;
        } catch (const OperationCanceledException&) {
          throw;
        } catch (const std::exception& e) {
          // Other exceptions are recorded and rethrown as ArchiveException, so callers see one
          // type for failures.
          self->SetLastError(ArchiveError::FAILED, e.what());
          throw ArchiveException::Failed(e.what());
        }
      });
}

// Builds an archive with no listing, so Selection cannot count and returns the given number
// instead: a selectedCount of 5 gives {5, 0}. The separate flag lets a count of 0 be valid too.
std::shared_ptr<Archive> worker::ArchiveAccess::ForRun(std::vector<std::shared_ptr<IArchiveInput>> inputs,
                                                      std::shared_ptr<ArchivePasswordCallback> callback,
                                                      std::uint64_t selectedCount, std::string fileType,
                                                      bool decoded) {
  auto archive = std::make_shared<Archive>(std::move(inputs), std::move(callback), std::vector<ArchiveEntry>{},
                                           std::move(fileType));
  archive->selectedOverride_ = selectedCount;
  archive->hasSelectedOverride_ = true;
  archive->inputsDecoded_ = decoded;
  return archive;
}

void worker::ArchiveAccess::KeepDecodedCopy(Archive& archive, std::shared_ptr<IArchiveInput> copy,
                                            const detail::FileStamp& stamp) {
  // Copy and stamp change under one lock, since CurrentDecodedCopy judges the copy by that stamp.
  std::lock_guard lock(archive.mutex_);
  archive.decodedCopy_ = std::move(copy);
  archive.decodedFrom_ = stamp;
}

}  // namespace tarvolin::platform::archive
