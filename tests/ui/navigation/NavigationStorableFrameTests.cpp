/*
 * Checks a frame that keeps its pages on a stack, so that going back returns the same page object
 * instead of building a new one. Tests drive it through a navigation provider that the fixture
 * binds in the common factory and initialises with the frame and a page map; the provider moves
 * through its history and the frame's stack has to follow. The stack includes the current page.
 * The last test saves the history, restores it into a second provider and frame, and watches which
 * pages run their command.
 */
#include "ui/navigation/NavigationStorableFrame.h"

#include <gtest/gtest.h>

#include "foundation/injection/Factory.h"
#include "tests/support/AsyncTestSupport.h"
#include "tests/workflow/navigation/NavigationTestSupport.h"
#include "ui/navigation/ApplicationNavigationTracker.h"
#include "workflow/navigation/ApplicationNavigationProvider.h"
#include "workflow/viewmodels/RelayCommand.h"

namespace tarvolin::ui {
namespace {

using workflow::NavigationSource;

/// A page that counts how often it was shown.
class CountingPage : public platform::ui::Page {
 public:
  // Goes up on a return to the page as well as on the first visit.
  int shown = 0;

 protected:
  void OnNavigatedTo(const platform::ui::NavigationEventArgs&) override { ++shown; }
};

class NavigationStorableFrameTests : public ::testing::Test {
 protected:
  NavigationStorableFrameTests() {
    // The registered function builds a new page on each call, so comparing pointers tells a kept
    // page from a new one.
    for (const char* name : {"Test.MainPage", "Test.PackingPage", "Test.UnpackingPage", "Test.StrayPage"})
      platform::ui::Frame::RegisterPageType(name, [] { return std::make_shared<CountingPage>(); });
    auto& factory = foundation::Factory::CommonFactory();
    // Bound as a singleton, so code that asks the factory for the provider gets the same one the
    // test drives. The static cast below relies on this binding naming the test's own class.
    factory.Bind<workflow::IApplicationNavigationProvider, Provider>(foundation::LifetimeMode::Singleton);
    provider = std::static_pointer_cast<Provider>(factory.GetInstance<workflow::IApplicationNavigationProvider>());
    frame = std::make_shared<NavigationStorableFrame>();
    // Comes last, since it ties the provider to a frame that must already exist.
    provider->Initialize(frame, tarvolin::testing::TestPageMap());
  }

  // Null when the frame has no page or one of another type.
  std::shared_ptr<CountingPage> Current() const { return std::dynamic_pointer_cast<CountingPage>(frame->CurrentPage()); }

  /// The provider with its history in the test's data folder.
  class Provider : public workflow::ApplicationNavigationProvider {
   public:
    Provider()
        : ApplicationNavigationProvider(
              std::make_shared<workflow::NavigationHistoryStorageProvider>(tarvolin::testing::TestStorage())) {}
  };

  // Declared ahead of the provider and the frame, so the UI thread scope is set up before them and
  // outlives them.
  tarvolin::testing::UiThreadScope ui;
  std::shared_ptr<Provider> provider;
  std::shared_ptr<NavigationStorableFrame> frame;
};

TEST_F(NavigationStorableFrameTests, GoingBackShowsTheVeryPageThatWasLeftAndItHearsItIsShownAgain) {
  provider->Navigate(NavigationSource::MainPage);
  auto main = Current();
  provider->Navigate(NavigationSource::PackingPage);
  provider->Navigate(NavigationSource::UnpackingPage);
  // Holding the old page keeps its address in use, so the comparison at the end cannot be misled
  // by a new page at the same place.
  auto unpacking = Current();
  EXPECT_EQ(frame->NavigationStack().size(), 3u);

  provider->GoBack();
  provider->GoBack();
  EXPECT_EQ(Current(), main);
  // Once for the first visit and once for the return.
  EXPECT_EQ(main->shown, 2);
  EXPECT_EQ(provider->CurrentEntry()->Content, std::static_pointer_cast<platform::ui::UIElement>(main));
  EXPECT_EQ(frame->NavigationStack().size(), 1u);

  provider->Navigate(NavigationSource::UnpackingPage);
  EXPECT_NE(Current(), unpacking);  // a new navigation makes a new page
}

TEST_F(NavigationStorableFrameTests, ARemovedBackEntryTakesItsPageAlong) {
  provider->Navigate(NavigationSource::MainPage);
  auto main = Current();
  provider->Navigate(NavigationSource::PackingPage);
  provider->Navigate(NavigationSource::UnpackingPage);
  provider->RemoveBackEntry();
  // The stack was main, packing, unpacking; removing the entry before the current one leaves main
  // and unpacking.
  ASSERT_EQ(frame->NavigationStack().size(), 2u);
  EXPECT_EQ(frame->NavigationStack()[0].CachedContent, main);

  provider->GoBack();
  // Going back now skips the removed packing page and lands directly on main.
  EXPECT_EQ(Current(), main);
  EXPECT_EQ(provider->CurrentSource(), NavigationSource::MainPage);
  EXPECT_EQ(frame->NavigationStack().size(), 1u);

  // A removal by a provider of another frame changes nothing here.
  frame->OnBackEntryRemoved(std::any());
  EXPECT_EQ(frame->NavigationStack().size(), 1u);
}

TEST_F(NavigationStorableFrameTests, ThePagesCommandRunsAfterEachNavigationButNotWhileHistoryIsReplayed) {
  std::vector<NavigationSource> ran;
  auto command = std::make_shared<workflow::RelayCommandOf<std::any>>([&](std::any parameter) {
    // The pointer form gives null for another type instead of throwing, so the assertion below can
    // report it.
    auto* e = std::any_cast<workflow::NavigationProviderEventArgs>(&parameter);
    ASSERT_TRUE(e);
    ran.push_back(*e->ToEntry->Source);
  });
  // Every page gets the command as soon as it is made, as its markup would bind it.
  for (const char* name : {"Test.MainPage", "Test.PackingPage", "Test.UnpackingPage"})
    platform::ui::Frame::RegisterPageType(name, [command] {
      auto page = std::make_shared<CountingPage>();
      ApplicationNavigationTracker::SetNavigatedToPageCommand(page.get(), command);
      return page;
    });
  EXPECT_THROW(ApplicationNavigationTracker::GetNavigatedToPageCommand(nullptr), platform::ArgumentNullException);

  provider->Navigate(NavigationSource::MainPage);
  provider->Navigate(NavigationSource::PackingPage);
  EXPECT_EQ(ran, (std::vector<NavigationSource>{NavigationSource::MainPage, NavigationSource::PackingPage}));
  provider->Navigate(NavigationSource::UnpackingPage);
  // Waits until the history is stored, because the second provider below reads it back from the
  // same test storage.
  ui.dispatcher->RunUntil(provider->SaveHistory());

  ran.clear();
  auto& factory = foundation::Factory::CommonFactory();
  // Binding again makes the factory hand out a new provider, much as after a restart of the
  // application.
  factory.Bind<workflow::IApplicationNavigationProvider, Provider>(foundation::LifetimeMode::Singleton);
  auto restored = std::static_pointer_cast<Provider>(factory.GetInstance<workflow::IApplicationNavigationProvider>());
  auto next = std::make_shared<NavigationStorableFrame>();
  restored->Initialize(next, tarvolin::testing::TestPageMap());
  ui.dispatcher->RunUntil(restored->RestoreHistory());
  // Three entries come back but one command runs, that of the page the user ends up on; the
  // replayed earlier pages stay silent.
  EXPECT_EQ(ran, std::vector<NavigationSource>{NavigationSource::UnpackingPage});
  EXPECT_EQ(next->NavigationStack().size(), 3u);
  restored->GoBack();
  // Once the restore is over, going back is an ordinary navigation and runs the command again.
  EXPECT_EQ(ran.back(), NavigationSource::PackingPage);
}

}  // namespace
}  // namespace tarvolin::ui
