// The world of the view-model tests: a window and UI thread of their own, message boxes shown to
// nobody, the real navigation provider over a real frame with the test pages, the real storage in the
// test's data folder, and a fresh view-model container.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/INotifyPropertyChanged.h"

#include "foundation/application/ApplicationInfo.h"
#include "foundation/files/FileSystemProvider.h"
#include "foundation/injection/Factory.h"
#include "foundation/storage/StorageProvider.h"
#include "tests/support/UiTestSupport.h"
#include "tests/support/workflow/RecordingMessageBoxProvider.h"
#include "tests/workflow/navigation/NavigationTestSupport.h"
#include "workflow/navigation/ApplicationNavigationProvider.h"
#include "workflow/navigation/NavigationHistoryStorageProvider.h"
#include "workflow/viewmodels/SimpleIoc.h"

namespace tarvolin::testing {

// The constructor binds the providers before it asks the factory for an instance, then points the
// navigation provider at a new frame. The destructor empties the view-model container while the
// window and dispatcher of the base class still exist. A fixture should declare it ahead of its
// view models, since members are built in order of declaration and destroyed in reverse.
class ViewModelWorld : public UiTestScope {
 public:
  ViewModelWorld() {
    using foundation::LifetimeMode;
    auto& factory = foundation::Factory::CommonFactory();
    factory.Bind<foundation::application::IApplicationInfo, foundation::application::ApplicationInfo>(
        LifetimeMode::Singleton);
    factory.Bind<foundation::files::IFileSystemProvider, foundation::files::FileSystemProvider>(LifetimeMode::Singleton);
    factory.Bind<foundation::storage::IStorageProvider, foundation::storage::StorageProvider>(LifetimeMode::Singleton);
    factory.Bind<workflow::INavigationHistoryStorageProvider, workflow::NavigationHistoryStorageProvider>(
        LifetimeMode::Singleton);
    factory.Bind<workflow::IApplicationNavigationProvider, workflow::ApplicationNavigationProvider>(
        LifetimeMode::Singleton);
    factory.Bind<workflow::IMessageBoxProvider, RecordingMessageBoxProvider>(LifetimeMode::Singleton);
    // The default container outlives a single test, so view models left in it by an earlier one
    // could be handed out again together with that test's state.
    workflow::SimpleIoc::Default().Reset();
    RegisterTestPages();
    frame = std::make_shared<platform::ui::Frame>();
    // The downcast is unchecked and relies on the binding above: binding the interface to another
    // class means changing this cast too. The same holds for the message boxes below.
    navigation = std::static_pointer_cast<workflow::ApplicationNavigationProvider>(
        factory.GetInstance<workflow::IApplicationNavigationProvider>());
    navigation->Initialize(frame, TestPageMap());
    messageBoxes = std::static_pointer_cast<RecordingMessageBoxProvider>(
        factory.GetInstance<workflow::IMessageBoxProvider>());
  }
  ~ViewModelWorld() { workflow::SimpleIoc::Default().Reset(); }

  std::shared_ptr<platform::ui::Frame> frame;
  std::shared_ptr<workflow::ApplicationNavigationProvider> navigation;
  std::shared_ptr<RecordingMessageBoxProvider> messageBoxes;
};

/// Records the names of the properties an object announces.
class PropertyLog {
 public:
  // The handler captures `this`, so the log must stay where it was built, and the source is held
  // by reference and must outlive the log.
  explicit PropertyLog(platform::INotifyPropertyChanged& source) : source_(source) {
    token_ = source.PropertyChanged().Add(
        [this](const std::any&, const platform::PropertyChangedEventArgs& e) { names_.push_back(e.PropertyName); });
  }
  // Without the removal the source would go on calling a handler whose log is gone.
  ~PropertyLog() { source_.PropertyChanged().Remove(token_); }
  // Hands over the names in order of arrival and leaves the list empty, so the next call covers
  // only what was announced in between.
  std::vector<std::string> Take() { return std::exchange(names_, {}); }
  std::size_t Count(const std::string& name) const { return std::count(names_.begin(), names_.end(), name); }

 private:
  platform::INotifyPropertyChanged& source_;
  platform::EventToken token_ = 0;
  std::vector<std::string> names_;
};

}  // namespace tarvolin::testing
