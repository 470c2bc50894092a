// GCC 12 cannot see through the coroutine frame that a task's stored result is set before it is
// moved out, and warns about the results returned here; the value is always engaged there.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include "workflow/engine/TarvolinProvider.h"

#include <filesystem>
#include <utility>

#include "foundation/injection/Factory.h"
#include "workflow/providers/ShareProvider.h"
#include "platform/archive/ArchiveFactory.h"
#include "platform/archive/FileArchiveInput.h"
#include "platform/archive/StreamArchiveInput.h"
#include "platform/async/TaskCompletionSource.h"
#include "platform/core/Exceptions.h"
#include "platform/storage/IStorageItem.h"
#include "platform/storage/RandomAccessStreamAdapter.h"
#include "platform/storage/StorageFile.h"
#include "platform/storage/StorageFolder.h"
#include "workflow/providers/GoogleAnalyticsProvider.h"

namespace tarvolin::workflow {

namespace engine = platform::archive;
using platform::async::CancellationTokenSource;
using platform::async::Task;
using platform::async::TaskCompletionSource;

namespace {

template <typename T>
std::filesystem::path PathOf(const std::shared_ptr<T>& item) {
  if (!item) throw platform::ArgumentNullException("item");
  std::filesystem::path path(item->Path());
  if (path.empty())
    throw platform::NotSupportedException("The item " + item->Name() + " has no path on this machine.");
  return path;
}

platform::AsyncStatus ToStatus(engine::AsyncStatus status) {
  return static_cast<platform::AsyncStatus>(status);
}

ArchiveEntryCustom Convert(const engine::ArchiveEntry& entry) {
  return {entry.IsDir, entry.Name, entry.Path, entry.Size};
}

RationalCustom Convert(const engine::Rational& rational) {
  return {rational.Denominator, rational.Numerator, rational.Ratio};
}

ArchiveProgressCustom Convert(const engine::ArchiveProgress& progress) {
  return {Convert(progress.Entry), Convert(progress.EntryProgress), Convert(progress.FileBytesProgress)};
}

/// Starts `op` with its handlers attached first and completes with its final status. Cancelling
/// `source` is noticed at the next progress report (as the view models expect) and also at once
/// through a registration, so a run waiting for a password or inside a long block stops too.
template <typename OnProgress>
Task<engine::AsyncStatus> RunToCompletion(std::shared_ptr<engine::ArchiveOperation> op,
                                          std::shared_ptr<CancellationTokenSource> source,
                                          OnProgress onProgress) {
  TaskCompletionSource<engine::AsyncStatus> completion;
  engine::ArchiveOperation* raw = op.get();
  op->Progress.Add([raw, source, onProgress](const engine::ArchiveProgress& progress) {
    if (source && source->IsCancellationRequested()) {
      raw->Cancel();
      return;
    }
    onProgress(progress);
  });
  op->Completed.Add([completion](engine::AsyncStatus status) { completion.TrySetResult(status); });
  platform::async::CancellationRegistration registration;
  if (source) registration = source->Token().Register([op] { op->Cancel(); });
  op->Start();
  auto status = co_await completion.GetTask();
  co_return status;
}

}  // namespace

TarvolinProvider::TarvolinProvider(std::shared_ptr<IFileExplorerProvider> explorer,
                                   std::shared_ptr<IShareArchiveHolder> share)
    : callback_(std::make_shared<engine::ArchivePasswordCallback>()),
      explorer_(std::move(explorer)),
      share_(std::move(share)) {
  passwordToken_ = callback_->AddPasswordAsked([this] { return PasswordCb(); });
}

TarvolinProvider::~TarvolinProvider() {
  callback_->RemovePasswordAsked(passwordToken_);
  std::lock_guard lock(mutex_);
  if (currentArchive_) currentArchive_->Close();
}

// ---- handler properties -----------------------------------------------------------------------------

ArchiveProgressEventHandler TarvolinProvider::ArchiveProgress() const {
  std::lock_guard lock(mutex_);
  return archiveProgress_;
}
void TarvolinProvider::SetArchiveProgress(ArchiveProgressEventHandler handler) {
  std::lock_guard lock(mutex_);
  archiveProgress_ = std::move(handler);
}
ArchiveProgressEventHandler TarvolinProvider::PackingProgressChanged() const {
  std::lock_guard lock(mutex_);
  return packingProgressChanged_;
}
void TarvolinProvider::SetPackingProgressChanged(ArchiveProgressEventHandler handler) {
  std::lock_guard lock(mutex_);
  packingProgressChanged_ = std::move(handler);
}
PasswordEventHandler TarvolinProvider::ArchivePassword() const {
  std::lock_guard lock(mutex_);
  return archivePassword_;
}
void TarvolinProvider::SetArchivePassword(PasswordEventHandler handler) {
  std::lock_guard lock(mutex_);
  archivePassword_ = std::move(handler);
}
platform::EventHandler<platform::EventArgs> TarvolinProvider::OpenArchiveErrorOccurred() const {
  std::lock_guard lock(mutex_);
  return openArchiveErrorOccurred_;
}
void TarvolinProvider::SetOpenArchiveErrorOccurred(platform::EventHandler<platform::EventArgs> handler) {
  std::lock_guard lock(mutex_);
  openArchiveErrorOccurred_ = std::move(handler);
}

// ---- password and services ------------------------------------------------------------------------

std::future<std::string> TarvolinProvider::PasswordCb() {
  PasswordEventArgs args;
  auto future = args.PasswordTaskSource->get_future();
  auto handler = ArchivePassword();
  if (!handler) {
    // Nobody can answer: the request counts as refused rather than keeping the engine waiting.
    args.PasswordTaskSource->set_value(std::string());
    return future;
  }
  handler(static_cast<ITarvolinProvider*>(this), args);
  return future;
}

void TarvolinProvider::RaiseOpenArchiveErrorOccurred() {
  if (auto handler = OpenArchiveErrorOccurred())
    handler(static_cast<ITarvolinProvider*>(this), platform::EventArgs::Empty());
}

std::shared_ptr<IFileExplorerProvider> TarvolinProvider::Explorer() {
  if (explorer_) return explorer_;
  return foundation::Factory::CommonFactory().GetInstance<IFileExplorerProvider>();
}

void TarvolinProvider::SendFilesFormats(const char* category, const engine::ExtensionCountMap& counts) {
  for (const auto& [extension, count] : counts)
    GoogleAnalyticsProvider::Instance().SendFilesFormatsEvent(category, extension, count);
}

// ---- open -------------------------------------------------------------------------------------------

void TarvolinProvider::ClearProvider() {
  std::shared_ptr<engine::Archive> dropped;
  {
    std::lock_guard lock(mutex_);
    dropped = std::exchange(currentArchive_, nullptr);
  }
  callback_->Reset();
  // Closing releases the archive's file at once (a run still going keeps it until it ends).
  if (dropped) dropped->Close();
}

Task<OpenArchiveResultInfo> TarvolinProvider::OpenArchive(
    std::shared_ptr<platform::storage::IRandomAccessStream> archiveStream, std::string fileType,
    std::string archiveName) {
  ClearProvider();
  std::vector<engine::ArchivePartInput> parts;
  try {
    if (!archiveStream) throw platform::ArgumentNullException("archiveStream");
    // The adapter owns the stream from here: the archive's file is released when the archive is.
    auto stream = std::make_shared<platform::storage::RandomAccessStreamAdapter>(std::move(archiveStream));
    parts.push_back(
        {std::make_shared<engine::StreamArchiveInput>(std::move(stream), archiveName), archiveName});
  } catch (const std::exception&) {
    RaiseOpenArchiveErrorOccurred();
    co_return OpenArchiveResultInfo(platform::AsyncStatus::Error,
                                    static_cast<std::int32_t>(engine::ArchiveError::NONE));
  }
  // The engine recognises the format by content; the type names what a single compressed file holds
  // when the name alone cannot tell.
  auto open = OpenInputs(std::move(parts), std::move(archiveName), false, std::move(fileType));
  auto result = co_await open;
  co_return result;
}

Task<std::shared_ptr<Directory>> TarvolinProvider::OpenMultipartArchive(
    std::vector<std::shared_ptr<platform::storage::StorageFile>> multiparts) {
  ClearProvider();
  std::vector<engine::ArchivePartInput> parts;
  std::string archiveName;
  try {
    if (multiparts.empty()) throw platform::ArgumentException("No volume was given.", "multiparts");
    if (!multiparts.front()) throw platform::ArgumentNullException("multiparts");
    archiveName = multiparts.front()->DisplayName();
    for (const auto& file : multiparts) {
      auto path = PathOf(file);
      parts.push_back({engine::FileArchiveInput::Open(path), path.string()});
    }
  } catch (const std::exception&) {
    RaiseOpenArchiveErrorOccurred();
    co_return nullptr;
  }
  auto open = OpenInputs(std::move(parts), archiveName, true);
  auto result = co_await open;
  co_return result.ResultDirectory();
}

Task<OpenArchiveResultInfo> TarvolinProvider::OpenInputs(std::vector<engine::ArchivePartInput> parts,
                                                         std::string archiveName, bool volumes,
                                                         std::string fileType) {
  OpenArchiveResultInfo result(platform::AsyncStatus::Error,
                               static_cast<std::int32_t>(engine::ArchiveError::NONE));
  // Filled on the engine's thread, one report at a time, and read only after the run has ended.
  auto entities = std::make_shared<std::vector<engine::ArchiveEntry>>();
  std::vector<ArchiveEntryCustom> list;
  bool listed = false;
  try {
    auto op = volumes ? engine::ArchiveFactory::OpenArchive(std::move(parts), callback_)
                      : engine::ArchiveFactory::OpenArchive(parts.front().Stream, fileType, callback_);
    // Handlers live in named locals: GCC 12 mishandles the lifetime of temporaries inside co_await.
    auto collect = [entities](const engine::ArchiveProgress& progress) {
      entities->push_back(progress.Entry);
    };
    auto run = RunToCompletion(op, nullptr, collect);
    auto status = co_await run;
    result = OpenArchiveResultInfo(ToStatus(status),
                                   static_cast<std::int32_t>(callback_->LastExceptionErrorCode()));
    auto archive = op->GetResults();  // throws unless the open completed
    {
      std::lock_guard lock(mutex_);
      currentArchive_ = archive;
    }
    list.reserve(entities->size());
    for (const auto& entry : *entities) list.push_back(Convert(entry));
    listed = true;
  } catch (const std::exception&) {
    // The password outcomes of a single archive are the caller's to handle (ask again, or leave).
    bool password = result.Error() == ErrorType::BadEnteredPassword ||
                    result.Error() == ErrorType::CancelEnteringPassword;
    if (volumes || !password) RaiseOpenArchiveErrorOccurred();
  }
  if (listed) result.SetResultDirectory(Explorer()->ParseArchive(list, archiveName));
  co_return result;
}

// ---- unpack -----------------------------------------------------------------------------------------

Task<ResultInfo> TarvolinProvider::UnpackAll(std::shared_ptr<platform::storage::StorageFolder> outputFodler,
                                             std::shared_ptr<CancellationTokenSource> cancellationToken) {
  return Unpack({engine::ArchiveEntry::Root()}, std::move(outputFodler), std::move(cancellationToken));
}

Task<ResultInfo> TarvolinProvider::UnpackSelected(
    std::vector<std::shared_ptr<IFile>> files, std::shared_ptr<platform::storage::StorageFolder> outputFodler,
    std::shared_ptr<CancellationTokenSource> cancellationToken) {
  std::vector<engine::ArchiveEntry> entries;
  for (const auto& file : files)
    if (file) entries.emplace_back(file->Path(), file->Name(), file->Type() == StorageType::Folder);
  return Unpack(std::move(entries), std::move(outputFodler), std::move(cancellationToken));
}

Task<ResultInfo> TarvolinProvider::Unpack(std::vector<engine::ArchiveEntry> entries,
                                          std::shared_ptr<platform::storage::StorageFolder> outputFodler,
                                          std::shared_ptr<CancellationTokenSource> cancellationToken) {
  std::shared_ptr<engine::Archive> archive;
  {
    std::lock_guard lock(mutex_);
    archive = currentArchive_;
  }
  // After a wrong password the engine must ask again rather than reuse the remembered one.
  if (archive && archive->LastExceptionErrorCode() == engine::ArchiveError::BAD_PASSWORD) callback_->Reset();
  if (entries.empty() || !archive || !cancellationToken || !outputFodler)
    co_return ResultInfo(platform::AsyncStatus::Error, nullptr);

  auto counts = std::make_shared<engine::ExtensionCountMap>();
  auto op = archive->Unpack({std::move(entries), PathOf(outputFodler), counts});
  auto forward = [this](const engine::ArchiveProgress& progress) {
    if (auto handler = ArchiveProgress()) handler({}, ArchiveProgressEventArgs(Convert(progress)));
  };
  auto run = RunToCompletion(op, cancellationToken, forward);
  auto status = co_await run;
  if (status == engine::AsyncStatus::Completed) SendFilesFormats("Unpack", *counts);
  ResultInfo result(ToStatus(status), op->Error(), archive->LastExceptionMessage());
  op->Close();
  co_return result;
}

// ---- pack -------------------------------------------------------------------------------------------

Task<ResultInfo> TarvolinProvider::Archiving(const CreateArchiveSettings& createArchiveSettings,
                                             std::shared_ptr<CancellationTokenSource> cancelTokenSource,
                                             std::string password) {
  auto saveFile = createArchiveSettings.SaveFile();
  auto options = engine::ArchiveFactory::CreateWriteOptions(createArchiveSettings.Extensions());
  if (!password.empty()) {
    auto encrypting = options.Find<engine::OptionEnum>("encrypting");
    if (!encrypting) {
      // Never write an archive unprotected when a password was asked for: the run is refused before
      // anything is written, and the page removes the file it created.
      co_return ResultInfo(
          platform::AsyncStatus::Error,
          std::make_exception_ptr(platform::NotSupportedException(
              "The format " + createArchiveSettings.Extensions() + " cannot be protected by a password.")));
    }
    encrypting->SetValue("ZipCrypt");
    options.Options()["password"] = std::make_shared<engine::OptionString>(password);
  }
  std::vector<std::filesystem::path> items;
  for (const auto& item : createArchiveSettings.ItemsForCompression()) items.push_back(PathOf(item));
  if (!saveFile) throw platform::ArgumentNullException("SaveFile");

  auto counts = std::make_shared<engine::ExtensionCountMap>();
  auto op =
      engine::ArchiveFactory::CreateArchive(std::move(items), PathOf(saveFile), std::move(options), counts);
  auto forward = [this](const engine::ArchiveProgress& progress) {
    if (auto handler = PackingProgressChanged()) handler({}, ArchiveProgressEventArgs(Convert(progress)));
  };
  auto run = RunToCompletion(op, cancelTokenSource, forward);
  auto status = co_await run;
  if (status == engine::AsyncStatus::Completed) SendFilesFormats("Pack", *counts);
  ResultInfo result(ToStatus(status), op->Error());

  auto share = share_;
  if (!share && foundation::Factory::CommonFactory().IsBindingExist<IShareArchiveHolder>())
    share = foundation::Factory::CommonFactory().GetInstance<IShareArchiveHolder>();
  if (share)
    share->SetShareArchive(saveFile);
  else
    ShareProvider::Instance().SetShareArchive(saveFile);
  co_return result;
}

}  // namespace tarvolin::workflow
