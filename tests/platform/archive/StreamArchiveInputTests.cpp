/*
 * Tests an archive input that serves reads at arbitrary offsets from a stream, first directly and
 * then beneath a real archive. The second test packs a sample tree to a file, loads its bytes into
 * a memory stream, and unpacks it twice from one opened archive. Comparing both results with the
 * source tree shows whether the runs disturbed each other's position.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/archive/StreamArchiveInput.h"
#include "platform/io/MemoryStream.h"
#include "tests/platform/archive/ArchiveTestSupport.h"
#include "tests/support/TestSupport.h"

namespace tarvolin::testing::archive {
namespace {

TEST(StreamArchiveInputTests, ReadsAtAnyOffsetAndStopsAtTheEnd) {
  auto stream = std::make_shared<platform::io::MemoryStream>(std::string_view("0123456789"), false);
  engine::StreamArchiveInput input(stream, "digits.bin");
  EXPECT_EQ(input.Size(), 10u);
  EXPECT_EQ(input.Name(), "digits.bin");
  char buffer[8] = {};
  // Only 3 of the 8 bytes asked for remain after offset 7, so the read comes back short.
  EXPECT_EQ(input.ReadAt(7, buffer, sizeof buffer), 3u);
  EXPECT_EQ(std::string(buffer, 3), "789");
  EXPECT_EQ(input.ReadAt(2, buffer, 4), 4u);
  EXPECT_EQ(std::string(buffer, 4), "2345");
  // Offsets at and beyond the end both give zero bytes rather than an exception.
  EXPECT_EQ(input.ReadAt(10, buffer, sizeof buffer), 0u);
  EXPECT_EQ(input.ReadAt(1000, buffer, sizeof buffer), 0u);
  EXPECT_THROW(engine::StreamArchiveInput(nullptr, "none"), platform::ArgumentNullException);
}

TEST(StreamArchiveInputTests, AnArchiveInAStreamOpensAndUnpacksWhileAnotherRunReadsIt) {
  auto home = TestHome();
  auto source = MakeSampleTree(home / "src");
  ASSERT_EQ(RunToEnd(PackOp({source}, home / "s.7z", ".7z")), platform::AsyncStatus::Completed);
  std::string bytes = ReadFile(home / "s.7z");
  auto stream = std::make_shared<platform::io::MemoryStream>(std::string_view(bytes), false);
  auto input = std::make_shared<engine::StreamArchiveInput>(stream, "s.7z");
  auto open = engine::ArchiveFactory::OpenArchive(input, ".7z", nullptr);
  ASSERT_EQ(RunToEnd(open), platform::AsyncStatus::Completed) << platform::MessageOf(open->Error());
  // Two runs over the one stream at once: each read is a seek and a read under the input's lock.
  auto first = UnpackOp(open->GetResults(), home / "one");
  auto second = UnpackOp(open->GetResults(), home / "two");
  // Started without waiting, so that it can overlap the second run; the two destinations differ,
  // which leaves the stream as what they share.
  first->Start();
  EXPECT_EQ(RunToEnd(second), platform::AsyncStatus::Completed);
  EXPECT_EQ(RunToEnd(first), platform::AsyncStatus::Completed);
  EXPECT_EQ(Snapshot(home / "one" / "sample"), Snapshot(source));
  EXPECT_EQ(Snapshot(home / "two" / "sample"), Snapshot(source));
}

}  // namespace
}  // namespace tarvolin::testing::archive
