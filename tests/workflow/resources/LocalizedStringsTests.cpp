/*
 * Checks that LocalizedStrings replaces its text objects on a refresh and reports this in a fixed
 * order: one property change for each object, then the static refreshed event. Both handlers write
 * to one list, which shows the order across the two events.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "workflow/resources/LocalizedStrings.h"

using namespace tarvolin::workflow;
using namespace tarvolin::platform;

TEST(LocalizedStringsTests, RefreshReplacesEachTextObjectInOrderThenAnnouncesTheRefresh) {
  std::vector<std::string> events;
  auto token =
      LocalizedStrings::LocalizedStringsRefreshedEvent().Add([&](const std::any& sender, const EventArgs&) {
        EXPECT_NE(std::any_cast<LocalizedStrings*>(sender), nullptr);
        events.push_back("refreshed");
      });

  // The constructor itself raises the refreshed event, so the handler has to be added before it.
  LocalizedStrings strings;
  EXPECT_EQ(events, std::vector<std::string>{"refreshed"});
  ASSERT_NE(strings.CommonResources(), nullptr);
  ASSERT_NE(strings.UnpackingPageResources(), nullptr);

  auto oldCommon = strings.CommonResources();
  auto oldRate = strings.RatePageResources();
  events.clear();
  strings.PropertyChanged().Add(
      [&](const std::any&, const PropertyChangedEventArgs& args) { events.push_back(args.PropertyName); });
  strings.RefreshLanguageSettings();
  EXPECT_EQ(events, (std::vector<std::string>{"CommonResources", "MainPageResources", "PackingPageResources",
                                              "RatePageResources", "UnpackingPageResources", "refreshed"}));
  EXPECT_NE(strings.CommonResources(), oldCommon);
  EXPECT_NE(strings.RatePageResources(), oldRate);

  // The event is static and the handler refers to the local list, so it must not outlive the test.
  LocalizedStrings::LocalizedStringsRefreshedEvent().Remove(token);
}
