/*
 * Checks that a header collection keeps its lines in the order they were added, matches names
 * without regard to case, and throws ArgumentException for a name or value that can't stand on one
 * header line. Each test fills collections of its own, so no state passes between them.
 */
#include "platform/net/HttpHeaders.h"

#include <gtest/gtest.h>

#include "platform/core/Exceptions.h"

namespace tarvolin::platform::net {
namespace {

TEST(HttpHeadersTests, KeepsLinesInOrderAndFindsNamesWithoutRegardToCase) {
  HttpHeaders headers;
  headers.Add("X-First", "1");
  headers.Add("Via", "a");
  headers.Add("via", "b");
  EXPECT_EQ(headers.TryGetValue("VIA"), "a");
  EXPECT_EQ(headers.GetValues("Via"), (std::vector<std::string>{"a", "b"}));
  ASSERT_EQ(headers.Count(), 3u);
  EXPECT_EQ(headers.Entries()[0].first, "X-First");
  EXPECT_FALSE(headers.TryGetValue("Missing").has_value());
}

TEST(HttpHeadersTests, SetReplacesEveryLineOfTheNameInThePlaceOfTheFirst) {
  HttpHeaders headers;
  headers.Add("A", "1");
  headers.Add("B", "2");
  headers.Add("a", "3");
  // Set matches both "A" and "a": it puts 9 in the slot of the first and drops the second, so
  // three lines become two and B stays at index 1.
  headers.Set("A", "9");
  ASSERT_EQ(headers.Count(), 2u);
  EXPECT_EQ(headers.Entries()[0], (HttpHeaders::Entry{"A", "9"}));
  EXPECT_EQ(headers.Entries()[1].first, "B");
  EXPECT_TRUE(headers.Remove("b"));
  EXPECT_FALSE(headers.Remove("b"));
}

TEST(HttpHeadersTests, RefusesNamesAndValuesThatWouldSmuggleExtraLines) {
  struct Case {
    const char* name;
    std::string value;
  };
  // The zero-byte value is built with its length, 8, because a plain literal would end at the zero
  // byte and test just "nul".
  const Case cases[] = {
      {"", "x"},
      {"Bad Name", "x"},
      {"Bad:Name", "x"},
      {"X-Ok", "evil\r\nInjected: 1"},
      {"X-Ok", "line\nbreak"},
      {"X-Ok", std::string("nul\0byte", 8)},
  };
  for (const auto& c : cases) {
    // A new collection for each case lets the Empty check show that neither refused call left a
    // line behind.
    HttpHeaders headers;
    EXPECT_THROW(headers.Add(c.name, c.value), ArgumentException) << c.name << " / " << c.value;
    EXPECT_THROW(headers.Set(c.name, c.value), ArgumentException) << c.name << " / " << c.value;
    EXPECT_TRUE(headers.Empty());
  }
}

}  // namespace
}  // namespace tarvolin::platform::net
