/*
 * Checks that a query string is split into ordered name and value pairs with malformed input kept
 * as text, and that lookup returns the first exact match.
 */
#include <gtest/gtest.h>

#include "platform/core/WwwFormUrlDecoder.h"

using tarvolin::platform::WwwFormUrlDecoder;

TEST(WwwFormUrlDecoderTests, ReadsPairsInOrderAndNeverFails) {
  struct Case {
    const char* query;
    std::vector<std::pair<std::string, std::string>> pairs;
  };
  // Only the first = splits, so a=b=c gives b=c; an empty piece between two & is dropped, while =v
  // keeps its empty name. A % without two hex digits after it stays as written.
  const Case cases[] = {
      {"", {}},
      {"folderToken=abc", {{"folderToken", "abc"}}},
      {"?a=1&b=two+words&c=%2Fx%2f", {{"a", "1"}, {"b", "two words"}, {"c", "/x/"}}},
      {"flag&=v&&x=", {{"flag", ""}, {"", "v"}, {"x", ""}}},
      {"bad=%&worse=%G1&cut=%4", {{"bad", "%"}, {"worse", "%G1"}, {"cut", "%4"}}},
      {"a=b=c", {{"a", "b=c"}}},
      {"just some text", {{"just some text", ""}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    WwwFormUrlDecoder decoder(c.query);
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const auto& entry : decoder.Entries()) pairs.emplace_back(entry.Name, entry.Value);
    EXPECT_EQ(pairs, c.pairs);
  }
}

TEST(WwwFormUrlDecoderTests, FirstValueByNameIsExactAndCaseSensitive) {
  WwwFormUrlDecoder decoder("FolderToken=x&folderToken=first&folderToken=second");
  EXPECT_EQ(decoder.GetFirstValueByName("folderToken"), "first");
  EXPECT_EQ(decoder.GetFirstValueByName("foldertoken"), std::nullopt);
}
