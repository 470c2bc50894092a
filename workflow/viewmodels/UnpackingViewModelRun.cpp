// The unpacking page's view model: the extraction run, from its checks and its folder to the
// engine's outcome, the checks of what Linux refuses in the extracted paths, the run's progress and
// the engine's password questions.
#include "workflow/viewmodels/UnpackingViewModel.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <future>

#include "foundation/application/IApplicationInfo.h"
#include "foundation/extensions/ByteSize.h"
#include "foundation/injection/Factory.h"
#include "foundation/threading/SynchronizationContextProvider.h"
#include "platform/archive/VolumeSet.h"
#include "platform/archive/EngineWorker.h"
#include "platform/async/Clock.h"
#include "platform/async/Tasks.h"
#include "platform/core/Exceptions.h"
#include "platform/storage/AppDataPaths.h"
#include "platform/storage/FolderPicker.h"
#include "platform/storage/InProgressFolder.h"
#include "platform/storage/StorageApplicationPermissions.h"
#include "platform/system/Launcher.h"
#include "platform/ui/PropertyAccessors.h"
#include "platform/ui/UIElement.h"
#include "platform/ui/Window.h"
#include "workflow/dialogs/INotificationDialog.h"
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
#include "workflow/viewmodels/ViewModelLocator.h"
#include "workflow/navigation/FilesParameters.h"
#include "workflow/viewmodels/UnpackingViewModelParts.h"

namespace tarvolin::workflow {

using platform::AsyncStatus;
using platform::async::Task;
using platform::storage::StorageFolder;
using unpacking::EngineMemoryLimitText;
using unpacking::EngineTimeLimitText;
using unpacking::PostToUi;

namespace {

/// The folder as the engine bridge takes it: the folder itself, or the real folder at its path.
Task<std::shared_ptr<StorageFolder>> AsStorageFolder(std::shared_ptr<platform::storage::IStorageFolder> folder) {
  if (!folder) co_return nullptr;
  if (auto real = std::dynamic_pointer_cast<StorageFolder>(folder)) co_return real;
  auto found = StorageFolder::GetFolderFromPathAsync(folder->Path());
  auto result = co_await found;
  co_return result;
}

/// The files in a folder and its sub-folders (links and folders not counted, links not followed).
std::size_t FilesBelow(const std::string& folder) {
  std::size_t files = 0;
  std::error_code error;
  for (std::filesystem::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    std::error_code kind;
    if (it->is_regular_file(kind) && !it->is_symlink(kind)) ++files;
  }
  return files;
}

}  // namespace

void UnpackingViewModel::UnpackExecute() {
  auto run = UnpackAsync();
  platform::async::FireAndForget(run);
}

Task<> UnpackingViewModel::UnpackAsync() { return StartRun(); }

std::string UnpackingViewModel::BuildSubFolderName() const {
  auto info = foundation::Factory::CommonFactory().GetInstance<foundation::application::IApplicationInfo>();
  auto now = platform::async::Clock::Default()->UtcNow();
  return FormatText("{0} {1}", {info->ApplicationInternalName(), LocalDateText::Format(now, "dd.MMM.yyyy HH-mm-ss")});
}

Task<> UnpackingViewModel::RunAsync(Task<> previous) {
  auto keep = KeepAlive(this);
  // Nothing is unpacked from an archive not read yet (Start is not offered then).
  if (isReadingNow || isReadingStopped) co_return;
  RunningPages::Add(keep);
  SetBusyCount(BusyCount() + 1);
  SetIsUnpackingNow(true);
  RaiseGoUp();
  // However the run leaves, it ends here: its stop and progress go, the page leaves the unpacking
  // state unless the run keeps it (a success shows its message until the person closes it), and the
  // busy count comes down. A wrong password repeats the run once this one has ended.
  bool keepShown = false;
  bool askAgain = false;
  RunState::Scope end(run, [this, &keepShown, &askAgain] {
    if (!keepShown) SetIsUnpackingNow(false);
    RaiseGoUp();
    SetBusyCount(BusyCount() - 1);
    if (askAgain) {
      auto again = UnpackAsync();
      platform::async::FireAndForget(again);
    }
  });

  // A new run starts only once the one before it (a stopped one, or the run that asks again after a
  // wrong password) has returned, so two runs never share the bridge or the cancellation source.
  if (previous.IsValid() && !previous.IsCompleted()) {
    auto waiting = AwaitPrevious(previous);
    co_await waiting;
    if (!isUnpackingNow || hasLeftPage) {  // stopped, or the page went, while waiting
      keepShown = true;
      co_return;
    }
  }

  if (!savedFolder) {
    auto shown = MessageBoxProvider()->ShowAsync(PackingPageResources::ChooseOutputFolderText());
    platform::async::FireAndForget(shown);
    co_return;
  }

  // The run's own folder, recorded while the run goes: left empty, however the run ends (a kill
  // included, at the next start), it goes again; with anything in it, it stays.
  std::unique_ptr<platform::storage::InProgressFolder> runFolder;
  auto dropEmptyRunFolder = [this, &runFolder] {
    if (!runFolder) return;
    if (runFolder->RemoveIfEmpty() && savedSubFolder && savedSubFolder->Path() == runFolder->Path().string())
      savedSubFolder = nullptr;
    runFolder.reset();
  };
  try {
    auto checking = CheckLengthOfPathAndNeedContinue(isUnpackToSubFolder);
    bool goOn = co_await checking;
    if (!goOn) co_return;
    run.Begin();
    auto cts = run.Stop();
    savedSubFolder = nullptr;
    bool accessDenied = false;
    try {
      if (isUnpackToSubFolder) {
        // Recorded before it is made: a kill between its making and the run's taking charge of it
        // must not leave it behind either.
        std::string name = BuildSubFolderName();
        auto expected = platform::storage::InProgressFolder::Expect(std::filesystem::path(savedFolder->Path()) / name);
        auto creating = savedFolder->CreateFolderAsync(name, platform::storage::CreationCollisionOption::GenerateUniqueName);
        savedSubFolder = co_await creating;
        runFolder = platform::storage::InProgressFolder::Begin(savedSubFolder->Path(),
                                                               platform::storage::InProgressFolder::Kind::RunFolder);
      } else {
        // Nothing is made before the engine writes here: a folder made and removed at once tells whether
        // the folder takes anything at all, before the run starts.
        auto probing = savedFolder->CreateFolderAsync(".tarvolin-write-check",
                                                      platform::storage::CreationCollisionOption::GenerateUniqueName);
        auto probe = co_await probing;
        auto removing = probe->DeleteAsync(platform::storage::StorageDeleteOption::PermanentDelete);
        co_await removing;
      }
    } catch (const platform::UnauthorizedAccessException&) {
      accessDenied = true;
    }
    if (accessDenied) {
      toastProvider->ShowToast(UnpackingPageResources::AccessDeniedMessage());
      co_return;
    }
    auto subFolder = savedSubFolder;

    auto life = alive;
    SetProgress(0.0);
    SetCurrentUnpackingFile("");
    auto poster = ProgressPoster::Create([this, life](const ArchiveProgressCustom& report) {
      if (!*life || !isUnpackingNow) return;
      // By bytes written against the selection's size; by entries where the sizes are not known.
      SetProgress(report.BytesProgress.Denominator > 0 ? report.BytesProgress.Ratio : report.EntryProgress.Ratio);
      SetCurrentUnpackingFile(FormatText(UnpackingPageResources::CurrentUnpackingFilePattern(), {report.Entry.Name}));
    });
    run.AttachProgress(poster, AddBridgeHandler(tarvolinProvider->ArchiveProgress(),
                                                [poster](const std::any&, const ArchiveProgressEventArgs& e) {
                                                  poster->Report(e.ArchiveProgress);
                                                }));

    std::shared_ptr<StorageFolder> target = isUnpackToSubFolder && subFolder ? subFolder : nullptr;
    if (!target) {
      auto resolving = AsStorageFolder(savedFolder);
      target = co_await resolving;
    }
    run.EngineStarted();
    ResultInfo result;
    if (selectedFiles->Size() > 0) {
      auto extracting = tarvolinProvider->UnpackSelected(selectedFiles->Items(), target, cts);
      result = co_await extracting;
    } else {
      auto extracting = tarvolinProvider->UnpackAll(target, cts);
      result = co_await extracting;
    }
    run.EngineReturned();
    // What follows the engine's result decides for itself whether the page leaves the unpacking state.
    keepShown = true;
    bool emptyRunFolder = false;
    if (result.Status() != AsyncStatus::Error) {
      // A run that wrote nothing leaves no folder behind (an error's cleanup below removes it anyway).
      dropEmptyRunFolder();
      emptyRunFolder = isUnpackToSubFolder && subFolder && !savedSubFolder;
    }

    auto cleanup = [this, subFolder]() -> Task<> {
      if (isUnpackToSubFolder && subFolder) {
        auto deleting = subFolder->DeleteAsync(platform::storage::StorageDeleteOption::Default);
        co_await deleting;
        if (savedSubFolder == subFolder) savedSubFolder = nullptr;
      }
      isBadPasswordForArchive = false;
      SetIsUnpackingNow(false);
    };

    switch (result.Status()) {
      case AsyncStatus::Completed: {
        SetProgress(1.0);  // full only now: the reports stop short of it while the run goes
        auto succeeding = OnSuccessAsync(result);
        co_await succeeding;
        break;
      }
      case AsyncStatus::Canceled:
        // What the stopped run left is kept, and the person is told where, and how much where the run
        // had a folder of its own: the engine may have written more than it reported before the stop
        // reached it, so only the folder itself can tell.
        if (emptyRunFolder)
          toastProvider->ShowToast(UnpackingPageResources::UnpackingCanceledSuccesfullyText());
        else if (isUnpackToSubFolder && subFolder)
          toastProvider->ShowToast(FormatText(UnpackingPageResources::UnpackingStoppedPattern(),
                                              {std::to_string(FilesBelow(subFolder->Path())), subFolder->Path()}));
        else
          toastProvider->ShowToast(
              FormatText(UnpackingPageResources::UnpackingStoppedInFolderPattern(), {savedFolder->Path()}));
        break;
      case AsyncStatus::Error:
        switch (result.Error()) {
          case ErrorType::NotEnoughSpaceOnDisk: {
            // What came out, and where: the run's own folder goes (nothing half done is left under
            // its name); without one, what was written whole stays in the output folder.
            std::string text = PackingPageResources::NotEnoughFreeMemoryMessage() + "\n";
            if (isUnpackToSubFolder && subFolder)
              text += FormatText(UnpackingPageResources::DiskFullRemovedPattern(),
                                 {std::to_string(FilesBelow(subFolder->Path())), subFolder->Path()});
            else
              text += FormatText(UnpackingPageResources::DiskFullKeptPattern(), {savedFolder->Path()});
            auto shown = MessageBoxProvider()->ShowAsync(text, MainPageResources::WarningTitle());
            co_await shown;
            auto cleaning = cleanup();
            co_await cleaning;
            break;
          }
          case ErrorType::BadEnteredPassword:
            // Ask again only after a real question in this run; a wrong answer the engine remembered
            // from elsewhere, or a format whose encryption cannot be read, is an error, not a loop.
            if (run.PasswordAsked() && !hasLeftPage) {
              if (isUnpackToSubFolder && subFolder) {
                auto deleting = subFolder->DeleteAsync(platform::storage::StorageDeleteOption::Default);
                co_await deleting;
                if (savedSubFolder == subFolder) savedSubFolder = nullptr;
              }
              isBadPasswordForArchive = true;
              askAgain = true;
              co_return;
            } else {
              toastProvider->ShowToast(UnpackingPageResources::UnpackingErrorText());
              auto cleaning = cleanup();
              co_await cleaning;
            }
            break;
          case ErrorType::CancelEnteringPassword: {
            auto cleaning = cleanup();
            co_await cleaning;
            break;
          }
          default: {
            toastProvider->ShowToast(
                result.Error() == ErrorType::UnreadableEncryption ? MainPageResources::CantOpenEncryptedArchive()
                : result.Error() == ErrorType::EngineTimeLimit
                    ? FormatText(UnpackingPageResources::UnpackingTimeLimitPattern(), {EngineTimeLimitText()})
                : result.Error() == ErrorType::EngineMemoryLimit
                    ? FormatText(UnpackingPageResources::UnpackingMemoryLimitPattern(), {EngineMemoryLimitText()})
                    : UnpackingPageResources::UnpackingErrorText());
            auto cleaning = cleanup();
            co_await cleaning;
            break;
          }
        }
        break;
      default:
        break;
    }
    dropEmptyRunFolder();
  } catch (...) {
    // A run that fails leaves nothing of itself behind: flags, busy count, handlers, an empty folder.
    keepShown = false;
    dropEmptyRunFolder();
    throw;
  }
}

std::shared_ptr<File> UnpackingViewModel::GetDeepestChildFile(const std::shared_ptr<Directory>& folder,
                                                              std::shared_ptr<File> best) {
  if (!folder) return best;
  if (!folder->Directories().empty()) {
    for (const auto& child : folder->Directories()) best = GetDeepestChildFile(child, best);
    return best;
  }
  for (const auto& file : folder->Files())
    if (!best || file->Path().size() >= best->Path().size()) best = file;
  return best;
}

bool UnpackingViewModel::ExceedsLinuxPathLimits(const std::string& outputFolder, const std::string& subFolder,
                                                 const std::shared_ptr<Directory>& root) {
  std::string base = outputFolder;
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  if (!subFolder.empty()) {
    if (subFolder.size() > MaxNameBytes) return true;
    base += "/" + subFolder;
  }
  // Every entry, not only the deepest: a long name may sit anywhere.
  auto exceeds = [&](const std::string& entryPath) {
    std::size_t start = 0;
    while (start <= entryPath.size()) {
      auto end = entryPath.find('/', start);
      if (end == std::string::npos) end = entryPath.size();
      if (end - start > MaxNameBytes) return true;
      start = end + 1;
    }
    return base.size() + 1 + entryPath.size() > MaxPathBytes;
  };
  std::vector<std::shared_ptr<Directory>> folders{root};
  while (!folders.empty()) {
    auto folder = folders.back();
    folders.pop_back();
    if (!folder) continue;
    if (folder != root && exceeds(folder->Path())) return true;
    for (const auto& file : folder->Files())
      if (file && exceeds(file->Path())) return true;
    for (const auto& child : folder->Directories()) folders.push_back(child);
  }
  return false;
}

Task<bool> UnpackingViewModel::CheckLengthOfPathAndNeedContinue(bool intoSubFolder) {
  auto keep = KeepAlive(this);
  if (!rootFolder || !savedFolder) co_return true;
  if (!ExceedsLinuxPathLimits(savedFolder->Path(), intoSubFolder ? BuildSubFolderName() : std::string(), rootFolder))
    co_return true;
  std::vector<std::shared_ptr<CustomButton>> buttons{std::make_shared<CustomButton>(),
                                                     std::make_shared<CustomButton>()};
  buttons[0]->Name = MainPageResources::YesText();
  buttons[1]->Name = MainPageResources::NoText();
  auto asking = MessageBoxProvider()->ShowAsync(UnpackingPageResources::LongPathMessage(),
                                                MainPageResources::WarningTitle(), buttons);
  auto chosen = co_await asking;
  co_return !(chosen && chosen->Name == MainPageResources::NoText());
}

void UnpackingViewModel::ArchiveProgress(const std::any&, const ArchiveProgressEventArgs& e) {
  if (auto poster = run.Poster()) poster->Report(e.ArchiveProgress);
}

void UnpackingViewModel::OnPassword(const std::any&, const PasswordEventArgs& e) {
  auto answer = std::make_shared<PasswordAnswer>(e);
  auto life = alive;
  PostToUi([this, life, answer] {
    if (!*life) return;
    auto asking = AnswerPasswordAsync(answer);
    platform::async::FireAndForget(asking);
  });
}

Task<> UnpackingViewModel::AnswerPasswordAsync(std::shared_ptr<PasswordAnswer> answer) {
  auto keep = KeepAlive(this);
  auto life = alive;
  run.SetPasswordAsked();
  SetIsNowPasswordEntering(true);
  std::string label;
  std::string text;
  std::shared_ptr<IInputDialog> dialog;
  try {
    dialog = foundation::Factory::CommonFactory().GetInstance<IInputDialog>();
    inputDialog = dialog;
    auto title = isBadPasswordForArchive ? UnpackingPageResources::WrongPasswordMessageTitle()
                                         : UnpackingPageResources::PasswordMessageTitle();
    auto message = isBadPasswordForArchive ? UnpackingPageResources::WrongPasswordMessageText()
                                           : UnpackingPageResources::PasswordMessageText();
    auto shown = dialog->ShowAsync(title, message, {UnpackingPageResources::OKLabel(), MainPageResources::CancelText()});
    label = co_await shown;
    text = dialog->InputText();
  } catch (...) {
    // A dialog that cannot be shown refuses: the engine must not wait for an answer nobody gives.
    label.clear();
  }
  answer->Set(label == UnpackingPageResources::OKLabel() ? text : std::string());
  if (!*life) co_return;
  SetIsNowPasswordEntering(false);
  if (inputDialog == dialog) inputDialog = nullptr;
}

}  // namespace tarvolin::workflow
