/*
 * Turns process events and activations into work on the application's services. The three
 * activation overrides share one coroutine, which sets up the window, routes by the type of the
 * arguments and then does the registrations; failures gathered on the way are shown together at
 * its end. File hand-overs queue behind one another through handOverTurn_, and their access tokens
 * are written while the page already opens, both sides meeting in a shared FilesParameters. Errors
 * take their own path through OnUnhandledException and LogError. The factory bindings made in the
 * constructor must exist before these paths run, since they fetch their services by interface.
 */
#include "app/App.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <cstdio>
#include <filesystem>
#include <utility>

#include "app/ArchiveRouting.h"

#include "foundation/application/IApplicationInfo.h"
#include "foundation/injection/DeriziVazovizFactoryInitializer.h"
#include "foundation/injection/Factory.h"
#include "foundation/logging/ILogger.h"
#include "foundation/logging/LoggedError.h"
#include "foundation/threading/SynchronizationContextProvider.h"
#include "platform/appmodel/DeviceFamily.h"
#include "platform/appmodel/Package.h"
#include "platform/archive/ArchiveFactory.h"
#include "platform/async/Dispatcher.h"
#include "platform/async/TaskCompletionSource.h"
#include "platform/async/Tasks.h"
#include "platform/core/Exceptions.h"
#include "platform/core/WwwFormUrlDecoder.h"
#include "platform/storage/AppDataPaths.h"
#include "platform/storage/ApplicationData.h"
#include "platform/storage/SharedFile.h"
#include "platform/storage/StorageApplicationPermissions.h"
#include "platform/storage/StorageFile.h"
#include "platform/storage/StorageFolder.h"
#include "platform/system/AnalyticsConfiguration.h"
#include "platform/system/AnalyticsTracker.h"
#include "platform/system/Launcher.h"
#include "platform/system/TelemetryClient.h"
#include "platform/ui/Window.h"
#include "platform/ui/markup/XamlReader.h"
#include "services/promotion/Distributor.h"
#include "services/push/PushNotificationProvider.h"
#include "services/support/SupportProvider.h"
#include "ui/background/BackgroundTaskInitializer.h"
#include "ui/controls/SelectionListener.h"
#include "ui/dialogs/InputDialog.h"
#include "ui/dialogs/InputPasswordDialog.h"
#include "ui/dialogs/NotificationDialog.h"
#include "ui/navigation/NavigationStorableFrame.h"
#include "ui/shell/DeriziVazovizControlsFactoryInitializer.h"
#include "ui/shell/MainPage.h"
#include "ui/shell/PackingPage.h"
#include "ui/shell/RootControl.h"
#include "ui/shell/UnpackingPage.h"
#include "workflow/engine/FileExplorerProvider.h"
#include "workflow/engine/TarvolinProvider.h"
#include "workflow/navigation/FileInfo.h"
#include "workflow/navigation/FilesParameters.h"
#include "workflow/navigation/IApplicationNavigationProvider.h"
#include "workflow/navigation/NavigationMapper.h"
#include "workflow/providers/AccessListKeeper.h"
#include "workflow/providers/FolderOpener.h"
#include "workflow/providers/GoogleAnalyticsProvider.h"
#include "workflow/providers/ShareProvider.h"
#include "workflow/providers/ToastProvider.h"
#include "workflow/dialogs/IMessageBoxProvider.h"
#include "workflow/resources/MainPageResources.h"
#include "workflow/viewmodels/RunningPages.h"

namespace tarvolin::app {

namespace {
namespace appmodel = platform::appmodel;
namespace async = platform::async;
namespace storage = platform::storage;
using foundation::Factory;
using foundation::LifetimeMode;
using platform::EventArgs;
using platform::Exception;
using platform::MessageOf;
using platform::WwwFormUrlDecoder;
using platform::async::FireAndForget;
using platform::async::ReportUnhandledError;
using platform::system::TelemetryCollector;
using workflow::NavigationSource;

// Looked up on each call, so a failing lookup surfaces at the caller: OnSuspending catches it to
// release its deferral, the initialisation steps through Step.
std::shared_ptr<workflow::IApplicationNavigationProvider> NavigationProvider() {
  return Factory::CommonFactory().GetInstance<workflow::IApplicationNavigationProvider>();
}

// Replaces the first "{0}" only: "New in {0}" with "Tarvolin" gives "New in Tarvolin". A pattern
// without the mark comes back unchanged.
std::string Format(std::string pattern, const std::string& value) {
  auto at = pattern.find("{0}");
  if (at != std::string::npos) pattern.replace(at, 3, value);
  return pattern;
}
}  // namespace

// The event handlers can be subscribed ahead of the bindings because they look up their services
// only when an event arrives. The direct GetInstance call further down has no such freedom and
// must stay below the bindings.
App::App() {
  extensionManager_ = std::make_shared<platform::system::MediaExtensionManager>();
  archivingFileTypes_ = platform::archive::ArchiveFactory::ReadExtensions();
  InitializeComponent();
  // Starts with two collectors; the call at the end of the constructor initialises again with page
  // views and unhandled exceptions added.
  platform::system::TelemetryClient::Initialize("",
                                                {TelemetryCollector::Metadata, TelemetryCollector::Session});
  subscriptions_.emplace_back(
      &Suspending,
      Suspending.Add([this](const std::any&, const appmodel::SuspendingEventArgs& e) { OnSuspending(e); }));
  subscriptions_.emplace_back(&Resuming,
                              Resuming.Add([this](const std::any&, const EventArgs&) { OnResuming(); }));
  subscriptions_.emplace_back(
      &UnhandledException,
      UnhandledException.Add(
          [this](const std::any&, appmodel::UnhandledExceptionEventArgs& e) { OnUnhandledException(e); }));

  auto& factory = Factory::CommonFactory();
  factory.Initialize(foundation::DeriziVazovizFactoryInitializer());
  factory.Initialize(tarvolin::ui::shell::DeriziVazovizControlsFactoryInitializer());
  // A singleton is shared by everyone who asks: the toast provider ShowDiagnostic uses is the same
  // object RouteLaunchAsync passes on.
  factory.Bind<workflow::IToastProvider, workflow::ToastProvider>(LifetimeMode::Singleton);
  factory.Bind<workflow::ITarvolinProvider, workflow::TarvolinProvider>(LifetimeMode::Singleton);
  factory.Bind<workflow::IFileExplorerProvider, workflow::FileExplorerProvider>(LifetimeMode::Singleton);
  factory.Bind<workflow::ISupportProvider, services::support::SupportProvider>(LifetimeMode::Singleton);
  // The view models ask for a new dialog each time they need one.
  factory.Bind<workflow::IInputDialog, ui::InputDialog>(LifetimeMode::PerRequest);
  factory.Bind<workflow::IInputPasswordDialog, ui::InputPasswordDialog>(LifetimeMode::PerRequest);
  factory.Bind<workflow::INotificationDialog, ui::NotificationDialog>(LifetimeMode::PerRequest);

  // A package without a display name falls back to the constant. The analytics set-up and the
  // header of the update toast read this name back, so it has to be set before the first
  // activation.
  auto displayName = appmodel::Package::Current()->DisplayName();
  factory.GetInstance<foundation::application::IApplicationInfo>()->SetApplicationInternalName(
      displayName.empty() ? FallbackInternalName : displayName);

  // Started without waiting, as a constructor can't suspend.
  FireAndForget(services::push::PushNotificationProvider::Instance().InitializePushNotifications());
  extensionManager_->RegisterSchemeHandler(SchemeHandlerClassName, BackgroundMediaScheme, {});
  platform::system::TelemetryClient::Initialize(
      "", {TelemetryCollector::Metadata, TelemetryCollector::Session, TelemetryCollector::PageView,
           TelemetryCollector::UnhandledException});
}

// A hand-over suspended in RouteFilesInTurnAsync holds its own share of alive_, so it can still
// read the flag once this object is gone and return without touching a member. The handlers are
// cleared because their lambdas capture this.
App::~App() {
  *alive_ = false;
  Suspending.Clear();
  Resuming.Clear();
  UnhandledException.Clear();
}

void App::InitializeComponent() {
  if (contentLoaded_) return;
  // Set before the load, so a further call does nothing even when the load threw.
  contentLoaded_ = true;
  platform::ui::markup::XamlResources::LoadApplicationResources("ms-appx:///App.xaml");
}

// --- life cycle ---

void App::OnUnhandledException(appmodel::UnhandledExceptionEventArgs& e) {
  // Set first, so the event counts as handled even if something below throws.
  e.Handled = true;
  // An event that carries only a message gets an exception made from it, so LoggedError has one to
  // describe in either case.
  auto exception = e.Exception() ? e.Exception() : std::make_exception_ptr(Exception(e.Message()));
  foundation::logging::LoggedError error(exception);
  error.ProductName = LoggedProductName;
  FireAndForget(LogError(std::move(error)));
}

async::Task<> App::LogError(foundation::logging::LoggedError error) {
  // Nothing here may fail back into the unhandled-error handler: a report that cannot be written or
  // sent is dropped with a line on standard error.
  try {
    // The constant needs no factory lookup, so the line can be written even when the application
    // info can't be resolved. Without a stack trace the result is just the "App name" line.
    error.StackTrace =
        std::string("App name: ") + FallbackInternalName + "\n" + error.StackTrace.value_or("");
    auto logger = Factory::CommonFactory().GetInstance<foundation::logging::ILogger>();
    // The write is awaited before the sending begins, so this error is already in the log when the
    // logger starts on its stored errors.
    auto written = logger->WriteErrorIntoLog(error);
    co_await written;
    auto sending = logger->BeginSendLoggedErrors();
    co_await sending;
  } catch (...) {
    std::fprintf(stderr, "tarvolin: the error report could not be stored: %s\n",
                 MessageOf(std::current_exception()).c_str());
  }
}

namespace {

/// Stores a diagnostic in the error log; a failure (a full data folder, say) ends here silently: said
/// on standard error, it would come back as a diagnostic again.
async::Task<> StoreDiagnostic(foundation::logging::LoggedError error) {
  try {
    // Stored only, without the sending that LogError adds. The error is a by-value parameter, so
    // it lives in the coroutine's frame for as long as the write needs it.
    auto logger = Factory::CommonFactory().GetInstance<foundation::logging::ILogger>();
    auto written = logger->WriteErrorIntoLog(error);
    co_await written;
  } catch (...) {
  }
}

}  // namespace

// Logging and showing are independent: each has its own try block, so a log that can't be written
// still leaves the message on the page, and the other way round.
void App::ShowDiagnostic(const std::string& lines) {
  std::string text = lines;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  // Text made up of line breaks alone is neither logged nor shown.
  if (text.empty()) return;
  try {
    foundation::logging::LoggedError error(std::make_exception_ptr(Exception(text)));
    error.ProductName = LoggedProductName;
    auto storing = StoreDiagnostic(std::move(error));
    FireAndForget(storing);
  } catch (...) {
  }
  // The first line that is not a run's record of its entries is what the page says (the run's own
  // message already says those); the program's own name in front of it says nothing there.
  std::string first;
  // Counts the lines after the chosen one, blank ones included. If "tarvolin: cannot read a",
  // "retry" and "retry" arrive and none is a run record, the first is chosen, more becomes 2 and
  // the toast reads "Cannot read a (2 more lines in the error log)".
  std::size_t more = 0;
  for (std::size_t at = 0; at <= text.size();) {
    // The last line has no line break, so find gives npos and the minimum caps it at the text's
    // size; the next position then lies past the size and ends the loop.
    auto end = std::min(text.find('\n', at), text.size());
    std::string_view line(text.data() + at, end - at);
    if (first.empty() && !workflow::IsRunRecordLine(line)) first = line;
    else if (!first.empty()) ++more;
    at = end + 1;
  }
  // Nothing but run records and blank lines: the text is in the log, and the page stays quiet.
  if (first.empty()) return;
  constexpr std::string_view kOwnName = "tarvolin: ";
  if (first.starts_with(kOwnName)) first.erase(0, kOwnName.size());
  // The string can be empty here if the line held only the program's name. The cast matters
  // because toupper is undefined for negative values, which the bytes of non-ASCII text can be
  // when char is signed.
  if (!first.empty()) first[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(first[0])));
  if (more > 0) first += " (" + std::to_string(more) + (more == 1 ? " more line" : " more lines") + " in the error log)";
  try {
    Factory::CommonFactory().GetInstance<workflow::IToastProvider>()->ShowToast(first);
  } catch (...) {
  }
}

void App::OnSuspending(const appmodel::SuspendingEventArgs& e) {
  // The deferral holds the suspension open, so each way out has to complete it; a failed lookup
  // therefore completes it before passing the exception on.
  auto deferral = e.SuspendingOperation().GetDeferral();
  std::shared_ptr<workflow::IApplicationNavigationProvider> provider;
  try {
    provider = NavigationProvider();
  } catch (...) {
    deferral->Complete();
    throw;
  }
  // The suspension (and an exit) waits until the history is on disk.
  auto saving = provider->SaveHistory();
  auto state = saving.State();
  // The lambda owns the deferral and the task, which keeps both alive after this method has
  // returned. Completing comes before the fault check, so a failed save releases the suspension
  // too and is reported afterwards.
  state->OnCompleted([deferral, saving] {
    deferral->Complete();
    if (saving.IsFaulted()) ReportUnhandledError(saving.State()->Exception());
  });
}

void App::OnResuming() {
  // A substring test: a family string that contains the mobile name skips the restore.
  if (appmodel::DeviceFamily::Current().find(appmodel::DeviceFamily::Mobile) != std::string::npos) return;
  FireAndForget(NavigationProvider()->RestoreHistory());
}

// --- activation ---

void App::OnLaunched(std::shared_ptr<appmodel::LaunchActivatedEventArgs> args) {
  // The override is synchronous, so the coroutine is started and left to run. It shares ownership
  // of the arguments, which therefore outlive this call.
  FireAndForget(InitializeWindowsApplication(std::move(args)));
}

void App::OnFileActivated(std::shared_ptr<appmodel::FileActivatedEventArgs> args) {
  FireAndForget(InitializeWindowsApplication(std::move(args)));
}

void App::OnActivated(std::shared_ptr<appmodel::IActivatedEventArgs> args) {
  FireAndForget(InitializeWindowsApplication(std::move(args)));
}

// Catches only what the callable throws before it returns. A coroutine's later failure would not
// arrive here, which is why the awaited parts of the initialisation have their own try blocks that
// call StepFailed.
template <typename F>
void App::Step(F&& step) {
  try {
    step();
  } catch (...) {
    StepFailed(std::current_exception());
  }
}

void App::StepFailed(std::exception_ptr error) {
  ReportUnhandledError(error);
  startupFailures_.push_back(MessageOf(error));
}

void App::ShowStartupFailures() {
  if (startupFailures_.empty()) return;
  // Logged already; the person also sees that something did not start, and what.
  std::string text = "Some of Tarvolin did not start:";
  // One line per failure under the heading, in the order the steps failed: two failures make a
  // text of three lines.
  for (const auto& failure : startupFailures_) text += "\n" + failure;
  // Emptied before the box is shown, so a later activation doesn't repeat these messages even if
  // showing them fails.
  startupFailures_.clear();
  try {
    auto boxes = Factory::CommonFactory().GetInstance<workflow::IMessageBoxProvider>();
    auto shown = boxes->ShowAsync(text, workflow::MainPageResources::WarningTitle());
    FireAndForget(shown);
  } catch (...) {
    // Reported but not added to the list again, since the list is what could not be shown.
    ReportUnhandledError(std::current_exception());
  }
}

// Called after the window is activated, so a notice has a window to appear in. The flag is set
// before the work, so the handlers are installed once however many activations follow.
void App::KeepStorageInOrder() {
  if (storageChecked_) return;
  storageChecked_ = true;
  // Warnings of the storage (a lock not taken, a file that can't be read) go to the error log.
  storage::StorageWarnings::SetHandler([](const std::string& message) {
    foundation::logging::LoggedError error(std::make_exception_ptr(platform::IOException(message)));
    error.ProductName = LoggedProductName;
    auto logger = Factory::CommonFactory().GetInstance<foundation::logging::ILogger>();
    FireAndForget(logger->WriteErrorIntoLog(error));
  });
  // Notices of a store damaged while the application runs are shown on screen, on the UI thread.
  storage::StorageWarnings::SetNoticeHandler(
      [dispatcher = platform::async::Dispatcher::ForCurrentThread()](const std::string& message) {
        if (!dispatcher) return;
        // A notice can be raised on another thread, so the box is posted to the thread that
        // installed the handler. The lambda takes a copy of the message, because the reference
        // need not last until the post runs.
        dispatcher->Post([message] {
          auto boxes = Factory::CommonFactory().GetInstance<workflow::IMessageBoxProvider>();
          FireAndForget(boxes->ShowAsync(message, workflow::MainPageResources::WarningTitle()));
        });
      });
  // Read only after the handlers are installed, so that the Report calls below reach the error
  // log.
  auto data = storage::ApplicationData::Current();
  std::string notice;
  auto& settings = data->LocalSettings()->Values();
  for (const auto& problem :
       {settings.DamageNotice(), settings.ReadProblem(), data->FutureAccessList()->ReadProblem()}) {
    // An empty string means no problem. The others are logged one by one but shown as one text:
    // "a" and "b" become two lines, with no break in front of the first.
    if (problem.empty()) continue;
    storage::StorageWarnings::Report(problem);
    notice += (notice.empty() ? "" : "\n") + problem;
  }
  // The list of remembered files keeps only what something the application keeps still refers to.
  workflow::AccessListKeeper::ReleaseUnreferenced();
  if (notice.empty()) return;
  // Said once at start, on screen: changes made in this run will not be kept.
  auto boxes = Factory::CommonFactory().GetInstance<workflow::IMessageBoxProvider>();
  FireAndForget(boxes->ShowAsync(notice, workflow::MainPageResources::WarningTitle()));
}

// Content comes before routing, because the routes need the root's frame and an initialised
// navigation provider. Restoring the history and routing a launch are awaited, so the steps after
// them see their result.
async::Task<> App::InitializeWindowsApplication(std::shared_ptr<appmodel::IActivatedEventArgs> args) {
  // Null arguments are accepted: they don't count as a file activation, and both casts further
  // down give null, which leads to the main page.
  bool isFileActivation = args && args->Kind() == appmodel::ActivationKind::File;
  Step([] { foundation::SynchronizationContextProvider::Initialize(); });
  Step([this] { InitializeGoogleAnalytic(); });

  bool restoreHistory = false;
  Step([&] {
    auto window = platform::ui::Window::Current();
    // A later activation finds the root already in the window and keeps it; restoreHistory then
    // stays false, so pages in use are not replaced by the stored history.
    if (std::dynamic_pointer_cast<tarvolin::ui::shell::RootControl>(window->Content())) return;
    auto root = std::make_shared<tarvolin::ui::shell::RootControl>();
    // The root goes into the window last. If the navigation can't be initialised, the window stays
    // without it and the next activation tries again.
    InitializeNavigation(root->RootFrame());
    root->RootFrame()->SetCacheSize(1);
    restoreHistory = isFileActivation;
    window->SetContent(root);
  });
  // The history goes back first, so the page of the opened files ends on top of it.
  if (restoreHistory) {
    try {
      auto restoring = NavigationProvider()->RestoreHistory();
      co_await restoring;
    } catch (...) {
      StepFailed(std::current_exception());
    }
  }

  if (auto launch = std::dynamic_pointer_cast<appmodel::LaunchActivatedEventArgs>(args)) {
    try {
      auto routing = RouteLaunchAsync(launch);
      co_await routing;
    } catch (...) {
      StepFailed(std::current_exception());
    }
  } else if (auto files = std::dynamic_pointer_cast<appmodel::FileActivatedEventArgs>(args)) {
    // Not awaited, unlike a launch: a hand-over may wait for earlier ones and for a run to end,
    // and the window must be activated meanwhile.
    auto routing = RouteFilesInTurnAsync(files);
    FireAndForget(routing);
  } else {
    Step([this] { NavigateToMainPageWhenEmpty(); });
  }

  Step([] {
    auto text = workflow::MainPageResources::UpdatedText();
    auto header = Format(workflow::MainPageResources::UpdatedHeaderPattern(),
                         Factory::CommonFactory()
                             .GetInstance<foundation::application::IApplicationInfo>()
                             ->ApplicationInternalName());
    tarvolin::ui::background::BackgroundTaskInitializer::RegisterAppRenewedNotificationTask(UpdatedToastImage,
                                                                                            header, text);
  });
  Step([this] {
    // Activations repeat while the window stays the same, so without the flag each one would add a
    // further handler.
    if (windowActivatedSubscribed_) return;
    windowActivatedSubscribed_ = true;
    platform::ui::Window::Current()->Activated.Add(
        [this](const std::any&, const platform::ui::WindowActivatedEventArgs&) { OnCurrentActivated(); });
  });
  Step([] {
    // Removing the old registration first keeps repeated activations from stacking registrations.
    workflow::ShareProvider::Instance().UnRegisterService();
    workflow::ShareProvider::Instance().RegisterService();
  });
  // Comes after the Activated subscription, so OnCurrentActivated also sees this first activation.
  Step([] { platform::ui::Window::Current()->Activate(); });
  Step([this] { KeepStorageInOrder(); });
  Step([&] {
    // A file activation returns before the flag is set, so a later plain launch can still start
    // the service.
    if (isPromotionServiceInitialized_ || isFileActivation) return;
    isPromotionServiceInitialized_ = true;
    FireAndForget(services::promotion::Distributor::Instance().InitializeAsync());
  });
  ShowStartupFailures();
}

void App::InitializeGoogleAnalytic() {
  if (isInitialize_) return;
  isInitialize_ = true;
  auto info = Factory::CommonFactory().GetInstance<foundation::application::IApplicationInfo>();
  auto configuration = platform::system::AnalyticsConfiguration::Load(
      appmodel::Package::Current()->InstalledLocation() / "analytics.xml");
  // Name and version come from the running application and replace whatever the loaded
  // configuration holds. The tracker is handed over before the listening starts, so the first page
  // seen already has one.
  configuration.ApplicationName = info->ApplicationInternalName();
  configuration.ApplicationVersion = info->Version();
  workflow::GoogleAnalyticsProvider::Instance().SetTraker(
      std::make_shared<platform::system::AnalyticsTracker>(std::move(configuration)));
  workflow::GoogleAnalyticsProvider::Instance().StartListenPages();
}

// Ties each page's type name to its navigation source. A new page needs its line here before the
// mapper goes to the provider, or navigating by its source has no page type to lead to.
void App::InitializeNavigation(const std::shared_ptr<platform::ui::Frame>& frame) {
  auto mapper = std::make_shared<workflow::NavigationMapper>();
  mapper->AddMapping(tarvolin::ui::shell::MainPage::PageTypeName, NavigationSource::MainPage);
  mapper->AddMapping(tarvolin::ui::shell::PackingPage::PageTypeName, NavigationSource::PackingPage);
  mapper->AddMapping(tarvolin::ui::shell::UnpackingPage::PageTypeName, NavigationSource::UnpackingPage);
  NavigationProvider()->Initialize(frame, mapper);
}

void App::AddScheme(const std::string& scheme) {
  extensionManager_->RegisterSchemeHandler(SchemeHandlerClassName, scheme, {});
}

// Leaves an existing page alone, so launching again returns to where the person was. Without a
// root control, as when the content step failed, it does nothing.
void App::NavigateToMainPageWhenEmpty() {
  auto root =
      std::dynamic_pointer_cast<tarvolin::ui::shell::RootControl>(platform::ui::Window::Current()->Content());
  if (root && !root->RootFrame()->CurrentPage()) NavigationProvider()->Navigate(NavigationSource::MainPage);
}

async::Task<> App::RouteLaunchAsync(std::shared_ptr<appmodel::LaunchActivatedEventArgs> args) {
  // Done before the arguments are looked at, so the early returns below still leave a page on
  // screen.
  NavigateToMainPageWhenEmpty();
  const auto& arguments = args->Arguments();
  if (arguments.find_first_not_of(" \t\r\n\f\v") == std::string::npos) co_return;
  // "folderToken=abc" yields "abc" and opens that folder. "id=7" has no such name, so the whole
  // argument string goes to the push provider instead. A token that is present but empty leads
  // nowhere.
  WwwFormUrlDecoder decoder(arguments);
  auto token = decoder.GetFirstValueByName("folderToken");
  if (!token) {
    services::push::PushNotificationProvider::Instance().ApplicationLaunch(arguments);
    co_return;
  }
  if (token->empty()) co_return;
  auto list = storage::StorageApplicationPermissions::FutureAccessList();
  // A launch can carry a token whose entry is gone, as the list is trimmed of unreferenced items
  // at start; it then simply stays on the page opened above.
  if (!list->ContainsItem(*token)) co_return;
  auto lookup = list->GetFolderAsync(*token);
  auto folder = co_await lookup;
  if (folder)
    FireAndForget(workflow::OpenFolderOrSayAsync(folder->Path(), Factory::CommonFactory().GetInstance<workflow::IToastProvider>()));
}

namespace {

// Both numbers appear so that the person can judge how small the groups must be; the caller passes
// the count without null items.
std::string TooManyHandedOverText(std::size_t handed, std::size_t capacity) {
  return "Tarvolin can keep track of at most " + std::to_string(capacity) + " files and folders at a time, and " +
         std::to_string(handed) +
         " were handed over. None of them was added, so nothing will be packed. Hand them over in smaller groups, "
         "or hand over the folder that holds them.";
}

/// Remembers every handed-over item in one write of the access list, on the thread pool (a large
/// selection must not hold the window), then fills the page's files on the UI thread. A write that
/// fails (a full data folder) is logged, and the page gets the items themselves for this run, with
/// the reason, so that it can say so and still open them.
async::Task<> RememberHandedOverAsync(std::vector<std::shared_ptr<storage::IStorageItem>> items,
                                      std::shared_ptr<workflow::FilesParameters> parameters) {
  std::vector<std::string> tokens;
  std::exception_ptr failure;
  try {
    // The lambda copies the list because the coroutine still needs it afterwards, for the items'
    // types or for the page if the write fails.
    auto writing = async::Run([items] { return storage::StorageApplicationPermissions::FutureAccessList()->AddMany(items); });
    tokens = co_await writing;
  } catch (const storage::AccessListFullException& full) {
    // Said before anything is packed: the page gets none of them rather than some.
    auto boxes = Factory::CommonFactory().GetInstance<workflow::IMessageBoxProvider>();
    FireAndForget(boxes->ShowAsync(TooManyHandedOverText(items.size(), full.Capacity()),
                                   workflow::MainPageResources::WarningTitle()));
    co_return;
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    async::ReportUnhandledError(failure);
    // Rethrown only to look at its type: an IOException with the disk-full result lets the page
    // tell a full disk from other failures.
    bool full = false;
    try {
      std::rethrow_exception(failure);
    } catch (const platform::IOException& e) {
      full = e.HResult() == platform::hresult::DiskFull;
    } catch (...) {
    }
    parameters->SetUnremembered(std::move(items), MessageOf(failure), full);
    co_return;
  }
  std::vector<workflow::FileInfo> files;
  // Relies on AddMany giving one token per item in the order of the items, so that tokens[i]
  // belongs to items[i].
  for (std::size_t i = 0; i < items.size(); ++i) {
    workflow::FileInfo info;
    info.Token = tokens[i];
    info.Type = items[i]->IsOfType(storage::StorageItemTypes::File) ? workflow::StorageType::File
                                                                    : workflow::StorageType::Folder;
    files.push_back(std::move(info));
  }
  // The page may already be open with an empty list by now. The task given to SetRemembered ends
  // after this assignment, which makes it the signal that the list is filled.
  parameters->Files() = std::move(files);
}

}  // namespace

async::Task<> App::RouteFilesInTurnAsync(std::shared_ptr<appmodel::FileActivatedEventArgs> args) {
  // A copy of the shared flag, not the member: after each wait the application object may be gone,
  // and then the member can't be read.
  auto alive = alive_;
  platform::async::TaskCompletionSource<> turn;
  // Takes the last turn and puts its own in that place, before the first wait, so turns follow the
  // order of the calls. With hand-overs A, B and C, B waits for A and C waits for B.
  auto previous = std::exchange(handOverTurn_, turn.GetTask());
  // Ends the turn in a destructor, so an early return or an exception ends it as well; otherwise
  // the next hand-over would wait forever. This relies on copies of the completion source sharing
  // one task.
  struct EndOfTurn {
    platform::async::TaskCompletionSource<> turn;
    ~EndOfTurn() { turn.TrySetResult(); }
  } end{turn};
  // Archives handed over together each get their page and their run, one after another: a hand-over
  // never takes the page of one still opening, nor leaves a run going (that would ask to stop it).
  if (previous.IsValid() && !previous.IsCompleted()) {
    co_await previous;
    if (!*alive) co_return;
  }
  // The turn before covers only hand-overs. A run can also be going without one, so it is waited
  // for separately, and the flag is checked again afterwards.
  auto idle = workflow::RunningPages::WhenNoRunGoesAsync();
  co_await idle;
  if (!*alive) co_return;
  std::shared_ptr<workflow::FilesParameters> parameters;
  Step([&] { parameters = RouteFiles(*args); });
  // Null stands for the packing page, the main page, nothing usable or a failed step; the turn
  // then ends at once.
  if (!parameters) co_return;
  // Parameters no page took (the navigation did not happen) settle at once.
  if (NavigationProvider()->Parameters() != parameters) parameters->Settle();
  // The turn lasts until the page is done with its parameters. Without the Settle above,
  // parameters that no page took would hold up the hand-overs behind them.
  auto settled = parameters->Settled();
  co_await settled;
}

std::shared_ptr<workflow::FilesParameters> App::RouteFiles(const appmodel::FileActivatedEventArgs& args) {
  const auto& items = args.Files();
  // An empty list still opens the main page if there is none, whereas a list of nothing but null
  // items navigates nowhere.
  if (items.empty()) {
    NavigateToMainPageWhenEmpty();
    return nullptr;
  }
  std::vector<std::shared_ptr<storage::IStorageItem>> present;
  for (const auto& item : items)
    if (item) present.push_back(item);
  if (present.empty()) return nullptr;
  auto firstName = items.front() ? items.front()->Name() : std::string();
  auto parameters = std::make_shared<workflow::FilesParameters>(std::vector<workflow::FileInfo>{}, firstName, true);
  // The write of the tokens starts here and goes on while the navigation below proceeds, so a
  // large selection doesn't delay the page.
  parameters->SetRemembered(RememberHandedOverAsync(std::move(present), parameters));

  // The back stack is cut to one entry at most, so repeated hand-overs don't pile up pages. The
  // main page is then opened first, which makes it the page behind the new one.
  auto provider = NavigationProvider();
  while (provider->BackStackDepth() > 1) provider->RemoveBackEntry();
  provider->Navigate(NavigationSource::MainPage);
  // One archive (or one part of a multi-part archive), or the parts of one archive, are unpacked;
  // anything else is packed.
  std::vector<std::filesystem::path> paths;
  for (const auto& item : items)
    if (auto file = std::dynamic_pointer_cast<storage::StorageFile>(item); file && !file->Path().empty())
      paths.emplace_back(file->Path());
  // A folder, a null item or a file without a path makes paths shorter than items, which means
  // packing. "a.zip" alone is judged by OpensForUnpacking; "a.zip" with a folder is 1 path for 2
  // items and is packed; two files must be parts of one archive.
  bool isArchive = paths.size() == items.size() &&
                   (paths.size() == 1 ? OpensForUnpacking(paths.front()) : ArePartsOfOneArchive(paths));
  provider->Navigate(isArchive ? NavigationSource::UnpackingPage : NavigationSource::PackingPage, parameters);
  // Only the unpacking page's parameters go back to the caller, so a packing hand-over doesn't
  // hold its turn.
  return isArchive ? parameters : nullptr;
}

// Judges by the extension alone and opens no file. The by-value parameter is lowered in place, so
// ".TGZ" is compared as ".tgz".
bool App::IsArchiveType(std::string type) const {
  for (auto& c : type) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const auto& extension : archivingFileTypes_)
    if (extension == type) return true;
  // The aliases (".tgz", ".zst", ".lz"...) the desktop entry hands over too.
  const auto& routed = UnpackingTypes();
  return std::any_of(routed.begin(), routed.end(), [&type](const RoutedType& t) { return t.Suffix == type; });
}

void App::OnCurrentActivated() {
  // The window is activated again and again, but the source can be completed once; the Try form
  // makes the later calls harmless.
  services::push::PushNotificationProvider::Instance().IsAppActivatedCompletionSource().TrySetResult(true);
}

}  // namespace tarvolin::app
