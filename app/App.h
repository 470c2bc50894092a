// The application object. Its constructor wires the system together before any window exists (the
// factory's bindings, the application's name, the push registration, the background media scheme,
// telemetry) and subscribes to the process-wide events: unhandled errors are logged and delivered,
// suspending saves the navigation history, resuming restores it. Each activation (a launch, files
// opened with the application, anything else) runs one initialisation that puts the root control into
// the window, routes to a page, registers the update toast task, renews the share registration,
// activates the window and starts the promotion service once.
//
// Every step of that initialisation stands alone: a failing step is reported through the unhandled-
// error path and the others still run, so the window is always activated.
#pragma once

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "platform/appmodel/Application.h"
#include "platform/async/Task.h"
#include "platform/system/MediaExtensionManager.h"
#include "workflow/navigation/NavigationSource.h"

namespace tarvolin::foundation::logging {
class LoggedError;
}

namespace tarvolin::platform::ui {
class Frame;
}

namespace tarvolin::workflow {
class FilesParameters;
}

namespace tarvolin::app {

class App : public platform::appmodel::Application {
 public:
  static constexpr const char* SchemeHandlerClassName = "BackgroundHelpers.BgSchemeHandler";
  static constexpr const char* BackgroundMediaScheme = "custom-bg-task:";
  static constexpr const char* FallbackInternalName = "Brimlet";
  static constexpr const char* LoggedProductName = "Tarvolin";
  static constexpr const char* UpdatedToastImage = "ms-appx:///Assets/Logo.scale-100.png";

  App();
  ~App() override;

  /// The fourteen archive extensions a single opened file is unpacked for, in their fixed order.
  const std::vector<std::string>& ArchivingFileTypes() const { return archivingFileTypes_; }
  /// Whether a file of this type (its extension) opens on the unpacking page; case does not matter.
  bool IsArchiveType(std::string type) const;
  platform::system::MediaExtensionManager& ExtensionManager() { return *extensionManager_; }
  bool IsInitialize() const { return isInitialize_; }
  bool IsPromotionServiceInitialized() const { return isPromotionServiceInitialized_; }

  /// The activation's initialisation; UI thread. Completes when every step has run.
  platform::async::Task<> InitializeWindowsApplication(
      std::shared_ptr<platform::appmodel::IActivatedEventArgs> args);
  /// Stores the error and starts its delivery; completes when stored. Never fails: a failure while
  /// storing or sending is written to standard error.
  platform::async::Task<> LogError(foundation::logging::LoggedError error);
  /// What the process wrote to standard error while the terminal's page held the screen (whole lines,
  /// "tarvolin: ..." diagnostics among them): kept in the error log, and its first line shown as the
  /// page's message. UI thread. A failure to store it is not written anywhere again.
  void ShowDiagnostic(const std::string& lines);

 protected:
  void OnLaunched(std::shared_ptr<platform::appmodel::LaunchActivatedEventArgs> args) override;
  void OnFileActivated(std::shared_ptr<platform::appmodel::FileActivatedEventArgs> args) override;
  void OnActivated(std::shared_ptr<platform::appmodel::IActivatedEventArgs> args) override;

 private:
  void InitializeComponent();
  void OnUnhandledException(platform::appmodel::UnhandledExceptionEventArgs& e);
  void OnSuspending(const platform::appmodel::SuspendingEventArgs& e);
  void OnResuming();
  void InitializeGoogleAnalytic();
  void InitializeNavigation(const std::shared_ptr<platform::ui::Frame>& frame);
  void AddScheme(const std::string& scheme);
  platform::async::Task<> RouteLaunchAsync(
      std::shared_ptr<platform::appmodel::LaunchActivatedEventArgs> args);
  /// Routes the files once the hand-over before them is settled and no run goes, so archives opened
  /// together unpack one after another in the order they came. UI thread.
  platform::async::Task<> RouteFilesInTurnAsync(std::shared_ptr<platform::appmodel::FileActivatedEventArgs> args);
  /// Routes the files to their page; the parameters handed to the unpacking page, else null.
  std::shared_ptr<workflow::FilesParameters> RouteFiles(const platform::appmodel::FileActivatedEventArgs& args);
  void NavigateToMainPageWhenEmpty();
  void OnCurrentActivated();
  /// Runs one initialisation step, reporting its failure instead of passing it on.
  template <typename F>
  void Step(F&& step);
  /// Reports a failed step and keeps its message for the person.
  void StepFailed(std::exception_ptr error);
  /// Shows the messages of this activation's failed steps in one message box, after the window is up.
  void ShowStartupFailures();
  /// Once per run: storage warnings to the error log, a notice for a settings file or access list that
  /// can't be read, and the access list rid of what nothing refers to.
  void KeepStorageInOrder();

  bool isInitialize_ = false;
  bool isPromotionServiceInitialized_ = false;
  std::shared_ptr<platform::system::MediaExtensionManager> extensionManager_;
  std::vector<std::string> archivingFileTypes_;
  bool contentLoaded_ = false;
  bool windowActivatedSubscribed_ = false;
  bool storageChecked_ = false;
  std::vector<std::pair<void*, std::uint64_t>> subscriptions_;
  std::vector<std::string> startupFailures_;
  // The turn of the last file hand-over: it ends once that hand-over's page is settled.
  platform::async::Task<> handOverTurn_;
  // Cleared when the application object goes: a hand-over still waiting its turn then does nothing.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarvolin::app
