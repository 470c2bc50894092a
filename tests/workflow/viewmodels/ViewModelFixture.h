// The world the page view models run in during a test, as the application builds it: the UI thread
// (manual clock, pumped dispatcher) with a window, the real engine bridge and tree builder, the real
// navigation provider over a frame whose pages are empty stand-ins, the real toast, share, settings
// and recent-list providers over the test's data folder, and scripted users for the pickers, the
// dialogs and the message boxes. Toasts and the clipboard are recorded.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/injection/DeriziVazovizFactoryInitializer.h"
#include "foundation/injection/Factory.h"
#include "foundation/threading/SynchronizationContextProvider.h"
#include "platform/storage/StorageApplicationPermissions.h"
#include "platform/storage/StorageFile.h"
#include "platform/storage/StorageFolder.h"
#include "platform/system/ToastNotification.h"
#include "platform/ui/Frame.h"
#include "platform/ui/Grid.h"
#include "platform/ui/Page.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiTestSupport.h"
#include "tests/support/system/RecordingClipboard.h"
#include "tests/support/system/RecordingToastPresenter.h"
#include "tests/support/system/ScriptedPickerPresenter.h"
#include "tests/workflow/viewmodels/ScriptedDialogs.h"
#include "workflow/engine/FileExplorerProvider.h"
#include "workflow/engine/TarvolinProvider.h"
#include "workflow/navigation/ApplicationNavigationProvider.h"
#include "workflow/navigation/FilesParameters.h"
#include "workflow/navigation/NavigationHistoryStorageProvider.h"
#include "workflow/navigation/NavigationMapper.h"
#include "foundation/files/FileSystemProvider.h"
#include "foundation/storage/StorageProvider.h"
#include "workflow/providers/RecentProvider.h"
#include "workflow/providers/ToastProvider.h"

namespace tarvolin::testing {

class ViewModelFixture : public ::testing::Test {
 protected:
  ViewModelFixture() {
    foundation::SynchronizationContextProvider::ResetForTests();
    foundation::SynchronizationContextProvider::Initialize();
    DialogUser::Current().Reset();
    auto& factory = foundation::Factory::CommonFactory();
    factory.Initialize(foundation::DeriziVazovizFactoryInitializer());
    using foundation::LifetimeMode;
    factory.Bind<workflow::IFileExplorerProvider, workflow::FileExplorerProvider>(LifetimeMode::Singleton);
    factory.Bind<workflow::ITarvolinProvider, workflow::TarvolinProvider>(LifetimeMode::Singleton);
    factory.Bind<workflow::IToastProvider, workflow::ToastProvider>(LifetimeMode::Singleton);
    factory.Bind<workflow::IMessageBoxProvider, ScriptedMessageBoxProvider>(LifetimeMode::Singleton);
    factory.Bind<workflow::INavigationHistoryStorageProvider, workflow::NavigationHistoryStorageProvider>(
        LifetimeMode::Singleton);
    factory.Bind<workflow::IApplicationNavigationProvider, workflow::ApplicationNavigationProvider>(
        LifetimeMode::Singleton);
    factory.Bind<workflow::IInputDialog, ScriptedInputDialog>(LifetimeMode::PerRequest);
    factory.Bind<workflow::IInputPasswordDialog, ScriptedPasswordDialog>(LifetimeMode::PerRequest);
    factory.Bind<workflow::INotificationDialog, ScriptedNotificationDialog>(LifetimeMode::PerRequest);

    bridge = factory.GetInstance<workflow::ITarvolinProvider>();
    navigation = factory.GetInstance<workflow::IApplicationNavigationProvider>();
    RegisterPages();
    frame = std::make_shared<platform::ui::Frame>();
    auto root = std::make_shared<platform::ui::Grid>();
    root->Children().Append(frame);
    ui.window->SetContent(root);
    auto mapper = std::make_shared<workflow::NavigationMapper>();
    mapper->AddMapping("Test.MainPage", workflow::NavigationSource::MainPage);
    mapper->AddMapping("Test.PackingPage", workflow::NavigationSource::PackingPage);
    mapper->AddMapping("Test.UnpackingPage", workflow::NavigationSource::UnpackingPage);
    navigation->Initialize(frame, mapper);
    navigation->Navigate(workflow::NavigationSource::MainPage);
    ui.Pump();
    // The process-wide recent list starts empty in each test's data folder.
    ui.dispatcher->RunUntil(workflow::RecentProvider::Instance().ClearRecentsOperationsAsync());
  }

  ~ViewModelFixture() override {
    DialogUser::Current().Reset();
    ui.Pump();
    platform::storage::PickerPresenter::Set(nullptr);
    foundation::SynchronizationContextProvider::ResetForTests();
  }

  static void RegisterPages() {
    for (const char* name : {"Test.MainPage", "Test.PackingPage", "Test.UnpackingPage"})
      if (!platform::ui::Frame::IsPageTypeRegistered(name))
        platform::ui::Frame::RegisterPageType(name, [] { return std::make_shared<platform::ui::Page>(); });
  }

  /// Pumps the UI thread until `task` has ended, whatever its outcome.
  template <typename T>
  void WaitEnded(const platform::async::Task<T>& task) {
    platform::async::TaskCompletionSource<> ended;
    task.State()->OnCompleted([ended] { ended.TrySetResult(); });
    ui.dispatcher->RunUntil(ended.GetTask());
    Pump();
  }

  /// The recent list as a later start of the application reads it from the data folder.
  std::vector<std::shared_ptr<workflow::Operation>> StoredRecent() {
    // The recent list is written in the background after a run's message shows.
    ui.dispatcher->RunUntil(workflow::RecentProvider::Instance().WhenWrittenAsync());
    workflow::RecentProvider later(std::make_shared<foundation::storage::StorageProvider>(
        std::make_shared<foundation::files::FileSystemProvider>()));
    auto list = ui.dispatcher->RunUntil(later.GetRecentsOperationAsync());
    return std::vector<std::shared_ptr<workflow::Operation>>(list->begin(), list->end());
  }

  /// Pumps the UI thread until `task` has completed (engine work runs on its own threads meanwhile).
  template <typename T>
  T Wait(const platform::async::Task<T>& task) {
    return ui.dispatcher->RunUntil(task);
  }
  void Pump() { ui.Pump(); }

  /// The texts of the toasts shown so far (heading only), in order.
  std::vector<std::string> ToastTexts() const {
    std::vector<std::string> texts;
    for (const auto& toast : toasts.Toasts()) texts.push_back(toast->Text(0));
    return texts;
  }
  /// The texts put on the clipboard so far, in order.
  std::vector<std::string> ClipboardTexts() const {
    std::vector<std::string> texts;
    for (const auto& content : clipboard.Contents()) texts.push_back(content.GetText());
    return texts;
  }

  /// A token of the future-access list for the file or folder at `path`.
  static std::string TokenOf(const std::filesystem::path& path) {
    auto list = platform::storage::StorageApplicationPermissions::FutureAccessList();
    if (std::filesystem::is_directory(path))
      return list->Add(platform::storage::StorageFolder::GetFolderFromPathAsync(path.string()).Get());
    return list->Add(platform::storage::StorageFile::GetFileFromPathAsync(path.string()).Get());
  }
  static workflow::FileInfo InfoOf(const std::filesystem::path& path) {
    workflow::FileInfo info;
    info.Token = TokenOf(path);
    info.Type = std::filesystem::is_directory(path) ? workflow::StorageType::Folder : workflow::StorageType::File;
    return info;
  }

  /// The folder view models take as output folder from now on (as a picked folder is remembered).
  static std::filesystem::path RememberOutputFolder(const std::filesystem::path& path);

  /// Navigates to `source` with the items (in this order) as its parameter.
  void NavigateTo(workflow::NavigationSource source, std::vector<std::filesystem::path> items, bool autoUnpack = false) {
    std::vector<workflow::FileInfo> infos;
    for (const auto& item : items) infos.push_back(InfoOf(item));
    auto parameters = std::make_shared<workflow::FilesParameters>(std::move(infos), "", autoUnpack);
    navigation->Navigate(source, parameters);
    Pump();
  }

  UiTestScope ui;
  RecordingToastPresenter toasts;
  RecordingClipboard clipboard;
  std::shared_ptr<ScriptedPickerPresenter> picker = ScriptedPickerPresenter::Install();
  std::shared_ptr<workflow::ITarvolinProvider> bridge;
  std::shared_ptr<workflow::IApplicationNavigationProvider> navigation;
  std::shared_ptr<platform::ui::Frame> frame;
  DialogUser& user = DialogUser::Current();
};

}  // namespace tarvolin::testing
