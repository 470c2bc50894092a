/*
 * Checks how a log record is cut into parts for sending and which ids go with it. The first test
 * drains a state with GetNextPart until PartsEnded, then compares sizes and rejoined bytes with
 * the record. The second compares the ids of two states built for one file.
 */
#include "foundation/logging/LogRequestState.h"

#include <gtest/gtest.h>

namespace tarvolin::foundation::logging {
namespace {

std::vector<std::uint8_t> PatternedRecord(std::size_t length) {
  std::vector<std::uint8_t> bytes(length);
  // The i / 256 term keeps the pattern from repeating after 256 bytes: byte 0 is 0, byte 256 is 1,
  // so swapped parts would show.
  for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>(i * 13 + i / 256);
  return bytes;
}

TEST(LogRequestStateTests, HandsTheRecordOutInPartsOfAtMostSixteenKilobytes) {
  struct Case {
    std::size_t length;
    std::vector<std::size_t> parts;
  };
  const Case cases[] = {
      {0, {0}},
      {1, {1}},
      {16384, {16384}},
      {16385, {16384, 1}},
      {40000, {16384, 16384, 7232}},
  };
  for (const auto& c : cases) {
    const auto record = PatternedRecord(c.length);
    LogRequestState state(platform::Guid::NewGuid(), record);
    std::vector<std::uint8_t> joined;
    std::vector<std::size_t> sizes;
    // The body runs before the check because an empty record still has one part, of size 0.
    do {
      auto part = state.GetNextPart();
      sizes.push_back(part.size());
      joined.insert(joined.end(), part.begin(), part.end());
    } while (!state.PartsEnded());
    EXPECT_EQ(sizes, c.parts) << c.length;
    EXPECT_EQ(joined, record) << c.length;
    EXPECT_TRUE(state.GetNextPart().empty());
  }
}

TEST(LogRequestStateTests, EveryAttemptDrawsItsOwnRequestIdAndKeepsTheFileId) {
  const auto fileId = platform::Guid::NewGuid();
  LogRequestState first(fileId, PatternedRecord(3));
  LogRequestState second(fileId, PatternedRecord(3));
  EXPECT_EQ(first.FileId(), fileId);
  EXPECT_EQ(second.FileId(), fileId);
  EXPECT_NE(first.RequestId(), second.RequestId());
  EXPECT_NE(first.RequestId(), fileId);
}

}  // namespace
}  // namespace tarvolin::foundation::logging
