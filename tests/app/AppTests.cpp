/*
 * Drives the application object inside the test process, with no terminal and no desktop window,
 * and checks what a person would get from it. A fixture prepares a UI scope, a loopback promotion
 * server and a recording launcher, then builds the App; tests hand activation arguments to it and
 * read back the navigation stack, the page's parameters, message boxes and launched addresses.
 * Part of the work runs on the thread pool, so tests alternate RunPending and WaitForWork until a
 * condition holds. Factory bindings, settings and the static recorders outlive a single object, so
 * a test rebinds after the App is built and clears a recorder before using it.
 */
#include <cairo.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>

#include "app/App.h"
#include "foundation/application/ApplicationInfo.h"
#include "foundation/application/IApplicationInfo.h"
#include "foundation/files/FileSystemProvider.h"
#include "foundation/injection/Factory.h"
#include "foundation/logging/ILogger.h"
#include "foundation/logging/Logger.h"
#include "foundation/logging/LoggingServiceSettings.h"
#include "foundation/storage/IStorageProvider.h"
#include "foundation/storage/StorageProvider.h"
#include "foundation/threading/SynchronizationContextProvider.h"
#include "platform/appmodel/DeviceFamily.h"
#include "platform/appmodel/Package.h"
#include "platform/storage/FileSystemFaults.h"
#include "platform/storage/AppDataPaths.h"
#include "platform/async/Tasks.h"
#include "platform/core/Base64.h"
#include "platform/storage/ApplicationData.h"
#include "platform/storage/StorageApplicationPermissions.h"
#include "platform/storage/StorageFile.h"
#include "platform/storage/StorageFolder.h"
#include "platform/system/ILauncher.h"
#include "platform/system/Launcher.h"
#include "platform/system/TelemetryClient.h"
#include "platform/ui/ApplicationView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ListViewBase.h"
#include "platform/ui/Rating.h"
#include "platform/ui/SystemNavigationManager.h"
#include "platform/ui/TextBlock.h"
#include "platform/ui/VisualTreeHelper.h"
#include "platform/ui/Window.h"
#include "platform/ui/input/InputLayer.h"
#include "platform/ui/render/Renderer.h"
#include "platform/window/CairoDrawingContext.h"
#include "platform/window/PangoTextMeasurer.h"
#include "platform/window/WindowHost.h"
#include "services/promotion/Distributor.h"
#include "services/push/PushNotificationProvider.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiTestSupport.h"
#include "ui/dialogs/MessageBoxProvider.h"
#include "ui/navigation/NavigationStorableFrame.h"
#include "ui/shell/MainPage.h"
#include "ui/shell/PackingPage.h"
#include "ui/navigation/NavigationStorableFrame.h"
#include "ui/shell/RootControl.h"
#include "ui/shell/UnpackingPage.h"
#include "workflow/dialogs/IMessageBoxProvider.h"
#include "workflow/engine/FileExplorerProvider.h"
#include "workflow/engine/TarvolinProvider.h"
#include "workflow/navigation/ApplicationNavigationProvider.h"
#include "workflow/providers/ISupportProvider.h"
#include "workflow/navigation/FilesParameters.h"
#include "workflow/providers/DefaultSettingsProvider.h"
#include "workflow/providers/RecentProvider.h"
#include "tests/platform/archive/ArchiveTestSupport.h"
#include "workflow/navigation/IApplicationNavigationProvider.h"
#include "workflow/viewmodels/PackingViewModel.h"
#include "workflow/viewmodels/RateViewModel.h"
#include "workflow/viewmodels/ViewModelLocator.h"
#include "workflow/viewmodels/RunningPages.h"
#include "workflow/resources/UnpackingPageResources.h"
#include "workflow/viewmodels/TextFormat.h"
#include "workflow/navigation/NavigationHistoryStorageProvider.h"
#include "workflow/providers/RecentProvider.h"
#include "workflow/providers/ToastProvider.h"
#include "workflow/models/Operation.h"

namespace platform = tarvolin::platform;
namespace workflow = tarvolin::workflow;
namespace services = tarvolin::services;
namespace foundation = tarvolin::foundation;
namespace testing_ = tarvolin::testing;
namespace appmodel = platform::appmodel;
namespace async = platform::async;
namespace storage = platform::storage;
namespace sys = platform::system;
namespace pui = platform::ui;
namespace window = platform::window;
using foundation::Factory;
using workflow::NavigationSource;

namespace {
// Takes the place of the system launcher, so that no file manager or browser starts. Each call is
// noted and answered with a task already completed with true, which sends the caller down its
// success path at once; a refused launch is not covered by this double.
class RecordingLauncher : public sys::ILauncher {
 public:
  async::Task<bool> LaunchFolderAsync(const std::filesystem::path& folder) override {
    folders.push_back(folder.string());
    return async::Task<bool>::FromResult(true);
  }
  async::Task<bool> LaunchUriAsync(const std::string& uri) override {
    uris.push_back(uri);
    return async::Task<bool>::FromResult(true);
  }
  std::vector<std::string> folders;
  std::vector<std::string> uris;
};

struct AppFixture : ::testing::Test {
  // The order counts: the promotion server is listening and the recording launcher is installed
  // before the App is constructed, so nothing the App starts can reach the real launcher.
  AppFixture() {
    foundation::SynchronizationContextProvider::ResetForTests();
    // Each fixture stands for a new run of the application: the promotion client may start again.
    services::promotion::Distributor::Instance().ClearInitialize();
    // The pattern matches every GET path, so each query is recorded by the server and then refused
    // with 404.
    promotion.Server().Get(".*", [](const httplib::Request&, httplib::Response& response) { response.status = 404; });
    promotion.Start();
    sys::Launcher::SetLauncher(launcher);
    app = std::make_unique<tarvolin::app::App>();
    RecordErrors();
  }
  // The subscription belongs to one App object. A test that replaces the App has to call this
  // again, or errors raised by the new one would not reach the list and a check for an empty list
  // would pass for the wrong reason.
  void RecordErrors() {
    app->UnhandledException.Add(
        [this](const std::any&, appmodel::UnhandledExceptionEventArgs& e) { errors.push_back(e.Message()); });
  }
  // The App goes first, while the recording launcher is still installed, so a launch during its
  // teardown is recorded too. Only then is the process-wide launcher reset, which keeps later
  // tests from writing into this fixture's recorder.
  ~AppFixture() override {
    app.reset();
    sys::Launcher::SetLauncher(nullptr);
  }

  // Asks the factory on each call instead of keeping the provider, so a test that builds a second
  // App midway reads the navigation bound at that moment.
  std::shared_ptr<workflow::IApplicationNavigationProvider> Navigation() {
    return Factory::CommonFactory().GetInstance<workflow::IApplicationNavigationProvider>();
  }
  /// Points the promotion client at the loopback server (it answers nothing, so no module starts).
  void SetPromotionServer() {
    // The port is read from the running server, which the constructor has already started. Tests
    // call this before their first launch activation, the one that starts the promotion service.
    storage::ApplicationData::Current()->LocalSettings()->Values().Insert(
        "PromotionServerDomain", "localhost:" + std::to_string(promotion.Port()));
  }
  /// The services queries the promotion server got, once `expected` have arrived (or a watchdog ran out).
  std::size_t ServiceQueries(std::size_t expected) {
    // Adds 1 for each request whose path is the services query and 0 for others, so unrelated
    // requests don't disturb the count.
    auto count = [this] {
      std::size_t queries = 0;
      for (const auto& request : promotion.Requests()) queries += request.path == "/v1/GetAvailableServices/";
      return queries;
    };
    // The dispatcher is kept running while waiting, because the query may depend on work queued
    // for this thread. After 30 seconds the loop gives up and the smaller count is returned, so a
    // missing query shows as a failed comparison and not as a hang. The count is taken again at
    // the end, so queries beyond the expected number that have arrived by then are seen.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (count() < expected && std::chrono::steady_clock::now() < deadline) {
      ui.dispatcher->RunPending();
      ui.dispatcher->WaitForWork(std::chrono::milliseconds(5));
    }
    return count();
  }
  // Lists the pages oldest first, the current one last. Entries without a source are left out, so
  // the result can be shorter than the real stack.
  std::vector<NavigationSource> Stack() {
    std::vector<NavigationSource> sources;
    for (const auto& entry : Navigation()->NavigationStack())
      if (entry->Source) sources.push_back(*entry->Source);
    return sources;
  }
  // Runs the dispatcher until the App's own initialisation has completed, then pumps once more for
  // what that queued. Work the page has put on the pool may still be going when this returns,
  // which is why many tests wait again for a condition of their own.
  void Activate(std::shared_ptr<appmodel::IActivatedEventArgs> args) {
    auto init = app->InitializeWindowsApplication(std::move(args));
    ui.dispatcher->RunUntil(init);
    ui.Pump();
  }
  /// Pumps until the page on top follows navigation: its start-up work (partly on the pool) has got
  /// that far, as it has by the time a person acts on the page.
  void WaitUntilThePageFollowsNavigation() {
    // RunPending returns how much it ran; only when that is nothing does the loop sleep, for up to
    // 60 seconds at a time. The ASSERT leaves just this helper, so after a timeout the calling
    // test goes on with a failure already recorded.
    while (Navigation()->Navigating().HandlerCount() == 0) {
      if (ui.dispatcher->RunPending() == 0) {
        ASSERT_TRUE(ui.dispatcher->WaitForWork(std::chrono::seconds(60))) << "the page never got ready";
      }
    }
  }
  // Writes the same plain text whatever the name, so "a.7z" or "two.zip" made here is an archive
  // by its name only. That is enough for routing tests; a test that really unpacks has to write a
  // real archive.
  std::shared_ptr<storage::IStorageItem> File(const std::string& name) {
    auto path = folder / name;
    testing_::WriteFile(path, "content");
    return ui.dispatcher->RunUntil(storage::StorageFile::GetFileFromPathAsync(path.string()));
  }
  std::shared_ptr<storage::IStorageItem> Folder(const std::string& name) {
    std::filesystem::create_directories(folder / name);
    return ui.dispatcher->RunUntil(storage::StorageFolder::GetFolderFromPathAsync((folder / name).string()));
  }
  std::shared_ptr<appmodel::FileActivatedEventArgs> Files(
      std::vector<std::shared_ptr<storage::IStorageItem>> items) {
    return std::make_shared<appmodel::FileActivatedEventArgs>(std::move(items));
  }
  /// The start page the window shows, or null.
  std::shared_ptr<tarvolin::ui::shell::MainPage> ShownStartPage() {
    // Each step can end in null: the window may have no content yet, its content may be another
    // control, or the page on top may be of another type. Callers check the result before using
    // it.
    auto root = std::dynamic_pointer_cast<tarvolin::ui::shell::RootControl>(ui.window->Content());
    if (!root) return nullptr;
    return std::dynamic_pointer_cast<tarvolin::ui::shell::MainPage>(root->RootFrame()->CurrentPage());
  }
  /// Presses `key` in the window as a person does, then lets the UI thread run what it started.
  void Press(pui::VirtualKey key) {
    // The input layer is made at the first key press, for the window of that moment, and kept for
    // the following presses. A test that swaps ui.window would have to do so before its first
    // press.
    if (!keys) keys = std::make_unique<pui::input::InputLayer>(ui.window);
    keys->KeyPress(key);
    ui.Pump();
  }
  /// The packing page the window shows, or null.
  std::shared_ptr<tarvolin::ui::shell::PackingPage> ShownPackingPage() {
    auto root = std::dynamic_pointer_cast<tarvolin::ui::shell::RootControl>(ui.window->Content());
    if (!root) return nullptr;
    return std::dynamic_pointer_cast<tarvolin::ui::shell::PackingPage>(root->RootFrame()->CurrentPage());
  }
  static std::shared_ptr<workflow::PackingViewModel> PackingModelOf(tarvolin::ui::shell::PackingPage& page) {
    // The pointer form of any_cast gives null for a context of another type instead of throwing.
    // The pointer leads into the local copy of the context, so the shared pointer is copied out
    // before that copy ends.
    auto context = page.DataContext();
    auto model = std::any_cast<std::shared_ptr<workflow::PackingViewModel>>(&context);
    return model ? *model : nullptr;
  }

  // Members are built in this order and destroyed in reverse: the UI scope exists before
  // everything that works with its window or dispatcher, and the input layer, declared last, is
  // gone before the window it was made for.
  testing_::UiTestScope ui;
  std::filesystem::path folder = testing_::MakeScratchFolder("opened");
  std::shared_ptr<RecordingLauncher> launcher = std::make_shared<RecordingLauncher>();
  /// Stands for the promotion server; it answers nothing.
  testing_::LoopbackHttpServer promotion;
  std::unique_ptr<tarvolin::app::App> app;
  std::vector<std::string> errors;
  std::unique_ptr<pui::input::InputLayer> keys;
};

using AppTests = AppFixture;
}  // namespace

TEST_F(AppTests, ConstructionBindsEveryServiceToItsClassAndStartsTheOutsideServices) {
  auto& factory = Factory::CommonFactory();
  // Casting to the concrete class proves which implementation is bound; a plain null check would
  // accept any. For the logger and the storage provider only the existence of a binding is
  // checked.
  EXPECT_NE(std::dynamic_pointer_cast<tarvolin::ui::MessageBoxProvider>(
                factory.GetInstance<workflow::IMessageBoxProvider>()),
            nullptr);
  EXPECT_NE(std::dynamic_pointer_cast<workflow::NavigationHistoryStorageProvider>(
                factory.GetInstance<workflow::INavigationHistoryStorageProvider>()),
            nullptr);
  EXPECT_NE(std::dynamic_pointer_cast<workflow::ApplicationNavigationProvider>(Navigation()), nullptr);
  EXPECT_NE(
      std::dynamic_pointer_cast<workflow::ToastProvider>(factory.GetInstance<workflow::IToastProvider>()),
      nullptr);
  EXPECT_NE(std::dynamic_pointer_cast<workflow::TarvolinProvider>(
                factory.GetInstance<workflow::ITarvolinProvider>()),
            nullptr);
  EXPECT_NE(std::dynamic_pointer_cast<workflow::FileExplorerProvider>(
                factory.GetInstance<workflow::IFileExplorerProvider>()),
            nullptr);
  EXPECT_TRUE(factory.IsBindingExist<foundation::logging::ILogger>());
  EXPECT_TRUE(factory.IsBindingExist<foundation::storage::IStorageProvider>());

  auto info = factory.GetInstance<foundation::application::IApplicationInfo>();
  EXPECT_EQ(info->ApplicationInternalName(), appmodel::Package::Current()->DisplayName());
  // Compares the order as well as the contents. The list is not the whole of what opens as an
  // archive: the routing test below also expects the names .tar, .tgz and .tar.Z to reach the
  // unpacking page.
  EXPECT_EQ(app->ArchivingFileTypes(),
            (std::vector<std::string>{".zip", ".iso", ".gz", ".7z", ".xz", ".lzma", ".bz2", ".lzip", ".lzop",
                                      ".lz4", ".cpio", ".ar", ".mtree", ".rar"}));
  auto schemes = app->ExtensionManager().Registrations();
  // An ASSERT, because the lines below index the first entry.
  ASSERT_EQ(schemes.size(), 1u);
  EXPECT_EQ(schemes[0].ActivatableClassId, "BackgroundHelpers.BgSchemeHandler");
  EXPECT_EQ(schemes[0].Scheme, "custom-bg-task:");
  EXPECT_TRUE(schemes[0].Configuration.empty());
  // Nothing is shown before the first activation.
  EXPECT_EQ(ui.window->Content(), nullptr);
}

TEST_F(AppTests, ActivationRoutesToThePageOfWhatWasOpened) {
  // The arguments are given as a function because creating files needs the fixture, and they are
  // to be made only after the case's fresh window and App exist. A file count of 0 means that the
  // page gets no parameters at all.
  struct Case {
    const char* name;
    std::function<std::shared_ptr<appmodel::IActivatedEventArgs>(AppFixture&)> args;
    std::vector<NavigationSource> stack;
    std::size_t files;
  };
  const Case cases[] = {
      {"no arguments",
       [](AppFixture&) { return std::make_shared<appmodel::LaunchActivatedEventArgs>(); },
       {NavigationSource::MainPage},
       0},
      {"one archive",
       [](AppFixture& f) { return f.Files({f.File("a.7z")}); },
       {NavigationSource::MainPage, NavigationSource::UnpackingPage},
       1},
      {"an archive extension in capitals",
       [](AppFixture& f) { return f.Files({f.File("B.ZIP")}); },
       {NavigationSource::MainPage, NavigationSource::UnpackingPage},
       1},
      {"a tar archive",
       [](AppFixture& f) { return f.Files({f.File("c.tar")}); },
       {NavigationSource::MainPage, NavigationSource::UnpackingPage},
       1},
      {"a compressed tar by its short name",
       [](AppFixture& f) { return f.Files({f.File("d.tgz")}); },
       {NavigationSource::MainPage, NavigationSource::UnpackingPage},
       1},
      {"a tar compressed with compress",
       [](AppFixture& f) { return f.Files({f.File("g.tar.Z")}); },
       {NavigationSource::MainPage, NavigationSource::UnpackingPage},
       1},
      {"a file that is no archive",
       [](AppFixture& f) { return f.Files({f.File("e.txt")}); },
       {NavigationSource::MainPage, NavigationSource::PackingPage},
       1},
      {"two files",
       [](AppFixture& f) {
         // One of the two is named as an archive, yet the pair goes to the packing page: an
         // archive's name decides only when it is handed over alone.
         return f.Files({f.File("d.txt"), f.File("e.zip")});
       },
       {NavigationSource::MainPage, NavigationSource::PackingPage},
       2},
      {"a folder",
       [](AppFixture& f) { return f.Files({f.Folder("photos")}); },
       {NavigationSource::MainPage, NavigationSource::PackingPage},
       1},
      {"no files", [](AppFixture& f) { return f.Files({}); }, {NavigationSource::MainPage}, 0},
      {"another kind",
       [](AppFixture&) {
         // An activation that is neither a launch nor a file opening still has to show something,
         // namely the main page with no parameters.
         return std::make_shared<appmodel::ActivatedEventArgs>(appmodel::ActivationKind::Protocol);
       },
       {NavigationSource::MainPage},
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh window and application for each case.
    app.reset();
    // The old App is gone before its window is replaced, and the new window is made current before
    // the next App is constructed, so no App meets a window of another case.
    ui.window = std::make_shared<pui::Window>(pui::Size{1280, 720});
    pui::Window::SetCurrent(ui.window);
    app = std::make_unique<tarvolin::app::App>();
    RecordErrors();
    // Kept in a variable because the file names are read from the same arguments again at the end
    // of the case.
    auto args = c.args(*this);
    Activate(args);
    auto root = std::dynamic_pointer_cast<tarvolin::ui::shell::RootControl>(ui.window->Content());
    ASSERT_NE(root, nullptr);
    // The packing page asks for an output folder when none is kept (the downloads folder can't be
    // opened for the person); this window has no laid-out page to hold that notice, and whether the
    // page got that far by now depends on the pool. Routing is what is checked here.
    std::erase(errors, std::string("The dialog cannot be shown: the window has no panel to hold it."));
    EXPECT_EQ(errors, std::vector<std::string>{});
    errors.clear();
    EXPECT_TRUE(ui.window->IsActivated());
    EXPECT_EQ(Stack(), c.stack);
    auto parameters = std::dynamic_pointer_cast<workflow::FilesParameters>(Navigation()->Parameters());
    if (c.files == 0) {
      EXPECT_EQ(parameters, nullptr);
      continue;
    }
    ASSERT_NE(parameters, nullptr);
    // The files are remembered in the access list on the pool while the page already shows.
    if (parameters->Remembered().IsValid()) ui.dispatcher->RunUntil(parameters->Remembered());
    EXPECT_EQ(parameters->Files().size(), c.files);
    // The activation asks for an unpack at once; the unpacking page takes that request (clearing it)
    // as soon as its start-up gets that far, which depends on the pool, so it is read where it stays.
    if (c.stack.back() == NavigationSource::PackingPage) {
      // Only the packing page is asked, since it leaves the request in place. With the unpacking
      // page the answer would depend on whether its start-up had already cleared the flag.
      EXPECT_TRUE(parameters->IsAutoUnpacking());
    }
    auto files = std::dynamic_pointer_cast<appmodel::FileActivatedEventArgs>(args);
    // The parameters carry the name of the first item only: for d.txt and e.zip handed over
    // together, the expected name is d.txt.
    EXPECT_EQ(parameters->FolderName(), files->Files()[0]->Name());
    EXPECT_TRUE(storage::StorageApplicationPermissions::FutureAccessList()->ContainsItem(
        parameters->Files()[0].Token));
  }
}

TEST_F(AppTests, ManyHandedOverFilesShowThePackingPageBusyAtOnceWhileTheyAreRememberedOffTheWindowsThread) {
  Activate(std::make_shared<appmodel::LaunchActivatedEventArgs>(""));
  std::vector<std::shared_ptr<storage::IStorageItem>> items;
  for (int i = 0; i < 200; ++i) items.push_back(File("file" + std::to_string(i) + ".txt"));
  // The access list's write is held (a slow disk) until the page has been looked at; a write on the
  // window's own thread is noted, not held, so that it shows as a failure rather than a hang.
  std::promise<void> gate;
  // A shared future can be waited on by several pool threads, should the access list be written
  // more than once while the gate is closed; a plain future can be read only once.
  std::shared_future<void> released = gate.get_future().share();
  std::atomic<bool> writtenOnTheWindowsThread{false};
  // Acts on one step alone, the rename that involves FutureAccessList.json, and lets every other
  // file operation through. On a pool thread it blocks until the gate opens, which gives the test
  // a stable moment at which the list is not yet stored.
  storage::ScopedFaultInjector slowDisk([&](storage::FileOperation operation, const std::string& path) {
    if (operation != storage::FileOperation::Rename || !path.ends_with("FutureAccessList.json")) return;
    if (!async::ThreadPool::IsPoolThread()) writtenOnTheWindowsThread = true;
    else released.wait();
  });
  // Opens the gate exactly once, by the explicit call or, when an ASSERT leaves the test early, by
  // the destructor. Without the latter a pool thread would stay blocked on the future. The
  // exchange turns a second call into nothing; setting a promise's value twice throws.
  struct Release {
    std::promise<void>& gate;
    bool done = false;
    void operator()() {
      if (!std::exchange(done, true)) gate.set_value();
    }
    ~Release() { (*this)(); }
  } release{gate};

  // This returns although the write is still held, which is the point: neither the activation nor
  // the window's thread waits for the access list. Until the gate opens, the page is up and busy
  // and its parameters list no files.
  Activate(Files(items));
  EXPECT_FALSE(writtenOnTheWindowsThread);
  ASSERT_FALSE(Stack().empty());
  EXPECT_EQ(Stack().back(), NavigationSource::PackingPage);
  auto parameters = std::dynamic_pointer_cast<workflow::FilesParameters>(Navigation()->Parameters());
  ASSERT_NE(parameters, nullptr);
  EXPECT_TRUE(parameters->Files().empty());
  auto page = ShownPackingPage();
  ASSERT_NE(page, nullptr);
  auto model = PackingModelOf(*page);
  ASSERT_NE(model, nullptr);
  EXPECT_TRUE(model->IsBusy());

  release();
  // The files appear in the parameters only with this task's completion, so their number and
  // tokens are checked after it, not before.
  ui.dispatcher->RunUntil(parameters->Remembered());
  ASSERT_EQ(parameters->Files().size(), items.size());
  auto list = storage::StorageApplicationPermissions::FutureAccessList();
  for (const auto& info : parameters->Files()) EXPECT_TRUE(list->ContainsItem(info.Token));
  // The page takes the remembered items over in its own time, after the parameters are ready, so
  // its busy state is waited for separately.
  while (model->IsBusy()) {
    if (ui.dispatcher->RunPending() == 0) {
      ASSERT_TRUE(ui.dispatcher->WaitForWork(std::chrono::seconds(60))) << "the items never arrived";
    }
  }
  EXPECT_EQ(model->PackingObjects()->Size(), items.size());
}

TEST_F(AppTests, EveryFileHandedOverBeyondTheAccessListsBoundIsOnThePackingPage) {
  Activate(std::make_shared<appmodel::LaunchActivatedEventArgs>(""));
  std::vector<std::shared_ptr<storage::IStorageItem>> items;
  for (int i = 1; i <= 1200; ++i) items.push_back(File("f" + std::to_string(i) + ".txt"));
  Activate(Files(items));
  auto parameters = std::dynamic_pointer_cast<workflow::FilesParameters>(Navigation()->Parameters());
  ASSERT_NE(parameters, nullptr);
  ui.dispatcher->RunUntil(parameters->Remembered());
  auto page = ShownPackingPage();
  ASSERT_NE(page, nullptr);
  auto model = PackingModelOf(*page);
  ASSERT_NE(model, nullptr);
  while (model->IsBusy()) {
    if (ui.dispatcher->RunPending() == 0) {
      ASSERT_TRUE(ui.dispatcher->WaitForWork(std::chrono::seconds(60))) << "the items never arrived";
    }
  }
  EXPECT_EQ(model->PackingObjects()->Size(), items.size());
  // The items for compression are counted as well as those on the page, so a file that is shown
  // but missing from what gets packed would fail here.
  EXPECT_EQ(model->ArchiveSettings()->ItemsForCompression().size(), items.size());
}

TEST_F(AppTests, ArchivesHandedOverTogetherEachUnpackOneAfterAnotherInTheOrderTheyCame) {
  auto out = Folder("out");
  // With an output folder already chosen the page has no need to ask for one, so the runs can
  // follow each other without anybody answering.
  workflow::DefaultSettingsProvider::Instance().SetSavedFolder(out);
  Activate(std::make_shared<appmodel::LaunchActivatedEventArgs>(""));
  const int count = 5;
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) {
    names.push_back("z" + std::to_string(i) + ".tar");
    // Real archives this time, each with one file that carries the archive's own number, so that a
    // missing or repeated unpack can be seen from the file names.
    testing_::archive::WriteTar(folder / names.back(), {{"inside" + std::to_string(i) + ".txt", 'f', "archive " + std::to_string(i)}});
  }
  // As the window gets them from starts that hand over at the same moment: one right after another,
  // the window's thread not getting to anything in between.
  for (const auto& name : names)
    app->Activate(Files({ui.dispatcher->RunUntil(storage::StorageFile::GetFileFromPathAsync((folder / name).string()))}));
  // Directory iteration has no defined order, so the names are sorted before comparing. The
  // numbers run from 0 to 4, one digit each, so sorting as text gives the numeric order too.
  auto unpacked = [&] {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(out->Path()))
      if (entry.is_regular_file()) found.push_back(entry.path().filename().string());
    std::sort(found.begin(), found.end());
    return found;
  };
  auto recent = [] {
    auto reading = workflow::RecentProvider::Instance().GetRecentsOperationAsync();
    return reading;
  };
  std::vector<std::string> order;
  // Polls the recent list instead of the output folder, because the list also tells the order of
  // the runs. It stops at five entries or after 120 seconds; in the second case the comparison
  // below shows which runs are missing.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (std::chrono::steady_clock::now() < deadline) {
    if (ui.dispatcher->RunPending() == 0) ui.dispatcher->WaitForWork(std::chrono::milliseconds(20));
    auto list = ui.dispatcher->RunUntil(recent());
    order.clear();
    // The recent list has the newest entry first, so each one is put in front of those before it:
    // z4, z3, z2, z1, z0 becomes z0 to z4, the order of handing over. The list is read whole each
    // round, hence the clear before it.
    for (const auto& operation : *list) order.insert(order.begin(), operation->Name());
    if (order.size() >= static_cast<std::size_t>(count)) break;
  }
  EXPECT_EQ(order, names) << "every archive unpacked, in the order it came";
  // The last run ends with its message (after its entry joined the recent list).
  ui.dispatcher->RunUntil(workflow::RunningPages::WhenNoRunGoesAsync());
  std::vector<std::string> expected;
  for (int i = 0; i < count; ++i) expected.push_back("inside" + std::to_string(i) + ".txt");
  EXPECT_EQ(unpacked(), expected);
  std::erase(errors, std::string("The dialog cannot be shown: the window has no panel to hold it."));
  EXPECT_EQ(errors, std::vector<std::string>{});
  ASSERT_FALSE(Stack().empty());
  EXPECT_EQ(Stack().back(), NavigationSource::UnpackingPage);
}

TEST_F(AppTests, ThePackingPagesDropHintShowsOnlyWhileTheListIsEmptyAndTakesWhatIsDroppedOnIt) {
  // A chosen output folder: the page asks nothing, and no question covers the list.
  workflow::DefaultSettingsProvider::Instance().SetSavedFolder(Folder("out"));
  Activate(std::make_shared<appmodel::LaunchActivatedEventArgs>(""));
  Activate(Files({File("first.txt"), File("second.txt")}));
  auto page = ShownPackingPage();
  ASSERT_NE(page, nullptr);
  auto model = PackingModelOf(*page);
  ASSERT_NE(model, nullptr);
  // Waits for both conditions, since the page may be idle before it has begun and may still be
  // busy when the count is reached. The count is a lower bound; callers check the exact number
  // themselves. A failing ASSERT leaves the lambda only.
  auto waitForItems = [&](std::size_t count) {
    while (model->IsBusy() || model->PackingObjects()->Size() < count) {
      if (ui.dispatcher->RunPending() == 0) {
        ASSERT_TRUE(ui.dispatcher->WaitForWork(std::chrono::seconds(60))) << "the items never arrived";
      }
    }
  };
  waitForItems(2);
  auto view = std::dynamic_pointer_cast<pui::FrameworkElement>(page->FindName("HintableGridView"));
  ASSERT_NE(view, nullptr);
  auto hint = std::dynamic_pointer_cast<pui::UIElement>(view->FindName("HintGrid"));
  auto list = std::dynamic_pointer_cast<pui::ListViewBase>(view->FindName("ElementsGridView"));
  ASSERT_NE(hint, nullptr);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(hint->Visibility(), pui::Visibility::Collapsed);
  EXPECT_EQ(list->ItemCount(), 2u);

  // Emptied again, the list asks to be filled; one item hides the hint once more.
  auto first = model->PackingObjects()->Items()[0];
  // There is no pump between changing the collection and reading the visibility, so the hint has
  // to follow the change directly and not at some later turn of the dispatcher.
  model->PackingObjects()->Clear();
  EXPECT_EQ(hint->Visibility(), pui::Visibility::Visible);
  model->PackingObjects()->Append(first);
  EXPECT_EQ(hint->Visibility(), pui::Visibility::Collapsed);

  // A file dropped on the hint over the empty list is added, as on the list itself.
  model->PackingObjects()->Clear();
  // Pumped before the size and place are read, because the drop point is computed from them and
  // the hint has only just become visible.
  ui.Pump();
  ASSERT_EQ(hint->Visibility(), pui::Visibility::Visible);
  auto size = hint->RenderSize();
  // Half the size is the centre in the hint's own coordinates; the transform moves it into the
  // window's. An unscaled hint of 400 by 200 standing at 50,80 gives 200,100 and then 250,180.
  auto centre = hint->TransformToRoot().Transform({size.Width / 2, size.Height / 2});
  testing_::WriteFile(folder / "dropped.txt", "content");
  pui::input::InputLayer input(ui.window);
  // States the precondition of the drop: with a dialog open, a failure below would say nothing
  // about the hint.
  ASSERT_FALSE(tarvolin::ui::shell::LayoutPage::IsDialogOpen());
  EXPECT_TRUE(ui.dispatcher->RunUntil(input.DropPaths(centre, {(folder / "dropped.txt").string()})));
  // One is enough here, as the list was emptied above; the exact count is asserted after the pump.
  waitForItems(1);
  ui.Pump();
  ASSERT_EQ(model->PackingObjects()->Size(), 1u);
  EXPECT_EQ(model->PackingObjects()->Items()[0]->Name(), "dropped.txt");
  EXPECT_EQ(hint->Visibility(), pui::Visibility::Collapsed);
  EXPECT_EQ(list->ItemCount(), 1u);
}

TEST_F(AppTests, LaunchArgumentsOpenAFolderByTokenOrGoToThePushService) {
  SetPromotionServer();
  auto opened = Folder("out");
  auto token = storage::StorageApplicationPermissions::FutureAccessList()->Add(opened);
  const std::string json = R"({"pushId":"p1","OptionalParameter":"https://example.com/news"})";
  // A push payload is JSON text encoded as Base64. The encoder takes bytes, so the characters are
  // viewed as unsigned bytes without being copied.
  const std::string payload = platform::Base64::Encode(
      std::span(reinterpret_cast<const std::uint8_t*>(json.data()), json.size()));
  struct Case {
    std::string arguments;
    std::vector<std::string> folders;
    std::vector<std::string> uris;
  };
  // Arguments without a folder token go to the push handling: an address or a push payload is
  // opened (once the window is up), anything else is nothing.
  const std::vector<Case> cases = {
      {"", {}, {}},
      {"   ", {}, {}},
      {"folderToken=" + token, {opened->Path()}, {}},
      {"other=1&folderToken=" + token, {opened->Path()}, {}},
      {"folderToken=", {}, {}},
      {"folderToken=unknown", {}, {}},
      {"FolderToken=" + token, {}, {}},
      {"payload=%zz&x", {}, {}},
      {"https://example.com/offer", {}, {"https://example.com/offer"}},
      {payload, {}, {"https://example.com/news"}},
  };
  // The token is looked for among the parts separated by "&", so another argument may stand before
  // it. The key's case matters, and an empty or unknown token opens nothing. All cases share one
  // App and one launcher, which is why the records are cleared for each.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    launcher->folders.clear();
    launcher->uris.clear();
    Activate(std::make_shared<appmodel::LaunchActivatedEventArgs>(c.arguments));
    ui.Pump();
    EXPECT_EQ(launcher->folders, c.folders);
    EXPECT_EQ(launcher->uris, c.uris);
    // Ten launches in a row leave a single main page: a launch over a page that is already shown
    // adds no entry.
    EXPECT_EQ(Stack(), std::vector<NavigationSource>{NavigationSource::MainPage});
  }
  // The promotion service starts with the first launch only: one services query in the run.
  EXPECT_EQ(ServiceQueries(1), 1u);
  EXPECT_TRUE(services::push::PushNotificationProvider::Instance()
                  .IsAppActivatedCompletionSource()
                  .GetTask()
                  .IsCompleted());
}

TEST_F(AppTests, AFileActivationNeverStartsThePromotionServiceAndCutsTheStack) {
  SetPromotionServer();
  Activate(Files({File("one.txt")}));
  EXPECT_EQ(promotion.RequestCount(), 0u);
  EXPECT_EQ(Stack(),
            (std::vector<NavigationSource>{NavigationSource::MainPage, NavigationSource::PackingPage}));
  // The stack is cut to its current entry before the main page and the file's page are added; the
  // packing page shows its list, with nothing running, so it lets both navigations through.
  WaitUntilThePageFollowsNavigation();
  Activate(Files({File("two.zip")}));
  // Traced: the first file left main page, packing page. Cutting to the current entry leaves the
  // packing page alone; then the main page and the page for two.zip are added, which makes three
  // entries.
  const std::vector<NavigationSource> cut{NavigationSource::PackingPage, NavigationSource::MainPage,
                                          NavigationSource::UnpackingPage};
  EXPECT_EQ(Stack(), cut);
  EXPECT_EQ(promotion.RequestCount(), 0u) << "no file activation starts it";
  // "two.zip" holds no archive: its page says so and goes back, whenever its open has failed.
  const std::vector<NavigationSource> settled{NavigationSource::PackingPage, NavigationSource::MainPage};
  // The moment at which the failed open takes its page away depends on the pool, so the stack is
  // compared again after each piece of work until only the two remaining pages are left.
  while (Stack() != settled) {
    if (ui.dispatcher->RunPending() == 0) {
      ASSERT_TRUE(ui.dispatcher->WaitForWork(std::chrono::seconds(60))) << "the page of no archive stayed";
    }
  }
  // The first launch of this run, although two file activations came before it, so it is the one
  // that starts the promotion service.
  Activate(std::make_shared<appmodel::LaunchActivatedEventArgs>());
  EXPECT_EQ(ServiceQueries(1), 1u);
  // A launch over a page changes nothing.
  EXPECT_EQ(Stack(), settled);
}

TEST_F(AppTests, SuspendingSavesTheHistoryAndResumingRestoresItIntoAnEmptyStack) {
  Activate(Files({File("saved.txt")}));
  auto suspension = app->SuspendAsync();
  ui.dispatcher->RunUntil(suspension);
  // The history is one file in the application's local folder, which is how it can reach a second
  // App object that shares nothing else with the first.
  auto stored = storage::ApplicationData::Current()->LocalFolder()->Path() + "/NavigationProviderStack";
  EXPECT_TRUE(std::filesystem::exists(stored));

  // A new run: the history comes back when the first activation opens a file.
  app.reset();
  ui.window = std::make_shared<pui::Window>(pui::Size{1280, 720});
  pui::Window::SetCurrent(ui.window);
  app = std::make_unique<tarvolin::app::App>();
  Activate(Files({File("next.zip")}));
  // The saved history was main page, packing page. It is restored first and then treated like a
  // living one: cut to its last entry, the packing page, with the main page and the page for
  // next.zip added after it. Without the restoring, the stack would have just the last two.
  const std::vector<NavigationSource> restored{NavigationSource::PackingPage, NavigationSource::MainPage,
                                               NavigationSource::UnpackingPage};
  EXPECT_EQ(Stack(), restored);

  // Resuming over a stack that has entries keeps it as it is.
  app->Resume();
  ui.Pump();
  EXPECT_EQ(Stack(), restored);
}

TEST_F(AppTests, AnUnhandledErrorIsMarkedHandledStoredAndDeliveredToTheLoggingService) {
  testing_::LoopbackHttpServer server;
  // The server answers each POST with a SOAP envelope whose result is true, so the delivery of the
  // record counts as accepted.
  server.Server().Post(".*", [](const httplib::Request&, httplib::Response& response) {
    response.set_content(
        "<s:Envelope "
        "xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><SaveExceptionPartResponse "
        "xmlns=\"http://tempuri.org/\"><SaveExceptionPartResult>true</SaveExceptionPartResult></"
        "SaveExceptionPartResponse>"
        "</s:Body></s:Envelope>",
        "text/xml");
  });
  server.Start();
  // Stored after the fixture has built the App, so the address has to be read when a record is
  // sent and not once at construction.
  storage::ApplicationData::Current()->LocalSettings()->Values().Insert(
      foundation::logging::LoggingServiceSettings::AddressSettingKey, server.BaseUrl());

  bool handled =
      app->RaiseUnhandledException(std::make_exception_ptr(std::runtime_error("the disk fell off")));
  EXPECT_TRUE(handled);
  // The waiting loop runs on the pool while this thread keeps serving the dispatcher; spinning
  // here directly would hold up whatever part of the delivery is queued for the window's thread.
  ui.dispatcher->RunUntil(async::Run([&server] {
    while (server.RequestCount() == 0) std::this_thread::yield();
  }));
  auto requests = server.Requests();
  ASSERT_FALSE(requests.empty());
  // The record travels base64-encoded in the binary format; its texts are readable once decoded.
  const auto& soap = requests[0].body;
  // Cuts out the text between the two tags: the search finds where the opening tag begins, and its
  // 11 characters are added to get past it.
  auto start = soap.find("<errorPart>") + std::string("<errorPart>").size();
  auto bytes = platform::Base64::Decode(soap.substr(start, soap.find("</errorPart>") - start));
  // Built from the byte range, not from a C string, so zero bytes in the binary record don't end
  // the text before the parts searched for below.
  std::string body(bytes.begin(), bytes.end());
  EXPECT_NE(body.find("App name: Brimlet"), std::string::npos) << body;
  EXPECT_NE(body.find("the disk fell off"), std::string::npos) << body;
  EXPECT_NE(body.find("Tarvolin"), std::string::npos) << body;
}

namespace {

// The labels of the buttons a person can see under `element`, with the button each one is in.
void VisibleButtonLabels(const std::shared_ptr<pui::DependencyObject>& element, const pui::Button* button,
                         std::vector<std::pair<const pui::Button*, const pui::TextBlock*>>& labels) {
  // A collapsed or fully transparent element ends the walk for its whole subtree, since nothing
  // beneath it can be seen, even if a child's own visibility says otherwise.
  auto* ui = dynamic_cast<const pui::UIElement*>(element.get());
  if (ui && (ui->Visibility() == pui::Visibility::Collapsed || ui->Opacity() <= 0)) return;
  // The innermost button wins for what lies below it. The parameter is a copy, so siblings of this
  // element still see the button that was passed in.
  if (auto* found = dynamic_cast<const pui::Button*>(element.get())) button = found;
  if (auto* text = dynamic_cast<const pui::TextBlock*>(element.get()); text && button && !text->Text().empty())
    labels.emplace_back(button, text);
  // Visits children in order, depth first, so the labels come out in the order of the tree. The
  // test that compares the list of shortcut labels relies on that.
  for (int i = 0; i < pui::VisualTreeHelper::GetChildrenCount(element.get()); ++i)
    VisibleButtonLabels(pui::VisualTreeHelper::GetChild(element.get(), i), button, labels);
}

// Combines the element's offset from the root with its actual size, which gives its box in window
// coordinates. A scale in the transform is not taken into account.
pui::Rect BoxOf(const pui::FrameworkElement& element) {
  auto toRoot = element.TransformToRoot();
  return {toRoot.OffsetX, toRoot.OffsetY, element.ActualWidth(), element.ActualHeight()};
}

}  // namespace

namespace {
/// Message boxes as they are asked for, answered at once.
struct RecordingMessageBoxes : workflow::IMessageBoxProvider {
  // Static, because the factory creates the provider and the test never holds the object. The list
  // therefore carries over from one test to the next, so each test empties it before the
  // activation it watches.
  static std::vector<std::string>& Shown() {
    static std::vector<std::string> shown;
    return shown;
  }
  async::Task<> ShowAsync(std::string message) override {
    Shown().push_back(std::move(message));
    return async::CompletedTask();
  }
  async::Task<> ShowAsync(std::string message, std::string) override { return ShowAsync(std::move(message)); }
  async::Task<std::shared_ptr<workflow::CustomButton>> ShowAsync(
      std::string message, std::string, std::vector<std::shared_ptr<workflow::CustomButton>> buttons) override {
    Shown().push_back(std::move(message));
    // Answers as if the last button had been pressed, or with null when there are none, so a
    // caller that waits for a choice goes on at once.
    return async::Task<std::shared_ptr<workflow::CustomButton>>::FromResult(buttons.empty() ? nullptr : buttons.back());
  }
};
}  // namespace

TEST_F(AppTests, SettingsThatCantBeReadAreSaidOnceAtStartAndLogged) {
  auto settingsFile = storage::AppDataPaths::SettingsFolder() / "settings.json";
  storage::ApplicationData::Current()->LocalSettings()->Values().Insert("kept", true);
  // Drops the loaded settings, so the next access has to read the file again and meets the
  // injected failure. Without this the values in memory would be used and nothing would fail.
  storage::ApplicationData::CloseAll();
  {
    // Limited to the inner block: just the load inside it fails, while later writes of logs and
    // settings work as usual.
    storage::ScopedFaultInjector unreadable([](storage::FileOperation operation, const std::string& path) {
      if (operation == storage::FileOperation::Open && path.ends_with("settings.json"))
        throw platform::IOException("Input/output error: " + path);
    });
    storage::ApplicationData::Current();  // loaded while the file can't be read
  }
  RecordingMessageBoxes::Shown().clear();
  // Replaces the binding the App made in the fixture's constructor, so it has to come after that
  // and before the activation that shows the notice.
  Factory::CommonFactory().Bind<workflow::IMessageBoxProvider, RecordingMessageBoxes>(foundation::LifetimeMode::Singleton);
  Activate(std::make_shared<appmodel::LaunchActivatedEventArgs>());
  ASSERT_EQ(RecordingMessageBoxes::Shown().size(), 1u);
  const auto& notice = RecordingMessageBoxes::Shown()[0];
  EXPECT_NE(notice.find(settingsFile.string() + " can't be read (Input/output error"), std::string::npos) << notice;
  EXPECT_NE(notice.find("kept for this run only"), std::string::npos) << notice;
  Activate(std::make_shared<appmodel::LaunchActivatedEventArgs>());
  EXPECT_EQ(RecordingMessageBoxes::Shown().size(), 1u);  // once

  auto exceptions = storage::AppDataPaths::LocalFolder() / "Exceptions";
  auto logged = [&] {
    // The log folder may not exist yet. With the error code the iterator is then simply empty, so
    // the answer is false where the other overload would throw.
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(exceptions, ignored)) {
      // A log being written sits under a hidden temporary name until it is renamed into place.
      if (entry.path().filename().string().starts_with(".")) continue;
      if (testing_::ReadFile(entry.path()).find("can't be read") != std::string::npos) return true;
    }
    return false;
  };
  // At most 200 waits of 50 milliseconds, about ten seconds in all, and fewer once the record is
  // there. The comma puts both calls into the loop's body, so each wait is followed by a pump.
  for (int i = 0; i < 200 && !logged(); ++i) ui.dispatcher->WaitForWork(std::chrono::milliseconds(50)), ui.Pump();
  EXPECT_TRUE(logged());
}

TEST_F(AppTests, MoreFilesHandedOverThanCanBeKeptAreRefusedWithAWordBeforeAnythingIsPacked) {
  RecordingMessageBoxes::Shown().clear();
  Factory::CommonFactory().Bind<workflow::IMessageBoxProvider, RecordingMessageBoxes>(foundation::LifetimeMode::Singleton);
  Activate(std::make_shared<appmodel::LaunchActivatedEventArgs>(""));
  storage::StorageItemAccessList::SetCapacityForTesting(50);
  // The capacity is not tied to this fixture, so a guard puts it back even when an ASSERT ends the
  // test early; otherwise later tests would run with room for 50.
  struct RestoreCapacity {
    ~RestoreCapacity() { storage::StorageItemAccessList::SetCapacityForTesting(0); }
  } restore;
  std::vector<std::shared_ptr<storage::IStorageItem>> items;
  for (int i = 1; i <= 60; ++i) items.push_back(File("f" + std::to_string(i) + ".txt"));
  Activate(Files(items));
  auto parameters = std::dynamic_pointer_cast<workflow::FilesParameters>(Navigation()->Parameters());
  ASSERT_NE(parameters, nullptr);
  // The task completes for a refused list too, so it can be waited for here; the message and the
  // empty lists are checked afterwards.
  ui.dispatcher->RunUntil(parameters->Remembered());
  ui.Pump();
  ASSERT_EQ(RecordingMessageBoxes::Shown().size(), 1u);
  EXPECT_NE(RecordingMessageBoxes::Shown()[0].find("at most 50 files and folders"), std::string::npos)
      << RecordingMessageBoxes::Shown()[0];
  EXPECT_NE(RecordingMessageBoxes::Shown()[0].find("60 were handed over"), std::string::npos);
  // The refusal is for the whole list: the first 50 of the 60 files are not kept either, neither
  // in the page's parameters nor in the access list.
  EXPECT_TRUE(parameters->Files().empty());
  EXPECT_TRUE(storage::StorageApplicationPermissions::FutureAccessList()->Entries().empty());
}

TEST_F(AppTests, ADamagedSettingsFileIsSaidOnScreenWithWhatWasKeptAndWhereTheOldFileWent) {
  auto settingsFile = storage::AppDataPaths::SettingsFolder() / "settings.json";
  auto& values = storage::ApplicationData::Current()->LocalSettings()->Values();
  // Both values are longer than the piece cut off below. Removing 30 characters from the end of
  // the file lands within the 60 of the last value, so ServicesAddress is lost while OutputFolder,
  // written before it, is still whole and can be recovered.
  values.Insert("OutputFolder", std::string(60, 'o'));
  values.Insert("ServicesAddress", std::string(60, 's'));
  storage::ApplicationData::CloseAll();
  auto full = testing_::ReadFile(settingsFile);
  testing_::WriteFile(settingsFile, full.substr(0, full.size() - 30));  // cut short by hand
  storage::ApplicationData::CloseAll();  // whatever the last test's work opened meanwhile read it whole
  storage::ApplicationData::Current();

  RecordingMessageBoxes::Shown().clear();
  Factory::CommonFactory().Bind<workflow::IMessageBoxProvider, RecordingMessageBoxes>(foundation::LifetimeMode::Singleton);
  Activate(std::make_shared<appmodel::LaunchActivatedEventArgs>());
  ASSERT_EQ(RecordingMessageBoxes::Shown().size(), 1u);
  auto notice = RecordingMessageBoxes::Shown()[0];
  EXPECT_NE(notice.find("The settings could not be read"), std::string::npos) << notice;
  EXPECT_NE(notice.find(settingsFile.string() + ".corrupt"), std::string::npos) << notice;
  EXPECT_TRUE(storage::ApplicationData::Current()->LocalSettings()->Values().HasKey("OutputFolder"));
  EXPECT_FALSE(storage::ApplicationData::Current()->LocalSettings()->Values().HasKey("ServicesAddress"));

  // Damaged again while the window runs: the next write sets it aside as well, and says so on screen.
  auto& running = storage::ApplicationData::Current()->LocalSettings()->Values();
  // Any write still pending would replace the damaged file made below with a good one, and the
  // damage would never be noticed.
  running.Flush();  // the start's own writes are done
  full = testing_::ReadFile(settingsFile);
  testing_::WriteFile(settingsFile, full.substr(0, full.size() - 30));
  // Any change will do; it causes the write that finds the damaged file. As .corrupt is already
  // taken by the first damage, this copy is kept under .corrupt.2 and the earlier one survives.
  running.Insert("Changed", true);
  running.Flush();
  ui.Pump();
  ASSERT_EQ(RecordingMessageBoxes::Shown().size(), 2u);
  notice = RecordingMessageBoxes::Shown()[1];
  EXPECT_NE(notice.find(settingsFile.string() + ".corrupt.2"), std::string::npos) << notice;
  // Closing forces a fresh load, so the two checks below read what reached the disk and not what
  // was still in memory.
  storage::ApplicationData::CloseAll();
  EXPECT_TRUE(storage::ApplicationData::Current()->LocalSettings()->Values().HasKey("Changed"));
  EXPECT_TRUE(storage::ApplicationData::Current()->LocalSettings()->Values().HasKey("OutputFolder"));
}

TEST_F(AppTests, AnArchiveOpenedWhileTheDataFolderIsFullIsStillUnpackedAndThePageSaysSo) {
  auto out = Folder("out");
  workflow::DefaultSettingsProvider::Instance().SetSavedFolder(out);
  Activate(std::make_shared<appmodel::LaunchActivatedEventArgs>(""));
  RecordingMessageBoxes::Shown().clear();
  Factory::CommonFactory().Bind<workflow::IMessageBoxProvider, RecordingMessageBoxes>(foundation::LifetimeMode::Singleton);
  testing_::archive::WriteTar(folder / "full.tar", {{"kept.txt", 'f', "kept"}});
  // The archive and its storage item are prepared before the disk is made full, so the injected
  // failure meets only what the App does with them.
  auto archive = ui.dispatcher->RunUntil(storage::StorageFile::GetFileFromPathAsync((folder / "full.tar").string()));
  // Nothing more fits into the data folder; the output folder (elsewhere) has room.
  auto room = (testing_::TestHome() / "scratch").string();
  // Refuses the operations that write or take up room, and only for paths outside the scratch
  // folder. Reading goes on everywhere and the output folder still accepts files, so just the
  // application's own records fail.
  storage::ScopedFaultInjector full([room](storage::FileOperation operation, const std::string& path) {
    using storage::FileOperation;
    bool writes = operation == FileOperation::Create || operation == FileOperation::Write ||
                  operation == FileOperation::Flush || operation == FileOperation::Rename ||
                  operation == FileOperation::CreateFolder || operation == FileOperation::SetSize;
    if (writes && !path.starts_with(room)) throw storage::FileSystemFaults::DiskFull(path);
  });
  app->Activate(Files({archive}));
  auto unpacked = [&] {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(out->Path()))
      if (entry.path().filename() == "kept.txt") return true;
    return false;
  };
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!unpacked() && std::chrono::steady_clock::now() < deadline)
    if (ui.dispatcher->RunPending() == 0) ui.dispatcher->WaitForWork(std::chrono::milliseconds(20));
  EXPECT_TRUE(unpacked()) << "the archive is unpacked all the same";
  // The file appears before its run is over, and the message may come after it; the recorded texts
  // are complete only once no run is going.
  ui.dispatcher->RunUntil(workflow::RunningPages::WhenNoRunGoesAsync());
  // Builds the expected text from the same resource pattern the page uses, so a change of wording
  // doesn't break the test. It is searched for among all messages, because others may have been
  // shown as well.
  auto said = workflow::FormatText(workflow::UnpackingPageResources::DataFolderFullPattern(),
                                   {storage::AppDataPaths::DataRoot().string(), "full.tar"});
  EXPECT_NE(std::find(RecordingMessageBoxes::Shown().begin(), RecordingMessageBoxes::Shown().end(), said),
            RecordingMessageBoxes::Shown().end())
      << ::testing::PrintToString(RecordingMessageBoxes::Shown());
}

TEST_F(AppTests, AtTheSmallestWindowEveryButtonOfTheStartPageShowsItsWholeLabelInside) {
  // Measured with Pango and drawn by cairo, as in the desktop window, at the size the page asks for.
  window::PangoTextMeasurer text;
  // The aliasing constructor makes a pointer to the local measurer that shares the window's count,
  // so it never deletes an object that stands on the stack.
  ui.window->SetTextMeasurer(std::shared_ptr<const pui::render::ITextMeasurer>(ui.window, &text));
  ui.window->SetSize({500, 500});
  Activate(std::make_shared<appmodel::LaunchActivatedEventArgs>());
  ASSERT_EQ(Stack(), std::vector<NavigationSource>{NavigationSource::MainPage});
  EXPECT_EQ(ui.window->View().PreferredMinSize().Width, 500);

  // In this format a pixel takes 32 bits, of which the upper 8 are unused and undefined; the mask
  // in the reading function below removes them so that equal colours compare equal.
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 500, 500);
  cairo_t* cr = cairo_create(image);
  {
    window::CairoDrawingContext context(cr, text);
    pui::render::Renderer(window::WindowHost::WindowTheme()).Render(*ui.window, context, {});
  }
  cairo_destroy(cr);
  // Drawing may still be held back inside cairo; a surface has to be flushed before its memory is
  // read directly.
  cairo_surface_flush(image);
  auto pixel = [&](int x, int y) {
    // The stride is in bytes and may exceed the visible width, so the row is found on the byte
    // pointer first and only then read as 32-bit pixels.
    auto* row = cairo_image_surface_get_data(image) + y * cairo_image_surface_get_stride(image);
    return reinterpret_cast<const std::uint32_t*>(row)[x] & 0xFFFFFF;
  };

  std::vector<std::pair<const pui::Button*, const pui::TextBlock*>> labels;
  VisibleButtonLabels(ui.window->Content(), nullptr, labels);
  EXPECT_GE(labels.size(), 2u) << "the start page's buttons";
  const pui::Rect window{0, 0, 500, 500};
  for (const auto& [button, label] : labels) {
    SCOPED_TRACE(label->Text());
    pui::Rect box = BoxOf(*label), around = BoxOf(*button);
    EXPECT_TRUE(box.Width > 0 && box.Height > 0) << "the label has no room";
    EXPECT_TRUE(box.X >= 0 && box.Y >= 0 && box.Right() <= window.Right() && box.Bottom() <= window.Bottom())
        << "the label reaches out of the window: " << box.X << "," << box.Y << " " << box.Width << "x" << box.Height;
    // Half a unit of play on each side keeps rounding in the layout from counting as an overflow.
    EXPECT_TRUE(box.X >= around.X - 0.5 && box.Right() <= around.Right() + 0.5) << "the label is wider than its button";
    // Its text is drawn: pixels of another colour than the button's own inside the label's box.
    int left = std::max(0, static_cast<int>(box.X)), right = std::min(500, static_cast<int>(box.Right()));
    int top = std::max(0, static_cast<int>(box.Y)), bottom = std::min(500, static_cast<int>(box.Bottom()));
    // The button's own colour is sampled one pixel in from its top left corner, outside the usual
    // place of the text. The label's box is then compared against it.
    auto background = pixel(std::max(0, static_cast<int>(around.X) + 1), std::max(0, static_cast<int>(around.Y) + 1));
    // Counts the pixels that differ from the background. Requiring more than ten means that a few
    // stray edge pixels don't pass for drawn text.
    int inked = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) inked += pixel(x, y) != background;
    EXPECT_GT(inked, 10) << "no text drawn in the label's box";
  }
  cairo_surface_destroy(image);
}

namespace {

// The start page as the desktop window shows it: a title bar of the window's own, no line of keys.
struct WindowStartPage {
  // The title bar, key line, measurer and size are all set before the activation, so the page is
  // built and measured for the desktop window from the start and not adapted later.
  explicit WindowStartPage(AppFixture& fixture, pui::Size size) : f(fixture) {
    f.ui.window->View().SetHasSystemTitleBar(true);
    f.ui.window->View().SetShowsKeyLine(false);
    f.ui.window->SetTextMeasurer(std::shared_ptr<const pui::render::ITextMeasurer>(f.ui.window, &text));
    f.ui.window->SetSize(size);
    f.Activate(std::make_shared<appmodel::LaunchActivatedEventArgs>());
    root = std::dynamic_pointer_cast<tarvolin::ui::shell::RootControl>(f.ui.window->Content());
    page = root ? std::dynamic_pointer_cast<pui::FrameworkElement>(root->RootFrame()->CurrentPage()) : nullptr;
  }
  // The measurer is a member and ends with this object, while the window lives on in the fixture;
  // the window must not keep pointing at it.
  ~WindowStartPage() { f.ui.window->SetTextMeasurer(nullptr); }
  template <typename T = pui::FrameworkElement>
  std::shared_ptr<T> Named(const std::string& name) const {
    // Null when the page has no such name or the element is of another type. The page itself must
    // exist, so tests assert that first.
    return std::dynamic_pointer_cast<T>(page->FindName(name));
  }
  // Lets the page load its recent list (part of it on the pool).
  void Settle() {
    // There is no single event to wait for, so it gives the page 50 rounds of at most 20
    // milliseconds, about one second. The last pump handles what the final wait brought in.
    for (int i = 0; i < 50; ++i) {
      f.ui.Pump();
      f.ui.dispatcher->WaitForWork(std::chrono::milliseconds(20));
    }
    f.ui.Pump();
  }

  AppFixture& f;
  window::PangoTextMeasurer text;
  std::shared_ptr<tarvolin::ui::shell::RootControl> root;
  std::shared_ptr<pui::FrameworkElement> page;
};

// Puts an entry into the recent list without packing or unpacking anything: neither the file nor
// its token exists, only the record does. It returns once the entry is stored, so a page opened
// afterwards finds it.
std::shared_ptr<workflow::Operation> Recorded(AppFixture& f, const std::string& path) {
  auto operation = std::make_shared<workflow::Operation>();
  operation->SetName(std::filesystem::path(path).filename().string());
  operation->SetPath(path);
  operation->SetFileToken("token-" + operation->Name());
  operation->SetSize("300014996");
  f.ui.dispatcher->RunUntil(workflow::RecentProvider::Instance().AddRecentOperationAsync(operation));
  return operation;
}

}  // namespace

TEST_F(AppTests, InTheWindowTheStartPageKeepsAReadableWidthAndShowsKeysAsTheDesktopWritesThem) {
  WindowStartPage start(*this, {1920, 1080});
  ASSERT_TRUE(start.page);
  EXPECT_EQ(start.root->FindName("TitleBar")->Visibility(), pui::Visibility::Collapsed)
      << "the window's own title bar shows the title and the back button";
  EXPECT_EQ(start.Named("StatusBar")->Visibility(), pui::Visibility::Collapsed) << "the keys are on the buttons";
  struct Case {
    pui::Size size;
    double left, width;  // where the page's content stands
  };
  // The content is at most 1200 wide and centred: 1920 minus 1200 leaves 720, half of it on each
  // side, hence 360. A window of 500 is narrower than the limit, so the content starts at 0 and
  // fills it.
  for (auto c : {Case{{1920, 1080}, 360, 1200}, Case{{500, 500}, 0, 500}}) {
    SCOPED_TRACE(c.size.Width);
    ui.window->SetSize(c.size);
    ui.Pump();
    ui.Pump();
    auto grid = start.Named("MainGrid");
    EXPECT_NEAR(BoxOf(*grid).X, c.left, 1) << "centred, not in the top-left corner";
    EXPECT_NEAR(grid->ActualWidth(), c.width, 1);
    // The start buttons keep their own width, stacked or in a row.
    for (const char* name : {"PackFilesButton", "PackFolderButton", "UnpackButton", "UnpackDownloadsButton"})
      EXPECT_LT(start.Named(name)->ActualWidth(), 330) << name << " stretches across the page";

    std::vector<std::pair<const pui::Button*, const pui::TextBlock*>> labels;
    VisibleButtonLabels(start.page, nullptr, labels);
    std::vector<std::string> keys;
    for (const auto& [button, label] : labels) {
      EXPECT_EQ(label->Text().find('^'), std::string::npos) << label->Text();
      // Searching backwards from position 0 tests only the beginning of the text. The expected
      // labels include their trailing space, and their order is that of the element tree.
      if (label->Text().rfind("Ctrl+", 0) == 0) keys.push_back(label->Text());
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"Ctrl+S ", "Ctrl+P "}));
  }
}

TEST_F(AppTests, TheRecentListsActionsWaitForAnEntryAndCopyPathConfirmsWithAToast) {
  // Recorded before the page is created, because the page loads its list when it starts.
  Recorded(*this, "/home/anna/Documents/Reports/2026/December/quarterly-report-final.zip");
  Recorded(*this, "/home/anna/photos.zip");
  WindowStartPage start(*this, {500, 500});
  start.Settle();
  auto list = start.Named<pui::ListViewBase>("RecentGridView");
  ASSERT_TRUE(list);
  ASSERT_EQ(list->ItemCount(), 2u);
  auto enabled = [&](const char* name) { return start.Named<pui::Button>(name)->IsEnabled(); };
  EXPECT_FALSE(enabled("ShareButton")) << "nothing selected";
  EXPECT_FALSE(enabled("CopyPathButton"));
  EXPECT_FALSE(enabled("RemoveButton"));
  EXPECT_TRUE(enabled("ClearRecentsButton"));

  list->SetSelectedIndex(1);
  start.Settle();
  EXPECT_TRUE(enabled("ShareButton"));
  EXPECT_TRUE(enabled("CopyPathButton"));
  EXPECT_TRUE(enabled("RemoveButton"));

  auto toast = start.Named("CopiedToast");
  ASSERT_TRUE(toast);
  EXPECT_EQ(toast->Visibility(), pui::Visibility::Collapsed);
  start.Named<pui::Button>("CopyPathButton")->PerformClick();
  ui.Pump();
  EXPECT_EQ(toast->Visibility(), pui::Visibility::Visible) << "the copy is confirmed";

  // The long path gives way in its middle, inside the row.
  std::vector<const pui::TextBlock*> paths;
  // A std::function, so that the lambda can call itself by name while it walks the list's
  // elements.
  std::function<void(const std::shared_ptr<pui::DependencyObject>&)> find = [&](const auto& element) {
    // The row shows the file's name as well, which also contains the word; the leading slash tells
    // the path apart. The text is known not to be empty when its first character is read, as the
    // word was found in it.
    if (auto* text = dynamic_cast<const pui::TextBlock*>(element.get());
        text && text->Text().find("quarterly") != std::string::npos && text->Text().front() == '/')
      paths.push_back(text);
    for (int i = 0; i < pui::VisualTreeHelper::GetChildrenCount(element.get()); ++i)
      find(pui::VisualTreeHelper::GetChild(element.get(), i));
  };
  find(list);
  ASSERT_EQ(paths.size(), 1u);
  EXPECT_EQ(paths[0]->TextTrimming(), pui::TextTrimming::MiddleEllipsis);
  EXPECT_LE(BoxOf(*paths[0]).Right(), 500 - 8) << "the path is kept inside the page";
}

TEST_F(AppTests, TheRecentHintClosesForGoodWithItsCross) {
  auto settings = storage::ApplicationData::Current()->LocalSettings();
  // A value left in the settings would decide whether the hint shows, so the test starts from
  // none.
  settings->Values().Remove("RecentHintKey");
  WindowStartPage start(*this, {1100, 760});
  auto hint = start.Named("RecentHint");
  ASSERT_TRUE(hint) << "the closable hint control";
  EXPECT_EQ(hint->Visibility(), pui::Visibility::Visible) << "nothing stored yet";
  auto cross = std::dynamic_pointer_cast<pui::UIElement>(hint->FindName("CloseButtonGrid"));
  ASSERT_TRUE(cross);
  cross->RaiseTapped();
  // Compared as an optional, so a missing value is told apart from a stored false; only the second
  // keeps the hint closed at the next start.
  EXPECT_EQ(settings->Values().Lookup("RecentHintKey").TryGet<bool>(), std::optional<bool>(false))
      << "what the start page reads the next time it shows";
}

namespace {

// Notes the calls and opens neither store nor mail program. The list is static because the factory
// creates the object; the test clears it first.
struct RecordingSupport : workflow::ISupportProvider {
  void SeeMoreApps() override { calls.push_back("SeeMoreApps"); }
  void SendFeedbackEmail() override { calls.push_back("SendFeedbackEmail"); }
  static inline std::vector<std::string> calls;
};
}  // namespace

TEST_F(AppTests, F1OpensTheAboutPanelWhoseLinksReachTheSupportLinksAndEscClosesOnlyThePanel) {
  Factory::CommonFactory().Bind<workflow::ISupportProvider, RecordingSupport>(foundation::LifetimeMode::Singleton);
  RecordingSupport::calls.clear();
  Activate(std::make_shared<appmodel::LaunchActivatedEventArgs>());
  ASSERT_EQ(Stack(), std::vector<NavigationSource>{NavigationSource::MainPage});
  auto page = ShownStartPage();
  ASSERT_TRUE(page);
  auto press = [&](pui::VirtualKey key) { Press(key); };

  press(pui::VirtualKey::F1);
  ASSERT_TRUE(page->About() && page->About()->IsOpen());
  press(pui::VirtualKey::Escape);
  EXPECT_FALSE(page->About()->IsOpen());
  EXPECT_EQ(Stack(), std::vector<NavigationSource>{NavigationSource::MainPage});

  // The links in order: Rate, More apps, Send feedback, Close; each closes the panel.
  struct Case {
    int tabs;
    std::vector<std::string> calls;
  };
  // Opening the panel puts the focus on Rate, so the number of Tab presses selects the link: one
  // for More apps, two for Send feedback, three for Close. The calls add up over the cases, so the
  // unchanged list in the third shows that Close calls nothing.
  for (const Case& c : {Case{1, {"SeeMoreApps"}}, Case{2, {"SeeMoreApps", "SendFeedbackEmail"}},
                        Case{3, {"SeeMoreApps", "SendFeedbackEmail"}}}) {
    press(pui::VirtualKey::F1);
    for (int i = 0; i < c.tabs; ++i) press(pui::VirtualKey::Tab);
    press(pui::VirtualKey::Enter);
    EXPECT_FALSE(page->About()->IsOpen());
    EXPECT_EQ(RecordingSupport::calls, c.calls);
  }

  // Rate shows the rating panel; Esc closes it and leaves the page where it was.
  press(pui::VirtualKey::F1);
  // Enter without any Tab presses the first link, Rate.
  press(pui::VirtualKey::Enter);
  EXPECT_TRUE(page->About()->IsRatingOpen());
  press(pui::VirtualKey::Escape);
  EXPECT_FALSE(page->About()->IsRatingOpen());
  EXPECT_EQ(Stack(), std::vector<NavigationSource>{NavigationSource::MainPage});
}

TEST_F(AppTests, TheRatingPanelTakesItsStarsFromTheKeysAndClosesOnlyOnOK) {
  storage::ApplicationData::Current()->LocalSettings()->Values().Insert("StoreWebAddress", "https://store.example/");
  Activate(std::make_shared<appmodel::LaunchActivatedEventArgs>());
  auto page = ShownStartPage();
  ASSERT_TRUE(page);
  auto press = [&](pui::VirtualKey key) { Press(key); };
  // This is the model behind the panel: the keys pressed below change it through the stars
  // control, so the test can compare what is shown with what is stored.
  auto rate = workflow::ViewModelLocator().RateViewModel();
  press(pui::VirtualKey::F1);  // the about panel, then Rate
  press(pui::VirtualKey::Enter);
  ASSERT_TRUE(page->About()->IsRatingOpen());
  auto stars = std::dynamic_pointer_cast<pui::Rating>(ui.window->FocusedElement());
  ASSERT_TRUE(stars) << "the stars have the keys";

  press(pui::VirtualKey::Enter);
  EXPECT_TRUE(page->About()->IsRatingOpen()) << "OK without stars asks for them";
  EXPECT_NE(rate->ChoiceText().find("Choose one to five stars first"), std::string::npos);

  struct Step {
    pui::VirtualKey key;
    int stars;
  };
  // Traced from no stars: Right gives 1, Right again 2, End jumps to 5 and Left goes back to 4.
  // Each step expects the value of the one before, so their order can't be changed.
  for (auto [key, expected] : {Step{pui::VirtualKey::Right, 1}, Step{pui::VirtualKey::Right, 2},
                               Step{pui::VirtualKey::End, 5}, Step{pui::VirtualKey::Left, 4}}) {
    press(key);
    EXPECT_EQ(rate->SelectedStars(), expected);
    EXPECT_EQ(stars->Value(), expected);
    EXPECT_TRUE(page->About()->IsRatingOpen()) << "a choice is shown, not taken";
  }
  EXPECT_TRUE(launcher->uris.empty());
  // Space confirms where the arrow keys only chose: with 4 stars set, the panel closes and a
  // single address is opened, the store's review page for this package.
  press(pui::VirtualKey::Space);
  EXPECT_FALSE(page->About()->IsRatingOpen());
  ASSERT_EQ(launcher->uris.size(), 1u);
  EXPECT_EQ(launcher->uris[0], "https://store.example/review?PFN=" + appmodel::Package::Current()->Id().FamilyName);
}
