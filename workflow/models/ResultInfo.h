// The outcome of a pack or unpack run: the engine's status (completed, canceled, error), the kind of
// failure, worked out from the failure the engine reported and its message, what an unpack did (the
// entries it left out as unsafe, those it placed under another name because a file of theirs was
// there, which is never replaced, and those a damaged archive kept from it), and where a pack put its
// archive.
// The constructors (and subclasses) set the outcome, the bridge the unpack's counts; the view models
// read them to choose a toast, a message box or a retry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "platform/core/AsyncStatus.h"
#include "workflow/models/ErrorType.h"

namespace tarvolin::workflow {

class ResultInfo {
 public:
  static constexpr std::int32_t HResultForNotEnoughSpaceOnDiskError = static_cast<std::int32_t>(0x80070070);
  static constexpr std::int32_t HResultForPasswordError = static_cast<std::int32_t>(0x80004005);
  static constexpr const char* messageBadPassword = "BAD_PASSWORD";
  static constexpr const char* messageMissingPassword = "MISSING_PASSWORD";

  /// Status Started (0), no error.
  ResultInfo() = default;
  /// `error` is the failure the engine reported (empty for none); `message` the engine's last message;
  /// `skippedEntries` the entries the run left out as unsafe.
  ResultInfo(platform::AsyncStatus status, const std::exception_ptr& error, const std::string& message = {},
             std::size_t skippedEntries = 0);
  /// Where a run put what it wrote.
  struct Placement {
    /// Entries an unpack wrote beside a file of their name, and the full path of the first of them.
    std::size_t RenamedEntries = 0;
    std::string FirstRenamedPath;
    /// The full path a completed pack gave its archive: the chosen name, or the next free one.
    std::string ArchivePath;
  };
  ResultInfo(platform::AsyncStatus status, const std::exception_ptr& error, const std::string& message,
             std::size_t skippedEntries, Placement placement);
  virtual ~ResultInfo() = default;

  platform::AsyncStatus Status() const { return status_; }
  workflow::ErrorType Error() const { return error_; }
  std::size_t SkippedEntries() const { return skippedEntries_; }
  std::size_t RenamedEntries() const { return placement_.RenamedEntries; }
  const std::string& FirstRenamedPath() const { return placement_.FirstRenamedPath; }
  const std::string& ArchivePath() const { return placement_.ArchivePath; }
  /// The entries an unpack run could not write because the archive is damaged there, in archive order.
  const std::vector<std::string>& DamagedEntries() const { return damagedEntries_; }
  void SetDamagedEntries(std::vector<std::string> entries) { damagedEntries_ = std::move(entries); }
  /// What an unpack run found besides: how many entries it wrote whole, how many it left out because
  /// their path is too long for the system, and how the archive's damage showed where no entry can be
  /// named for it.
  struct Tally {
    std::size_t UnpackedEntries = 0;
    std::size_t TooLongEntries = 0;
    /// The archive ends before its own end: the entries after that point were not reached.
    bool EndsEarly = false;
    /// The archive's data fails the check it carries: files written from it may differ.
    bool CheckFailed = false;
  };
  const Tally& UnpackTally() const { return tally_; }
  void SetUnpackTally(Tally tally) { tally_ = tally; }
  /// A completed unpack whose archive turned out damaged: not a success, though what could be read is
  /// there.
  bool IsDamaged() const { return !damagedEntries_.empty() || tally_.EndsEarly || tally_.CheckFailed; }

 protected:
  void SetStatus(platform::AsyncStatus status) { status_ = status; }
  void SetError(workflow::ErrorType error) { error_ = error; }

  static workflow::ErrorType DetermineErrorType(const std::exception_ptr& error, const std::string& message);

 private:
  platform::AsyncStatus status_ = platform::AsyncStatus::Started;
  workflow::ErrorType error_ = workflow::ErrorType::None;
  std::size_t skippedEntries_ = 0;
  Placement placement_;
  std::vector<std::string> damagedEntries_;
  Tally tally_;
};

}  // namespace tarvolin::workflow
