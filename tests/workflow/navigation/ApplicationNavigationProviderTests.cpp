/*
 * Drives a navigation provider over a real frame and checks that its own stack, the frame's back
 * stack and the raised events stay in step. The provider's stack keeps the current entry as its
 * last element, while the frame's back stack leaves the current page out. Navigations start either
 * at the provider or directly at the frame, and a handler of the Navigating event can refuse them.
 * After success, refusal or failure alike, the target entry must equal the current entry again.
 * The last test covers the mapper that ties page types to sources.
 */
#include "workflow/navigation/ApplicationNavigationProvider.h"

#include <gtest/gtest.h>

#include "platform/core/Exceptions.h"
#include "tests/support/AsyncTestSupport.h"
#include "tests/workflow/navigation/NavigationTestSupport.h"
#include "workflow/navigation/FilesParameters.h"

namespace tarvolin::workflow {
namespace {

using testing::NavigationWorld;
using Names = std::vector<std::string>;

std::shared_ptr<FilesParameters> Files(std::string token) {
  return std::make_shared<FilesParameters>(std::vector<FileInfo>{{std::move(token), StorageType::File}});
}

// The order of the members matters: the UI thread scope is set up before the world and outlives
// it, and the provider reference points into the world declared above it.
class ApplicationNavigationProviderTests : public ::testing::Test {
 protected:
  tarvolin::testing::UiThreadScope ui;
  NavigationWorld world;
  ApplicationNavigationProvider& provider = *world.provider;
};

TEST_F(ApplicationNavigationProviderTests, NewNavigationsStackEntriesAndBackShowsTheSamePageAgain) {
  std::vector<std::pair<std::string, NavigationMode>> navigated;
  provider.Navigated().Add([&](const std::any& sender, const NavigationProviderEventArgs& e) {
    // The sender is stored as a pointer to the interface, and any_cast needs exactly that type;
    // asking for the concrete provider type would throw.
    EXPECT_EQ(std::any_cast<IApplicationNavigationProvider*>(sender), &provider);
    navigated.emplace_back(ToString(*e.ToEntry->Source), e.NavigationMode);
  });
  provider.Navigate(NavigationSource::MainPage);
  auto mainPage = world.frame->CurrentPage();
  auto parameter = Files("token-1");
  provider.Navigate(NavigationSource::PackingPage, parameter);

  EXPECT_EQ(world.StackSources(), (Names{"MainPage", "PackingPage"}));
  EXPECT_EQ(provider.CurrentSource(), NavigationSource::PackingPage);
  EXPECT_EQ(provider.Parameters(), parameter);
  EXPECT_EQ(provider.BackStackDepth(), 2);
  // The provider counts the current entry too, so it reports 2 where the frame, which holds only
  // MainPage below the current page, reports 1.
  EXPECT_EQ(provider.BackStackDepth(), static_cast<int>(world.frame->BackStackDepth()) + 1);
  EXPECT_EQ(provider.CurrentEntry()->Content, std::static_pointer_cast<platform::ui::UIElement>(world.frame->CurrentPage()));
  EXPECT_EQ(provider.TargetEntry(), provider.CurrentEntry());
  EXPECT_TRUE(provider.CanGoBack());

  provider.GoBack();
  // The entry being left is dropped from the stack, so BackStackDepth falls to one and there is
  // nothing to return to.
  EXPECT_EQ(world.StackSources(), (Names{"MainPage"}));
  EXPECT_EQ(provider.CurrentSource(), NavigationSource::MainPage);
  EXPECT_EQ(provider.Parameters(), nullptr);
  EXPECT_FALSE(provider.CanGoBack());
  provider.GoBack();  // nothing left to go back to
  // Two new navigations and one step back make three events; the second GoBack raises none.
  EXPECT_EQ(navigated.size(), 3u);
  EXPECT_EQ(navigated.back(), std::make_pair(std::string("MainPage"), NavigationMode::Back));
  (void)mainPage;
}

TEST_F(ApplicationNavigationProviderTests, ACancelledNewNavigationLeavesTheStackAndReportsTheRefusedTarget) {
  provider.Navigate(NavigationSource::MainPage);
  auto current = provider.CurrentEntry();
  auto cancel = provider.Navigating().Add([](const std::any&, NavigationProviderCancellableEventArgs& e) {
    e.IsCanceled = true;
  });
  std::shared_ptr<NavigationEntry> canceledFrom, canceledTo;
  provider.NavigationCanceled().Add([&](const std::any&, const NavigationProviderEventArgs& e) {
    canceledFrom = e.FromEntry;
    canceledTo = e.ToEntry;
  });

  provider.Navigate(NavigationSource::PackingPage, Files("t"));

  EXPECT_EQ(world.StackSources(), (Names{"MainPage"}));
  // Shared pointers compare by address, so this proves that the very same entry object stayed
  // current, not an equal copy.
  EXPECT_EQ(provider.CurrentEntry(), current);
  EXPECT_EQ(provider.TargetEntry(), current);
  EXPECT_EQ(canceledFrom, current);
  ASSERT_TRUE(canceledTo);
  // The refused entry never reached the stack, so the event is the way a listener learns which
  // page was turned down.
  EXPECT_EQ(canceledTo->Source, NavigationSource::PackingPage);
  EXPECT_EQ(world.frame->CurrentSourcePageType(), "Test.MainPage");

  // The handler refuses every navigation it sees, so it has to go before the next attempt can
  // succeed.
  provider.Navigating().Remove(cancel);
  provider.Navigate(NavigationSource::PackingPage);
  EXPECT_EQ(world.StackSources(), (Names{"MainPage", "PackingPage"}));
}

TEST_F(ApplicationNavigationProviderTests, ACancelledBackNavigationPutsTheCurrentEntryBackOnTop) {
  provider.Navigate(NavigationSource::MainPage);
  provider.Navigate(NavigationSource::UnpackingPage);
  auto current = provider.CurrentEntry();
  Names seenWhileNavigating;
  provider.Navigating().Add([&](const std::any&, NavigationProviderCancellableEventArgs& e) {
    // During a step back the stack is already shortened when Navigating runs: only MainPage is
    // seen here. A refusal therefore has to push the UnpackingPage entry back, which the checks
    // below confirm by identity.
    seenWhileNavigating = world.StackSources();
    EXPECT_EQ(e.NavigationMode, NavigationMode::Back);
    e.IsCanceled = true;
  });

  provider.GoBack();

  EXPECT_EQ(seenWhileNavigating, (Names{"MainPage"}));
  EXPECT_EQ(world.StackSources(), (Names{"MainPage", "UnpackingPage"}));
  EXPECT_EQ(provider.CurrentEntry(), current);
  EXPECT_EQ(provider.NavigationStack().back(), current);
  EXPECT_EQ(provider.TargetEntry(), current);
}

TEST_F(ApplicationNavigationProviderTests, AnUnmappedSourceFailsWithoutTouchingTheTargetOrTheFrame) {
  provider.Navigate(NavigationSource::MainPage);
  auto target = provider.TargetEntry();
  try {
    // TestPageMap has no mapping for AboutPage, so the lookup fails before the frame is asked for
    // anything.
    provider.Navigate(NavigationSource::AboutPage);
    FAIL() << "an unmapped source navigated";
  } catch (const platform::ArgumentException& e) {
    EXPECT_EQ(e.ParamName(), "source");
    // A match at position 0 makes this a prefix test, so the exception may add further text after
    // the message.
    EXPECT_EQ(std::string(e.what()).rfind("Source AboutPage not mapped to any page", 0), 0u);
  }
  EXPECT_EQ(provider.TargetEntry(), target);
  EXPECT_EQ(world.StackSources(), (Names{"MainPage"}));
  EXPECT_EQ(world.frame->BackStackDepth(), 0u);
}

TEST_F(ApplicationNavigationProviderTests, NavigationsRequestedFromTheProvidersOwnEventsAreIgnored) {
  int navigatingCalls = 0;
  provider.Navigating().Add([&](const std::any&, NavigationProviderCancellableEventArgs&) {
    ++navigatingCalls;
    // If this call were carried out, it would raise Navigating again and recurse without end. It
    // has to return without effect while a navigation is under way.
    provider.Navigate(NavigationSource::UnpackingPage);
  });
  provider.Navigated().Add([&](const std::any&, const NavigationProviderEventArgs&) {
    provider.Navigate(NavigationSource::UnpackingPage);
  });

  provider.Navigate(NavigationSource::MainPage);
  provider.Navigate(NavigationSource::PackingPage);

  // One call for each of the two outer navigations; the nested requests raise no event of their
  // own.
  EXPECT_EQ(navigatingCalls, 2);
  EXPECT_EQ(world.StackSources(), (Names{"MainPage", "PackingPage"}));
  EXPECT_EQ(provider.TargetEntry(), provider.CurrentEntry());
  EXPECT_EQ(world.frame->CurrentSourcePageType(), "Test.PackingPage");
}

TEST_F(ApplicationNavigationProviderTests, APageTheFrameReachesWithoutAMappingGetsAnUnknownEntry) {
  provider.Navigate(NavigationSource::MainPage);
  // This goes straight to the frame, so the provider must pick up the page from the frame's side
  // and still add an entry for it.
  world.frame->Navigate("Test.StrayPage");
  world.frame->Navigate("Test.PackingPage");

  ASSERT_EQ(provider.NavigationStack().size(), 3u);
  auto stray = provider.NavigationStack()[1];
  EXPECT_TRUE(stray->IsUnknown);
  EXPECT_FALSE(stray->Source);
  EXPECT_EQ(stray->PageType, "Test.StrayPage");
  auto mapped = provider.NavigationStack()[2];
  EXPECT_FALSE(mapped->IsUnknown);
  // The provider did not start this navigation either, yet the entry gets its source, found from
  // the page type through the map.
  EXPECT_EQ(mapped->Source, NavigationSource::PackingPage);
  EXPECT_EQ(mapped->PageType, "Test.PackingPage");
}

TEST_F(ApplicationNavigationProviderTests, RemoveBackEntryDropsTheEntryBelowTheCurrentOneOnly) {
  int removedEvents = 0;
  std::shared_ptr<NavigationEntry> removed;
  provider.BackEntryRemoved().Add([&](const std::any&, const NavigationEntryRemovedEventArgs& e) {
    ++removedEvents;
    removed = e.RemovedEntry;
  });

  provider.Navigate(NavigationSource::MainPage);
  provider.RemoveBackEntry();  // no back entry: nothing happens
  EXPECT_EQ(removedEvents, 0);
  EXPECT_EQ(world.StackSources(), (Names{"MainPage"}));

  provider.Navigate(NavigationSource::PackingPage);
  auto packing = provider.CurrentEntry();
  provider.Navigate(NavigationSource::UnpackingPage);
  // The stack is MainPage, PackingPage, UnpackingPage at this point. PackingPage must leave the
  // provider's stack and the frame's back stack together, or the next GoBack would show a page
  // that does not match its entry.
  provider.RemoveBackEntry();

  EXPECT_EQ(removedEvents, 1);
  EXPECT_EQ(removed, packing);
  EXPECT_EQ(world.StackSources(), (Names{"MainPage", "UnpackingPage"}));
  ASSERT_EQ(world.frame->BackStackDepth(), 1u);
  EXPECT_EQ(world.frame->BackStack().front().SourcePageType, "Test.MainPage");
  provider.GoBack();
  EXPECT_EQ(world.StackSources(), (Names{"MainPage"}));
}

TEST_F(ApplicationNavigationProviderTests, AFailedFrameNavigationRollsTheStackBack) {
  auto mapper = std::make_shared<NavigationMapper>();
  mapper->AddMapping("Test.MainPage", NavigationSource::MainPage);
  // The source is mapped, so the lookup succeeds and the failure comes later, from the frame,
  // which has no such page type registered.
  mapper->AddMapping("Test.NoSuchPage", NavigationSource::AboutPage);
  ApplicationNavigationProvider fresh(nullptr);
  // The new frame can show Test.MainPage because page types are registered statically, and the
  // fixture's world has already done so.
  auto frame = std::make_shared<platform::ui::Frame>();
  fresh.Initialize(frame, mapper);
  fresh.Navigate(NavigationSource::MainPage);
  auto current = fresh.CurrentEntry();

  EXPECT_THROW(fresh.Navigate(NavigationSource::AboutPage), platform::ArgumentException);
  ASSERT_EQ(fresh.NavigationStack().size(), 1u);
  EXPECT_EQ(fresh.CurrentEntry(), current);
  EXPECT_EQ(fresh.TargetEntry(), current);
  // The same source may be stacked twice in a row, so a second entry is expected.
  fresh.Navigate(NavigationSource::MainPage);  // not stuck in a navigation
  EXPECT_EQ(fresh.NavigationStack().size(), 2u);
}

TEST_F(ApplicationNavigationProviderTests, InitializeChecksItsArgumentsAndBindsOnlyOnce) {
  ApplicationNavigationProvider fresh(nullptr);
  auto frame = std::make_shared<platform::ui::Frame>();
  try {
    fresh.Initialize(nullptr, tarvolin::testing::TestPageMap());
    FAIL();
  } catch (const platform::ArgumentNullException& e) {
    EXPECT_EQ(e.ParamName(), "associatedFrame");
  }
  try {
    fresh.Initialize(frame, nullptr);
    FAIL();
  } catch (const platform::ArgumentNullException& e) {
    EXPECT_EQ(e.ParamName(), "newMapper");
  }
  fresh.Initialize(frame, tarvolin::testing::TestPageMap());
  auto second = std::make_shared<platform::ui::Frame>();
  // The second call is ignored as a whole. Had its empty map been taken, the navigation below
  // would fail as unmapped.
  fresh.Initialize(second, std::make_shared<NavigationMapper>());
  EXPECT_EQ(fresh.AssociatedFrame(), frame);
  fresh.Navigate(NavigationSource::MainPage);
  EXPECT_EQ(frame->CurrentSourcePageType(), "Test.MainPage");
  EXPECT_EQ(second->CurrentSourcePageType(), "");
}

TEST(NavigationMapperTests, ARepeatedSourceOrPageTypeIsRefusedBeforeAnythingIsAdded) {
  NavigationMapper mapper;
  mapper.AddMapping("Main", NavigationSource::MainPage);
  // Lookups run both by source and by page type, so each must be unique on its own; sharing one
  // half of a pair is enough to be refused.
  EXPECT_THROW(mapper.AddMapping("Other", NavigationSource::MainPage), platform::ArgumentException);
  EXPECT_THROW(mapper.AddMapping("Main", NavigationSource::PackingPage), platform::ArgumentException);
  EXPECT_THROW(mapper.AddMapping("", NavigationSource::PackingPage), platform::ArgumentNullException);
  EXPECT_EQ(mapper.Mappings().size(), 1u);
  // Neither half of a refused pair can be found. An unknown key gives null, whereas an empty page
  // type is an argument error.
  EXPECT_EQ(mapper.GetMapping(NavigationSource::PackingPage), nullptr);
  EXPECT_EQ(mapper.GetMapping("Other"), nullptr);
  EXPECT_EQ(mapper.GetMapping(NavigationSource::MainPage)->PageType, "Main");
  EXPECT_EQ(mapper.GetMapping("Main")->Source, NavigationSource::MainPage);
  EXPECT_THROW(mapper.GetMapping(std::string()), platform::ArgumentNullException);
}

}  // namespace
}  // namespace tarvolin::workflow
