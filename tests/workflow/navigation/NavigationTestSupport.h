// The navigation tests' world: a real frame with the application's three pages and one page without a
// mapping registered as page types, the page map, and a provider whose history goes through the real
// storage into the test's data folder.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/files/FileSystemProvider.h"
#include "foundation/storage/StorageProvider.h"
#include "platform/ui/Frame.h"
#include "platform/ui/Page.h"
#include "tests/support/TestSupport.h"
#include "workflow/navigation/ApplicationNavigationProvider.h"
#include "workflow/navigation/NavigationHistoryStorageProvider.h"

namespace tarvolin::testing {

class TestPage : public platform::ui::Page {};

inline void RegisterTestPages() {
  for (const char* name : {"Test.MainPage", "Test.PackingPage", "Test.UnpackingPage", "Test.StrayPage"})
    platform::ui::Frame::RegisterPageType(name, [] { return std::make_shared<TestPage>(); });
}

inline std::shared_ptr<workflow::NavigationMapper> TestPageMap() {
  auto mapper = std::make_shared<workflow::NavigationMapper>();
  mapper->AddMapping("Test.MainPage", workflow::NavigationSource::MainPage);
  mapper->AddMapping("Test.PackingPage", workflow::NavigationSource::PackingPage);
  mapper->AddMapping("Test.UnpackingPage", workflow::NavigationSource::UnpackingPage);
  return mapper;
}

/// The file a storage key was written to, found below the test's data folder (empty when none).
inline std::filesystem::path StoredFile(const std::string& key) {
  for (const auto& item : std::filesystem::recursive_directory_iterator(TestHome()))
    if (item.path().filename() == key) return item.path();
  return {};
}

inline std::shared_ptr<foundation::storage::IStorageProvider> TestStorage() {
  return std::make_shared<foundation::storage::StorageProvider>(std::make_shared<foundation::files::FileSystemProvider>());
}

/// A provider initialised with a fresh frame and the test page map.
struct NavigationWorld {
  explicit NavigationWorld(std::shared_ptr<platform::ui::Frame> withFrame = nullptr)
      : frame(withFrame ? std::move(withFrame) : std::make_shared<platform::ui::Frame>()),
        storage(TestStorage()),
        provider(std::make_shared<workflow::ApplicationNavigationProvider>(
            std::make_shared<workflow::NavigationHistoryStorageProvider>(storage))) {
    RegisterTestPages();
    provider->Initialize(frame, TestPageMap());
  }

  std::vector<std::string> StackSources() const {
    std::vector<std::string> names;
    for (const auto& entry : provider->NavigationStack())
      names.push_back(entry->Source ? workflow::ToString(*entry->Source) : "?" + entry->PageType);
    return names;
  }

  std::shared_ptr<platform::ui::Frame> frame;
  std::shared_ptr<foundation::storage::IStorageProvider> storage;
  std::shared_ptr<workflow::ApplicationNavigationProvider> provider;
};

}  // namespace tarvolin::testing
