/*
 * Checks how position, length and content move together in an in-memory stream, and which
 * operations are refused.
 */
#include "platform/io/MemoryStream.h"

#include <gtest/gtest.h>

#include "platform/core/Exceptions.h"

using namespace tarvolin::platform;
using namespace tarvolin::platform::io;

TEST(MemoryStreamTests, WritesOverOldBytesAndGrowsPastTheEnd) {
  MemoryStream stream(std::string_view("wxyz"));
  const std::uint8_t ab[] = {'a', 'b'};
  stream.Write(ab, 2);
  EXPECT_EQ(stream.ToString(), "abyz");
  // Two past the end of 4 bytes is position 6: writing there fills 4 and 5 with zeros and leaves
  // the position at 7.
  stream.Seek(2, SeekOrigin::End);
  stream.Write(ab, 1);
  EXPECT_EQ(stream.ToArray(), (std::vector<std::uint8_t>{'a', 'b', 'y', 'z', 0, 0, 'a'}));
  EXPECT_EQ(stream.Position(), 7);
}

TEST(MemoryStreamTests, ReadsFromThePositionToTheEndAndThenNothing) {
  MemoryStream stream(std::string_view("hello"));
  stream.SetPosition(1);
  auto rest = stream.ReadToEnd();
  EXPECT_EQ(std::string(rest.begin(), rest.end()), "ello");
  std::uint8_t b;
  EXPECT_EQ(stream.Read(&b, 1), 0u);
  // A position past the end is allowed; reading there returns 0 bytes rather than throwing.
  stream.SetPosition(100);
  EXPECT_EQ(stream.Read(&b, 1), 0u);
}

TEST(MemoryStreamTests, RefusesBadSeeksWritesToReadOnlyDataAndUseAfterDispose) {
  MemoryStream readOnly(std::string_view("abc"), false);
  const std::uint8_t x = 'x';
  EXPECT_THROW(readOnly.Write(&x, 1), NotSupportedException);
  EXPECT_THROW(readOnly.Seek(-1, SeekOrigin::Begin), IOException);
  EXPECT_THROW(readOnly.SetLength(0), NotSupportedException);
  readOnly.Dispose();
  // A second Dispose must have no effect, so this line must not throw.
  readOnly.Dispose();
  EXPECT_THROW(readOnly.Length(), ObjectDisposedException);
  EXPECT_FALSE(readOnly.CanRead());
}
