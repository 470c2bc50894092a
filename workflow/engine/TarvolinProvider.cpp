#include "workflow/engine/TarvolinProvider.h"

#include <cstdio>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <tuple>
#include <mutex>
#include <utility>

#include "foundation/injection/Factory.h"
#include "platform/archive/Archive.h"
#include "platform/archive/ArchiveEntry.h"
#include "platform/archive/ArchiveException.h"
#include "platform/archive/ArchiveFactory.h"
#include "platform/archive/ArchivePasswordCallback.h"
#include "platform/archive/FileArchiveInput.h"
#include "platform/archive/StreamArchiveInput.h"
#include "platform/archive/VolumeSet.h"
#include "platform/async/TaskCompletionSource.h"
#include "platform/async/Tasks.h"
#include "platform/core/Exceptions.h"
#include "platform/storage/IStorageItem.h"
#include "platform/storage/RandomAccessStreamAdapter.h"
#include "platform/storage/StorageFile.h"
#include "platform/storage/StorageFolder.h"
#include "workflow/models/File.h"
#include "workflow/providers/GoogleAnalyticsProvider.h"
#include "workflow/providers/ShareProvider.h"

namespace tarvolin::workflow {

namespace engine = platform::archive;
using platform::AsyncStatus;
using platform::async::CancellationRegistration;
using platform::async::CancellationToken;
using platform::async::CancellationTokenSource;
using platform::async::Task;
using platform::async::TaskCompletionSource;

struct TarvolinProvider::Core {
  std::mutex mutex;
  ITarvolinProvider* owner = nullptr;  // the sender of raised events; null once the provider is gone
  std::shared_ptr<engine::ArchivePasswordCallback> callback = std::make_shared<engine::ArchivePasswordCallback>();
  platform::EventToken passwordToken = 0;
  std::shared_ptr<engine::Archive> currentArchive;
  std::string currentArchiveName;  // as the person knows it, for the log
  // Counts the clears: an open that a later open or clear has overtaken must not install its archive.
  std::uint64_t clears = 0;
  std::shared_ptr<IFileExplorerProvider> explorer;
  std::shared_ptr<IShareArchiveHolder> share;
  // Cancelled when the provider is dropped: every run stops at its next step.
  CancellationTokenSource shutdown;
  ArchiveProgressEvent archiveProgress;
  ArchiveProgressEvent readingProgress;
  ArchiveProgressEvent packingProgressChanged;
  PasswordEvent archivePassword;
  OpenArchiveErrorEvent openArchiveErrorOccurred;

  std::any Sender() {
    std::lock_guard lock(mutex);
    return owner ? std::any(owner) : std::any();
  }

  std::shared_ptr<engine::Archive> CurrentArchive() {
    std::lock_guard lock(mutex);
    return currentArchive;
  }
  std::string CurrentArchiveName() {
    std::lock_guard lock(mutex);
    return currentArchiveName;
  }

  /// Raised on the engine's thread; no handler, or none that answers, counts as refused.
  Task<std::string> AskPassword() {
    PasswordEventArgs args;
    auto answer = args.PasswordTaskSource.GetTask();
    try {
      if (!archivePassword.Invoke(Sender(), args)) args.PasswordTaskSource.TrySetResult(std::string());
    } catch (...) {
      // A failing handler refuses, unless an earlier one has answered already.
      platform::async::ReportUnhandledError(std::current_exception());
      args.PasswordTaskSource.TrySetResult(std::string());
    }
    return answer;
  }

  void RaiseOpenArchiveErrorOccurred(bool unreadableEncryption = false, ErrorType reason = ErrorType::Unknown,
                                     bool listingTooLarge = false) {
    openArchiveErrorOccurred.Invoke(Sender(), OpenArchiveErrorEventArgs(unreadableEncryption, reason, listingTooLarge));
  }

  std::shared_ptr<IFileExplorerProvider> Explorer() {
    if (explorer) return explorer;
    return foundation::Factory::CommonFactory().GetInstance<IFileExplorerProvider>();
  }
};

namespace {

template <typename T>
std::filesystem::path PathOf(const std::shared_ptr<T>& item) {
  if (!item) throw platform::ArgumentNullException("item");
  std::filesystem::path path(item->Path());
  if (path.empty())
    throw platform::NotSupportedException("The item " + item->Name() + " has no path on this machine.");
  return path;
}

ArchiveEntryCustom Convert(const engine::ArchiveEntry& entry) {
  return {entry.IsDir, entry.Name, entry.Path, entry.Size};
}

RationalCustom Convert(const engine::Rational& rational) {
  return {rational.Denominator, rational.Numerator, rational.Ratio};
}

ArchiveProgressCustom Convert(const engine::ArchiveProgress& progress) {
  return {Convert(progress.Entry), Convert(progress.EntryProgress), Convert(progress.FileBytesProgress), {}};
}

/// Follows a run's reports (one at each entry's start, more within a large one) to the bytes of the
/// whole run: the sizes of the entries finished plus the current entry's bytes, against the run's total.
/// Used on the one thread that reports.
class ByteCounter {
 public:
  /// `total` is asked once, at the first report (on the engine's thread, not the caller's).
  explicit ByteCounter(std::function<std::uint64_t()> total) : totalOf_(std::move(total)) {}

  RationalCustom Update(const engine::ArchiveProgress& progress) {
    if (!known_) {
      total_ = totalOf_ ? totalOf_() : 0;
      known_ = true;
    }
    if (!started_ || progress.EntryProgress.Numerator != entry_) {
      Finish();
      started_ = true;
      entry_ = progress.EntryProgress.Numerator;
      current_ = progress.Entry.IsDir ? 0 : progress.Entry.Size;
    }
    std::uint64_t done = finished_ + std::min(progress.FileBytesProgress.Numerator, current_);
    if (total_ == 0) return {};
    // Never full before the end: a format that does its work when the archive is closed (7z compresses
    // then) or entries larger than listed would otherwise show a full bar while the run goes on.
    std::uint64_t shown = std::min(done, total_ - (total_ + 99) / 100);
    return {total_, shown, static_cast<double>(shown) / static_cast<double>(total_)};
  }

 private:
  void Finish() {
    if (started_) finished_ += current_;
  }

  std::function<std::uint64_t()> totalOf_;
  bool known_ = false;
  bool started_ = false;
  std::uint64_t total_ = 0;
  std::uint64_t entry_ = 0;
  std::uint64_t current_ = 0;
  std::uint64_t finished_ = 0;
};

/// The bytes of the files and folders to be packed, as the packer will read them (links not followed).
std::uint64_t SizeOnDisk(const std::vector<std::filesystem::path>& items) {
  std::uint64_t total = 0;
  std::error_code error;
  for (const auto& item : items) {
    auto status = std::filesystem::symlink_status(item, error);
    if (error) continue;
    if (std::filesystem::is_regular_file(status)) total += std::filesystem::file_size(item, error);
    if (!std::filesystem::is_directory(status)) continue;
    for (std::filesystem::recursive_directory_iterator it(item, std::filesystem::directory_options::skip_permission_denied, error), end;
         !error && it != end; it.increment(error)) {
      std::error_code kind;
      if (it->is_regular_file(kind) && !it->is_symlink(kind)) total += it->file_size(kind);
    }
  }
  return total;
}

/// The bytes of the chosen entries of a tree: a file's size, a folder's whole subtree.
std::uint64_t SizeOf(const std::shared_ptr<IFile>& item) {
  if (!item) return 0;
  auto folder = std::dynamic_pointer_cast<Directory>(item);
  if (!folder) {
    auto file = std::dynamic_pointer_cast<File>(item);
    return file ? file->Size() : 0;
  }
  std::uint64_t total = 0;
  std::vector<const Directory*> pending{folder.get()};
  while (!pending.empty()) {
    const Directory* next = pending.back();
    pending.pop_back();
    for (const auto& file : next->Files()) total += file->Size();
    for (const auto& child : next->Directories()) pending.push_back(child.get());
  }
  return total;
}

/// Thousandths of a fraction, clamped; an unknown denominator counts as nothing done.
std::uint64_t Permille(const engine::Rational& fraction) {
  if (fraction.Denominator == 0) return 0;
  if (fraction.Numerator >= fraction.Denominator) return 1000;
  return fraction.Numerator * 1000 / fraction.Denominator;
}

/// Lets a report through only when it shows a visible change: the share of entries done, or of the
/// current entry's bytes, moved by at least a thousandth. Used on the one thread that reports.
class ProgressCoalescer {
 public:
  bool ShouldRaise(const engine::ArchiveProgress& progress, const RationalCustom& bytes = {}) {
    auto key = std::make_tuple(Permille(progress.EntryProgress), Permille(progress.FileBytesProgress),
                               Permille(engine::Rational::Of(bytes.Numerator, bytes.Denominator)));
    if (raised_ && key == last_) return false;
    raised_ = true;
    last_ = key;
    return true;
  }

 private:
  bool raised_ = false;
  std::tuple<std::uint64_t, std::uint64_t, std::uint64_t> last_;
};

/// Starts `op` with its handlers attached first and completes with its final status. A cancelled
/// token is noticed at the next progress report (which is then not passed on, as the view models
/// expect) and also at once through a registration, so a run waiting for a password or inside a long
/// block stops too.
template <typename OnProgress>
Task<AsyncStatus> RunToCompletion(std::shared_ptr<engine::ArchiveOperation> op, std::vector<CancellationToken> tokens,
                                  OnProgress onProgress) {
  TaskCompletionSource<AsyncStatus> completion;
  engine::ArchiveOperation* raw = op.get();
  op->Progress.Add([raw, tokens, onProgress](const engine::ArchiveProgress& progress) mutable {
    for (const auto& token : tokens) {
      if (token.IsCancellationRequested()) {
        raw->Cancel();
        return;
      }
    }
    onProgress(progress);
  });
  op->Completed.Add([completion](AsyncStatus status) { completion.TrySetResult(status); });
  std::vector<CancellationRegistration> registrations;
  for (const auto& token : tokens) registrations.push_back(token.Register([op] { op->Cancel(); }));
  op->Start();
  auto finished = completion.GetTask();
  auto status = co_await finished;
  co_return status;
}

/// The tokens that stop a run: the caller's, when given, and the provider's own.
std::vector<CancellationToken> StopTokens(const std::shared_ptr<CancellationTokenSource>& caller,
                                          const CancellationTokenSource& shutdown) {
  std::vector<CancellationToken> tokens{shutdown.Token()};
  if (caller) tokens.push_back(caller->Token());
  return tokens;
}

void SendFilesFormats(const char* category, const engine::ExtensionCountMap& counts) {
  for (const auto& [extension, count] : counts)
    GoogleAnalyticsProvider::Instance().SendFilesFormatsEvent(category, extension, count);
}

// The runs are free functions over the shared core, so that their frames never refer to the provider.

Task<OpenArchiveResultInfo> OpenInputs(std::shared_ptr<TarvolinProvider::Core> core,
                                       std::vector<engine::ArchivePartInput> parts, std::string archiveName,
                                       bool volumes, std::shared_ptr<CancellationTokenSource> cancellationToken,
                                       std::string fileType = {});

}  // namespace

TarvolinProvider::TarvolinProvider(std::shared_ptr<IFileExplorerProvider> explorer,
                                   std::shared_ptr<IShareArchiveHolder> share)
    : core_(std::make_shared<Core>()) {
  core_->owner = this;
  core_->explorer = std::move(explorer);
  core_->share = std::move(share);
  std::weak_ptr<Core> weak = core_;
  core_->passwordToken = core_->callback->AddPasswordAsked([weak] {
    if (auto core = weak.lock()) return core->AskPassword();
    return Task<std::string>::FromResult(std::string());
  });
}

TarvolinProvider::~TarvolinProvider() {
  core_->callback->RemovePasswordAsked(core_->passwordToken);
  core_->archiveProgress.Clear();
  core_->readingProgress.Clear();
  core_->packingProgressChanged.Clear();
  core_->archivePassword.Clear();
  core_->openArchiveErrorOccurred.Clear();
  std::shared_ptr<engine::Archive> archive;
  {
    std::lock_guard lock(core_->mutex);
    core_->owner = nullptr;
    archive = std::exchange(core_->currentArchive, nullptr);
  }
  try {
    core_->shutdown.Cancel();
  } catch (...) {
    // Only the runs' own wake-ups are registered, and they do not fail.
  }
  if (archive) archive->Close();
}

ArchiveProgressEvent& TarvolinProvider::ArchiveProgress() { return core_->archiveProgress; }
ArchiveProgressEvent& TarvolinProvider::ReadingProgress() { return core_->readingProgress; }
ArchiveProgressEvent& TarvolinProvider::PackingProgressChanged() { return core_->packingProgressChanged; }
PasswordEvent& TarvolinProvider::ArchivePassword() { return core_->archivePassword; }
OpenArchiveErrorEvent& TarvolinProvider::OpenArchiveErrorOccurred() { return core_->openArchiveErrorOccurred; }

// ---- open -------------------------------------------------------------------------------------------

void TarvolinProvider::ClearProvider() {
  std::shared_ptr<engine::Archive> dropped;
  {
    std::lock_guard lock(core_->mutex);
    dropped = std::exchange(core_->currentArchive, nullptr);
    ++core_->clears;
  }
  core_->callback->Reset();
  // Closing releases the archive's file at once (a run still going keeps it until it ends).
  if (dropped) dropped->Close();
}

Task<OpenArchiveResultInfo> TarvolinProvider::OpenArchive(
    std::shared_ptr<platform::storage::IRandomAccessStream> archiveStream, std::string fileType,
    std::string archiveName, std::shared_ptr<CancellationTokenSource> cancellationToken) {
  ClearProvider();
  auto core = core_;
  std::vector<engine::ArchivePartInput> parts;
  try {
    if (!archiveStream) throw platform::ArgumentNullException("archiveStream");
    // The adapter owns the stream from here: the archive's file is released when the archive is.
    auto stream = std::make_shared<platform::storage::RandomAccessStreamAdapter>(std::move(archiveStream));
    parts.push_back(
        {std::make_shared<engine::StreamArchiveInput>(std::move(stream), archiveName), archiveName});
  } catch (const std::exception&) {
    core->RaiseOpenArchiveErrorOccurred();
    co_return OpenArchiveResultInfo(AsyncStatus::Error, static_cast<std::int32_t>(engine::ArchiveError::NONE));
  }
  // The engine recognises the format by content; the type names what a single compressed file holds
  // when the name alone cannot tell.
  std::optional<OpenArchiveResultInfo> result;
  try {
    auto open = OpenInputs(core, std::move(parts), std::move(archiveName), false, std::move(cancellationToken),
                           std::move(fileType));
    result = co_await open;
  } catch (...) {
    // The open promises a result whatever happens, running out of memory included.
  }
  if (!result) {
    result = OpenArchiveResultInfo(AsyncStatus::Error, static_cast<std::int32_t>(engine::ArchiveError::FAILED));
    try {
      core->RaiseOpenArchiveErrorOccurred();
    } catch (...) {
    }
  }
  co_return *result;
}

Task<std::shared_ptr<Directory>> TarvolinProvider::OpenMultipartArchive(
    std::vector<std::shared_ptr<platform::storage::StorageFile>> multiparts,
    std::shared_ptr<CancellationTokenSource> cancellationToken) {
  ClearProvider();
  auto core = core_;
  std::vector<engine::ArchivePartInput> parts;
  std::string archiveName;
  try {
    if (multiparts.empty()) throw platform::ArgumentException("No volume was given.", "multiparts");
    if (!multiparts.front()) throw platform::ArgumentNullException("multiparts");
    // The tree is named after the whole archive ("vol.7z"), not after one of its parts.
    archiveName = engine::VolumeArchiveName(multiparts.front()->Name());
    for (const auto& file : multiparts) {
      auto path = PathOf(file);
      parts.push_back({engine::FileArchiveInput::Open(path), path.string()});
    }
  } catch (const std::exception&) {
    core->RaiseOpenArchiveErrorOccurred();
    co_return nullptr;
  }
  auto open = OpenInputs(core, std::move(parts), archiveName, true, std::move(cancellationToken));
  auto result = co_await open;
  co_return result.ResultDirectory();
}

namespace {

/// A text from an archive (or about one) as it may go into the log: control characters are masked
/// and long texts cut, so that a hostile name can neither drive the terminal nor flood the log.
std::string Loggable(const std::string& text) {
  constexpr std::size_t kLongest = 512;
  std::string out = text.substr(0, kLongest);
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  if (text.size() > kLongest) out += "...";
  return out;
}

/// The engine's reason for a failed run (what stopped it: damage, a limit, a signal) goes to standard
/// error, the application's log, with the archive's name; the person's message says less.
void LogEngineFailure(const char* what, const std::string& archiveName, const std::exception_ptr& error) {
  if (!error) return;
  std::fprintf(stderr, "tarvolin: cannot %s %s: %s\n", what, Loggable(archiveName).c_str(),
               Loggable(platform::MessageOf(error)).c_str());
}

Task<OpenArchiveResultInfo> OpenInputs(std::shared_ptr<TarvolinProvider::Core> core,
                                       std::vector<engine::ArchivePartInput> parts, std::string archiveName,
                                       bool volumes, std::shared_ptr<CancellationTokenSource> cancellationToken,
                                       std::string fileType) {
  OpenArchiveResultInfo result(AsyncStatus::Error, static_cast<std::int32_t>(engine::ArchiveError::NONE));
  std::shared_ptr<engine::Archive> archive;
  std::uint64_t clears = 0;
  {
    std::lock_guard lock(core->mutex);
    clears = core->clears;
  }
  bool unreadableEncryption = false, listingTooLarge = false;
  std::exception_ptr failure;
  try {
    auto op = volumes ? engine::ArchiveFactory::OpenArchive(std::move(parts), core->callback)
                      : engine::ArchiveFactory::OpenArchive(parts.front().Stream, fileType, core->callback);
    // The entries are the engine's own list, read once the open has ended: no copy is collected
    // report by report; the reports only say how far the reading is, in the archive's bytes.
    // Handlers live in named locals: GCC 12 mishandles temporaries inside co_await.
    auto coalescer = std::make_shared<ProgressCoalescer>();
    std::weak_ptr<TarvolinProvider::Core> weak = core;
    auto forward = [weak, coalescer](const engine::ArchiveProgress& progress) {
      auto core = weak.lock();
      auto bytes = Convert(progress.FileBytesProgress);
      if (!core || !coalescer->ShouldRaise(progress, bytes) || !core->readingProgress.HasHandlers()) return;
      auto converted = Convert(progress);
      converted.BytesProgress = bytes;
      core->readingProgress.Invoke(std::any(), ArchiveProgressEventArgs(converted));
    };
    auto run = RunToCompletion(op, StopTokens(cancellationToken, core->shutdown), forward);
    auto status = co_await run;
    // A stop asked before the reading came back wins, also when the engine had just finished: the
    // person asked for no archive, and the page says the reading was stopped.
    if (status == AsyncStatus::Completed && cancellationToken && cancellationToken->IsCancellationRequested()) {
      op->GetResults()->Close();
      status = AsyncStatus::Canceled;
    }
    result = OpenArchiveResultInfo(status, static_cast<std::int32_t>(core->callback->LastExceptionErrorCode()));
    failure = op->Error();
    auto message = failure ? platform::MessageOf(failure) : std::string();
    unreadableEncryption = message == engine::ArchiveException::kUnreadableEncryptionMessage;
    listingTooLarge = message == engine::ArchiveException::kListingTooLargeMessage;
    if (status == AsyncStatus::Canceled) throw platform::OperationCanceledException();
    archive = op->GetResults();  // throws unless the open completed
    std::lock_guard lock(core->mutex);
    // A provider dropped meanwhile keeps no archive open, and an open overtaken by a later one (two
    // pages opening at once) leaves that one's archive in place: runs unpack what the page shows.
    if (core->owner && core->clears == clears) {
      core->currentArchive = archive;
      core->currentArchiveName = archiveName;
    }
  } catch (const std::exception&) {
    archive = nullptr;
    // The password outcomes of a single archive are the caller's to handle (ask again, or leave).
    bool password = result.Error() == ErrorType::BadEnteredPassword ||
                    result.Error() == ErrorType::CancelEnteringPassword;
    // A stopped reading is no failure: nothing is logged or raised.
    bool stopped = result.Status() == AsyncStatus::Canceled;
    if (!password && !stopped) LogEngineFailure("open", archiveName, failure);
    if ((volumes || !password) && !stopped)
      core->RaiseOpenArchiveErrorOccurred(unreadableEncryption,
                                          ResultInfo(AsyncStatus::Error, failure, platform::MessageOf(failure)).Error(),
                                          listingTooLarge);
  }
  if (archive) {
    try {
      const auto& entries = archive->Entries();
      result.SetResultDirectory(core->Explorer()->ParseArchive(
          entries.size(),
          [&entries](std::size_t i) {
            auto entry = entries[i];  // views into the archive's own list
            return ArchiveEntryView{entry.IsDir, entry.Name, entry.Path, entry.Size, entry.Modified};
          },
          archiveName));
    } catch (...) {
      // A listing whose tree cannot be built (memory ran out) fails the open like a damaged archive:
      // nothing escapes the open.
      result = OpenArchiveResultInfo(AsyncStatus::Error, static_cast<std::int32_t>(engine::ArchiveError::FAILED));
      {
        std::lock_guard lock(core->mutex);
        if (core->currentArchive == archive) core->currentArchive = nullptr;
      }
      archive->Close();
      try {
        core->RaiseOpenArchiveErrorOccurred();
      } catch (...) {
        // A handler's own failure does not turn the open into a thrown one either.
      }
    }
  }
  co_return result;
}

/// Names the first hundred of `entries` on standard error, the application's log (the completion
/// message gives their count and at most the first few), each as "tarvolin: <what>: <path>".
void LogEntries(const char* what, const std::vector<std::string>& entries) {
  constexpr std::size_t kNamed = 100;
  for (std::size_t i = 0; i < entries.size() && i < kNamed; ++i)
    std::fprintf(stderr, "tarvolin: %s: %s\n", what, Loggable(entries[i]).c_str());
  if (entries.size() > kNamed) std::fprintf(stderr, "tarvolin: and %zu more such entries\n", entries.size() - kNamed);
}

/// The same for the entries a run keeps a bounded list of, with how many there were in all.
void LogEntries(const char* what, const engine::EntryPaths& entries) {
  for (const auto& path : entries.First) std::fprintf(stderr, "tarvolin: %s: %s\n", what, Loggable(path).c_str());
  if (entries.Count > entries.First.size())
    std::fprintf(stderr, "tarvolin: and %llu more such entries\n",
                 static_cast<unsigned long long>(entries.Count - entries.First.size()));
}

/// Says in the application's log how a run found its archive damaged.
void LogDamage(const std::string& archiveName, const std::vector<std::string>& damaged, const engine::UnpackTally& tally) {
  if (!tally.Damaged(damaged.size())) return;
  std::fprintf(stderr, "tarvolin: damaged archive %s%s%s; %llu %s unpacked%s\n", Loggable(archiveName).c_str(),
               tally.EndsEarly ? ", it ends early" : "", tally.CheckFailed ? ", its data fails its check" : "",
               static_cast<unsigned long long>(tally.Written), tally.Written == 1 ? "entry was" : "entries were",
               tally.CheckFailed ? "" : " whole");
  LogEntries("not unpacked, damaged", damaged);
}

Task<ResultInfo> Unpack(std::shared_ptr<TarvolinProvider::Core> core, std::vector<engine::ArchiveEntry> entries,
                        std::shared_ptr<platform::storage::StorageFolder> outputFodler,
                        std::shared_ptr<CancellationTokenSource> cancellationToken, std::uint64_t selectedBytes) {
  auto archive = core->CurrentArchive();
  // After a wrong password the engine must ask again rather than reuse the remembered one.
  if (archive && archive->LastExceptionErrorCode() == engine::ArchiveError::BAD_PASSWORD) core->callback->Reset();
  if (entries.empty() || !archive || !cancellationToken || !outputFodler)
    co_return ResultInfo(AsyncStatus::Error, nullptr);

  auto counts = std::make_shared<engine::ExtensionCountMap>();
  auto skipped = std::make_shared<engine::EntryPaths>();
  auto renamed = std::make_shared<engine::RenamedEntries>();
  auto damaged = std::make_shared<std::vector<std::string>>();
  auto destination = PathOf(outputFodler);
  auto tally = std::make_shared<engine::UnpackTally>();
  auto op = archive->Unpack({std::move(entries), destination, counts, skipped, renamed, damaged, tally});
  auto coalescer = std::make_shared<ProgressCoalescer>();
  auto bytes = std::make_shared<ByteCounter>([selectedBytes] { return selectedBytes; });
  std::weak_ptr<TarvolinProvider::Core> weak = core;
  auto forward = [weak, coalescer, bytes](const engine::ArchiveProgress& progress) {
    auto done = bytes->Update(progress);
    auto core = weak.lock();
    if (!core || !coalescer->ShouldRaise(progress, done) || !core->archiveProgress.HasHandlers()) return;
    auto converted = Convert(progress);
    converted.BytesProgress = done;
    core->archiveProgress.Invoke(std::any(), ArchiveProgressEventArgs(converted));
  };
  auto run = RunToCompletion(op, StopTokens(cancellationToken, core->shutdown), forward);
  auto status = co_await run;
  if (status == AsyncStatus::Completed) SendFilesFormats("Unpack", *counts);
  LogEntries("skipped an unsafe entry", *skipped);
  ResultInfo::Placement placement;
  placement.RenamedEntries = renamed->Count;
  if (renamed->Count > 0) placement.FirstRenamedPath = (destination / renamed->First).string();
  ResultInfo result(status, op->Error(), archive->LastExceptionMessage(), skipped->Count, std::move(placement));
  LogDamage(core->CurrentArchiveName(), *damaged, *tally);
  result.SetDamagedEntries(std::move(*damaged));
  result.SetUnpackTally({static_cast<std::size_t>(tally->Written), static_cast<std::size_t>(tally->TooLong),
                         tally->EndsEarly, tally->CheckFailed});
  if (status == AsyncStatus::Error && result.Error() != ErrorType::BadEnteredPassword &&
      result.Error() != ErrorType::CancelEnteringPassword)
    LogEngineFailure("unpack", core->CurrentArchiveName(), op->Error());
  op->Close();
  co_return result;
}

Task<ResultInfo> Pack(std::shared_ptr<TarvolinProvider::Core> core, CreateArchiveSettings settings,
                      std::shared_ptr<CancellationTokenSource> cancelTokenSource, std::string password) {
  auto options = engine::ArchiveFactory::CreateWriteOptions(settings.Extensions());
  if (!password.empty()) {
    auto encrypting = options.Find<engine::OptionEnum>("encrypting");
    if (!encrypting) {
      // Never write an archive unprotected when a password was asked for: the run is refused before
      // anything is written.
      co_return ResultInfo(AsyncStatus::Error,
                           std::make_exception_ptr(platform::NotSupportedException(
                               "The format " + settings.Extensions() + " cannot be protected by a password.")));
    }
    encrypting->SetValue("ZipCrypt");
    options.Options()["password"] = std::make_shared<engine::OptionString>(password);
  }
  std::vector<std::filesystem::path> items;
  for (const auto& item : settings.ItemsForCompression()) items.push_back(PathOf(item));
  auto saveFolder = PathOf(settings.SaveFolder());
  if (settings.SaveName().empty()) throw platform::ArgumentNullException("SaveName");

  auto counts = std::make_shared<engine::ExtensionCountMap>();
  auto placed = std::make_shared<std::filesystem::path>();
  // The packer reads the items' bytes once: their size on disk is the run's total, found at its first
  // report on the engine's thread, where walking a large folder holds up nothing on screen.
  auto bytes = std::make_shared<ByteCounter>([items] { return SizeOnDisk(items); });
  auto op = engine::ArchiveFactory::CreateArchive(std::move(items), saveFolder / settings.SaveName(), std::move(options),
                                                  counts, placed);
  auto coalescer = std::make_shared<ProgressCoalescer>();
  std::weak_ptr<TarvolinProvider::Core> weak = core;
  auto forward = [weak, coalescer, bytes](const engine::ArchiveProgress& progress) {
    auto done = bytes->Update(progress);
    auto core = weak.lock();
    if (!core || !coalescer->ShouldRaise(progress, done) || !core->packingProgressChanged.HasHandlers()) return;
    auto converted = Convert(progress);
    converted.BytesProgress = done;
    core->packingProgressChanged.Invoke(std::any(), ArchiveProgressEventArgs(converted));
  };
  auto run = RunToCompletion(op, StopTokens(cancelTokenSource, core->shutdown), forward);
  auto status = co_await run;
  if (status == AsyncStatus::Completed) SendFilesFormats("Pack", *counts);
  ResultInfo::Placement placement;
  if (status == AsyncStatus::Completed) placement.ArchivePath = placed->string();
  ResultInfo result(status, op->Error(), {}, 0, std::move(placement));
  // Only a finished archive is there to share, under the name it got.
  if (status != AsyncStatus::Completed) co_return result;
  std::shared_ptr<platform::storage::StorageFile> archiveFile;
  try {
    auto getting = platform::storage::StorageFile::GetFileFromPathAsync(placed->string());
    archiveFile = co_await getting;
  } catch (const std::exception&) {
    co_return result;  // gone again already
  }

  auto share = core->share;
  if (!share && foundation::Factory::CommonFactory().IsBindingExist<IShareArchiveHolder>())
    share = foundation::Factory::CommonFactory().GetInstance<IShareArchiveHolder>();
  if (share)
    share->SetShareArchive(archiveFile);
  else
    ShareProvider::Instance().SetShareArchive(archiveFile);
  co_return result;
}

}  // namespace

// ---- unpack -----------------------------------------------------------------------------------------

Task<ResultInfo> TarvolinProvider::UnpackAll(std::shared_ptr<platform::storage::StorageFolder> outputFodler,
                                             std::shared_ptr<CancellationTokenSource> cancellationToken) {
  std::uint64_t total = 0;
  if (auto archive = core_->CurrentArchive())
    for (std::size_t i = 0; i < archive->Entries().size(); ++i)
      if (!archive->Entries()[i].IsDir) total += archive->Entries()[i].Size;
  return Unpack(core_, {engine::ArchiveEntry::Root()}, std::move(outputFodler), std::move(cancellationToken), total);
}

Task<ResultInfo> TarvolinProvider::UnpackSelected(
    std::vector<std::shared_ptr<IFile>> files, std::shared_ptr<platform::storage::StorageFolder> outputFodler,
    std::shared_ptr<CancellationTokenSource> cancellationToken) {
  std::vector<engine::ArchiveEntry> entries;
  std::uint64_t total = 0;
  for (const auto& file : files) {
    if (!file) continue;
    entries.emplace_back(file->Path(), file->Name(), file->Type() == StorageType::Folder);
    total += SizeOf(file);
  }
  return Unpack(core_, std::move(entries), std::move(outputFodler), std::move(cancellationToken), total);
}

// ---- pack -------------------------------------------------------------------------------------------

Task<ResultInfo> TarvolinProvider::Archiving(const CreateArchiveSettings& createArchiveSettings,
                                             std::shared_ptr<CancellationTokenSource> cancelTokenSource,
                                             std::string password) {
  return Pack(core_, createArchiveSettings, std::move(cancelTokenSource), std::move(password));
}

bool IsRunRecordLine(std::string_view line) {
  // The lines LogDamage and LogEntries write.
  for (std::string_view record : {"tarvolin: damaged archive ", "tarvolin: not unpacked, damaged: ",
                                  "tarvolin: skipped an unsafe entry: ", "tarvolin: and "})
    if (line.starts_with(record)) return true;
  return false;
}

}  // namespace tarvolin::workflow
