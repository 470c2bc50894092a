// The packing page's view model: the packing run, from its checks and password question to the
// engine's outcome, its progress and stop, and what a finished archive leaves: the toast, the
// clipboard, the recent list and the completion message.
#include "workflow/viewmodels/PackingViewModel.h"

#include <filesystem>

#include <algorithm>
#include <cctype>
#include <unordered_set>

#include "foundation/injection/Factory.h"
#include "foundation/threading/SynchronizationContextProvider.h"
#include "platform/archive/ArchiveFactory.h"
#include "platform/archive/ArchiveFormats.h"
#include "platform/async/Clock.h"
#include "platform/async/Tasks.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Utf8.h"
#include "platform/storage/FileOpenPicker.h"
#include "platform/storage/FolderPicker.h"
#include "platform/storage/StorageApplicationPermissions.h"
#include "platform/storage/StorageFolder.h"
#include "platform/system/Launcher.h"
#include "platform/ui/PropertyAccessors.h"
#include "platform/ui/UIElement.h"
#include "platform/ui/Window.h"
#include "workflow/dialogs/INotificationDialog.h"
#include "workflow/models/Directory.h"
#include "workflow/models/File.h"
#include "workflow/models/Operation.h"
#include "workflow/providers/DefaultSettingsProvider.h"
#include "workflow/models/NaturalOrder.h"
#include "workflow/providers/FolderOpener.h"
#include "workflow/models/DownloadsFolderWrapper.h"
#include "workflow/providers/GoogleAnalyticsProvider.h"
#include "workflow/providers/RecentProvider.h"
#include "workflow/providers/ShareProvider.h"
#include "workflow/resources/CommonResources.h"
#include "workflow/resources/MainPageResources.h"
#include "workflow/resources/PackingPageResources.h"
#include "workflow/resources/UnpackingPageResources.h"
#include "workflow/viewmodels/CommonViewModel.h"
#include "workflow/viewmodels/LocalDateText.h"
#include "workflow/viewmodels/TextFormat.h"
#include "workflow/viewmodels/ViewModelLocator.h"
#include "workflow/navigation/FilesParameters.h"
#include "workflow/viewmodels/PackingViewModelParts.h"

namespace tarvolin::workflow {

using platform::AsyncStatus;
using platform::async::Task;
using platform::storage::StorageFile;
using platform::storage::StorageFolder;
using packing::CanEncrypt;

// ---- the run ----------------------------------------------------------------------------------------

bool PackingViewModel::StartArchivingCanExecute() const { return !isPackingNow && packingObjects->Size() > 0; }

void PackingViewModel::StartArchivingExecute() {
  auto run = StartArchivingAsync();
  platform::async::FireAndForget(run);
}

Task<> PackingViewModel::StartArchivingAsync() { return StartRun(); }

Task<> PackingViewModel::RunAsync(Task<> previous) {
  auto keep = KeepAlive(this);
  RunningPages::Add(keep);
  BusyScope busy(*this);
  auto fail = [this](const std::string& message) {
    auto shown = MessageBoxProvider()->ShowAsync(message);
    platform::async::FireAndForget(shown);
  };
  bool noFolder = !outputFolder;
  if (packingObjects->Size() == 0) {
    fail(PackingPageResources::NoPackItemsText());
    co_return;
  }
  if (archiveFileName.empty() && noFolder) {
    fail(PackingPageResources::ChooseOutputFolderAndFileText());
    co_return;
  }
  if (noFolder) {
    fail(PackingPageResources::ChooseOutputFolderText());
    co_return;
  }
  if (archiveFileName.empty()) {
    fail(PackingPageResources::InputArchiveNameText());
    co_return;
  }

  SetIsPackingNow(true);
  startArchivingCommand->RaiseCanExecuteChanged();
  // A new run starts only once the one before it has returned: a stopped run still finishing owns
  // the bridge and its archive file until then.
  if (previous.IsValid() && !previous.IsCompleted()) {
    auto waiting = AwaitPrevious(previous);
    co_await waiting;
    if (!isPackingNow) co_return;  // stopped while waiting
  }

  // However the run leaves, its stop and its progress go with it.
  RunState::Scope end(run, nullptr);
  std::exception_ptr failure;
  bool accessDenied = false;
  try {
    auto dialog = foundation::Factory::CommonFactory().GetInstance<IInputPasswordDialog>();
    inputDialog = dialog;
    std::string answer = UnpackingPageResources::OKLabel();
    if (isNeedAssPassword) {
      auto shown = dialog->ShowAsync(PackingPageResources::EnterPasswordText(), "", UnpackingPageResources::OKLabel(),
                                     MainPageResources::CancelText());
      answer = co_await shown;
    }
    if (answer != UnpackingPageResources::OKLabel()) {
      ResetAfterStartExecute("");
      co_return;
    }
    std::string password = isNeedAssPassword ? dialog->InputText() : std::string();
    auto name = PrepareFileName(archiveFileName);
    if (name.empty()) {
      ResetAfterStartExecute("");
      toastProvider->ShowToast(PackingPageResources::CorrectNameText());
      co_return;
    }
    // A password is never dropped silently: a format that cannot carry one gives way to ZIP, as
    // turning the password on does, before anything is written.
    if (!password.empty() && !CanEncrypt(selectedFormat.Extension)) {
      auto zip = std::find_if(formats.begin(), formats.end(),
                              [](const ConverterExtension& f) { return CanEncrypt(f.Extension); });
      if (zip != formats.end()) SetSelectedFormat(*zip);
    }
    auto format = selectedFormat;
    run.Begin();
    auto cts = run.Stop();
    // Nothing is made under the archive's name before it is whole: the engine writes it unseen and gives
    // it this name, or the next free one, when it is complete.
    createArchiveSettings->SetSaveTarget(outputFolder, name + format.Extension);
    createArchiveSettings->SetExtensions(format.Extension);
    // The run works on its own copy: the list may change on the page while the engine reads it.
    CreateArchiveSettings settings = *createArchiveSettings;

    auto life = alive;
    auto poster = ProgressPoster::Create([this, life](const ArchiveProgressCustom& report) {
      if (!*life) return;
      // By bytes read against the items' size; by entries where the size is not known.
      SetCurrentProgress(report.BytesProgress.Denominator > 0 ? report.BytesProgress.Ratio : report.EntryProgress.Ratio);
      SetCurrentPackingFile(FormatText(PackingPageResources::CurrentPackingFilePattern(),
                                       {report.Entry.Name, std::to_string(report.EntryProgress.Numerator),
                                        std::to_string(report.EntryProgress.Denominator)}));
    });
    run.AttachProgress(poster, AddBridgeHandler(tarvolinProvider->PackingProgressChanged(),
                                                [poster](const std::any&, const ArchiveProgressEventArgs& e) {
                                                  poster->Report(e.ArchiveProgress);
                                                }));

    run.EngineStarted();
    auto archiving = tarvolinProvider->Archiving(settings, cts, password);
    auto result = co_await archiving;
    // No more reports come from this run; its handler goes whatever happens next.
    run.EngineReturned();

    // Once the engine has reported the archive complete it stays, whatever the bookkeeping after it
    // meets. A failed or stopped run has left nothing to remove: its file never had a name.
    switch (result.Status()) {
      case AsyncStatus::Completed: {
        auto completing = OnCompletedAsync(result.ArchivePath());
        co_await completing;
        break;
      }
      case AsyncStatus::Error: {
        if (result.Error() == ErrorType::NotEnoughSpaceOnDisk) {
          auto shown = MessageBoxProvider()->ShowAsync(PackingPageResources::NotEnoughFreeMemoryMessage(),
                                                       MainPageResources::WarningTitle());
          co_await shown;
          ResetAfterStartExecute("");
        } else {
          ResetAfterStartExecute(PackingPageResources::ArchivingErrorText());
        }
        break;
      }
      case AsyncStatus::Canceled:
        toastProvider->ShowToast(PackingPageResources::ArchivingCanceledSuccesfullyText());
        if (isPackingNow) ResetAfterStartExecute("");
        break;
      default:
        ResetAfterStartExecute("");
        break;
    }
  } catch (const platform::UnauthorizedAccessException&) {
    accessDenied = true;
    failure = std::current_exception();
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) co_return;

  if (accessDenied) {
    ResetAfterStartExecute(PackingPageResources::AccessDeniedMessage());
    co_return;
  }
  // A run that could not be carried out says so; the failure itself goes to the error log.
  ResetAfterStartExecute(PackingPageResources::ArchivingErrorText());
  std::rethrow_exception(failure);
}

Task<> PackingViewModel::OnCompletedAsync(std::string archivePath) {
  UnsubscribeKeyDown();
  if (isCanOpenFileExplorer)
    toastProvider->ShowConvertingToast(PackingPageResources::ArchivingCompletedSuccesfullyText(), outputFolder);
  else
    toastProvider->ShowConvertingToast(PackingPageResources::ArchivingCompletedSuccesfullyText());
  SetContentToClipboard(outputFolder->Path());
  GoogleAnalyticsProvider::Instance().SendTarvolinEvent("Event packed");
  // The run joins the recent list before its message shows: the message is where a person goes back
  // to the start page from, and the list there must already hold it. None of this bookkeeping touches
  // the archive: a failure is logged (and a recent list that could not be written is said), and the
  // run stays a success.
  auto operation = std::make_shared<Operation>();
  operation->SetName(std::filesystem::path(archivePath).filename().string());
  operation->SetPath(outputFolder->Path());
  operation->SetType(OperationType::Pack);
  operation->SetDate(LocalDateText::Format(platform::async::Clock::Default()->UtcNow(), "dd MMM yyyy"));
  try {
    auto getting = StorageFile::GetFileFromPathAsync(archivePath);
    auto file = co_await getting;
    operation->SetFileToken(platform::storage::StorageApplicationPermissions::FutureAccessList()->Add(file));
    auto reading = file->GetBasicPropertiesAsync();
    auto properties = co_await reading;
    operation->SetSize(std::to_string(properties.Size));
  } catch (...) {
    platform::async::ReportUnhandledError(std::current_exception());
  }
  // The message waits for the live list only: writing the list may wait for another instance's lock,
  // and finishes in the background (a list that could not be written is said then).
  auto addition = RecentProvider::Instance().AddRecentOperation(operation);
  auto listing = addition.Listed;
  co_await listing;
  ShowMessageAfterCompletedPacking(std::filesystem::path(archivePath).filename().string());
  auto saving = RecentProvider::SayWhenNotSavedAsync(addition.Saved, toastProvider,
                                                     PackingPageResources::RecentListNotSavedText());
  platform::async::FireAndForget(saving);
}

void PackingViewModel::StopArchivingExecute() {
  run.Cancel();
  ResetAfterStartExecute("");
}

void PackingViewModel::ResetAfterStartExecute(const std::string& message) {
  if (!message.empty()) toastProvider->ShowToast(message);
  SetCurrentProgress(0.0);
  SetCurrentPackingFile("");
  run.ReleaseProgress();
  SetIsPackingNow(false);
  if (IsNeedShowCompletedMessage()) SetIsNeedShowCompletedMessage(false);
  startArchivingCommand->RaiseCanExecuteChanged();
}

void PackingViewModel::OnPackingProgressChanged(const std::any&, const ArchiveProgressEventArgs& args) {
  if (auto poster = run.Poster()) poster->Report(args.ArchiveProgress);
}

void PackingViewModel::ShowMessageAfterCompletedPacking(const std::string& fileName) {
  // The download area is named by its real place (a path ending in a separator), so a person can find
  // the archive: a relative name with backslashes leads nowhere here. The archive's own file is named
  // too: its name may carry a number the folder's other files made it take.
  std::string folderText = DownloadsFolderWrapper::IsWrapper(outputFolder) ? outputFolder->Path() : outputFolderPath;
  if (!fileName.empty())
    folderText = (std::filesystem::path(folderText) / fileName).string();
  auto common = ViewModelLocator::Common();
  if (common && common->IsMobileDevice()) folderText = "\n" + folderText;
  SetCompletedMessageTitle(FormatText(PackingPageResources::CompletedMessageTitlePattern(), {folderText}));
  SetCompletedMessageText(isCanOpenFileExplorer ? OpenFolderPrompt()
                                                : PackingPageResources::CompletedMessageText());
  SetIsNeedShowCompletedMessage(true);
  listPacked = true;
  if (common) common->SetIsAppBarVisible(false);
}

}  // namespace tarvolin::workflow
