// A compressed archive is decoded once: the open keeps the decoded stream in an unnamed file and the
// unpack runs read that instead of decoding the archive again, as long as the archive's file is
// unchanged. A stream larger than the copy may take, or a folder that cannot hold unnamed files, falls
// back to decoding again; and no copy outlives its archive or a worker killed while writing it.
#include <archive.h>
#include <gtest/gtest.h>

#include <fstream>

#include "platform/archive/EngineWorker.h"
#include "tests/platform/archive/ArchiveTestSupport.h"
#include "tests/support/TestSupport.h"

namespace tarvolin::testing::archive {
namespace {

using platform::AsyncStatus;
using engine::EngineWorker;

std::string Pattern(std::size_t size, char seed) {
  std::string data(size, '\0');
  for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>(seed + (i * 7 + i / 4096) % 61);
  return data;
}

class DecodedCopyTests : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = TestHome();
    copies_ = EngineWorker::DecodedCopyFolder();
  }
  void TearDown() override {
    EngineWorker::SetDecodedCopyLimit(0);
    EngineWorker::SetDecodedCopyFolder({});
    EngineWorker::SetFaultForTesting({});
  }

  /// A tar compressed with `filter` holding a folder and two files.
  fs::path MakeTar(const std::string& name, int (*filter)(struct ::archive*), char seed = 'a') {
    auto path = home_ / name;
    WriteTar(path, {{"docs/", 'd', {}, 0755}, {"docs/a.txt", 'f', Pattern(300000, seed), 0644},
                    {"b.bin", 'f', Pattern(70000, static_cast<char>(seed + 1)), 0644}},
             filter);
    return path;
  }

  fs::path home_, copies_;
};

TEST_F(DecodedCopyTests, AnUnpackAfterTheOpenReadsTheDecodedCopyInsteadOfDecodingAgain) {
  struct Case {
    const char* name;
    int (*filter)(struct ::archive*);
    bool compressed;
  };
  const Case cases[] = {
      {"a.tar.gz", archive_write_add_filter_gzip, true},
      {"a.tar.xz", archive_write_add_filter_xz, true},
      {"a.tar.bz2", archive_write_add_filter_bzip2, true},
      {"a.tar", nullptr, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto archive = MakeTar(c.name, c.filter);
    // The open's progress counts the archive's own (compressed) bytes read, never past its size.
    auto open = engine::ArchiveFactory::OpenArchive(engine::FileArchiveInput::Open(archive), "", nullptr);
    std::vector<engine::Rational> read;
    // One report per entry; the reports of how far the reading is between them carry no entry.
    open->Progress.Add([&read](const engine::ArchiveProgress& p) {
      if (!p.Entry.Path.empty()) read.push_back(p.FileBytesProgress);
    });
    ASSERT_EQ(RunToEnd(open), AsyncStatus::Completed);
    ASSERT_EQ(read.size(), 3u);
    for (std::size_t i = 0; i < read.size(); ++i) {
      EXPECT_EQ(read[i].Denominator, fs::file_size(archive));
      EXPECT_LE(read[i].Numerator, read[i].Denominator);
      if (i > 0) {
        EXPECT_GE(read[i].Numerator, read[i - 1].Numerator);
      }
    }
    EXPECT_GT(read.back().Numerator, 0u);
    Opened opened{AsyncStatus::Completed, open->GetResults(), open};
    EXPECT_EQ(opened.archive->HasDecodedCopy(), c.compressed);
    auto decodedByOpen = EngineWorker::DecodedBytes();
    // Everything, then one file: each run extracts what the archive holds without decoding it.
    auto all = home_ / (std::string(c.name) + "-all");
    ASSERT_EQ(RunToEnd(UnpackOp(opened.archive, all)), AsyncStatus::Completed);
    auto one = home_ / (std::string(c.name) + "-one");
    ASSERT_EQ(RunToEnd(UnpackOp(opened.archive, one, {engine::ArchiveEntry("b.bin", "b.bin", false)})),
              AsyncStatus::Completed);
    EXPECT_EQ(EngineWorker::DecodedBytes(), decodedByOpen);
    EXPECT_EQ(ReadFile(all / "docs" / "a.txt"), Pattern(300000, 'a'));
    EXPECT_EQ(ReadFile(all / "b.bin"), Pattern(70000, 'b'));
    EXPECT_EQ(Snapshot(one), (std::map<std::string, std::string>{{"b.bin", Digest(Pattern(70000, 'b'))}}));
  }

  // A single compressed file is its one entry, named after the archive, copied out of the decoded copy.
  auto single = home_ / "notes.txt.gz";
  WriteRawCompressed(single, Pattern(200000, 'n'), archive_write_add_filter_gzip);
  auto opened = OpenFile(single);
  ASSERT_EQ(opened.status, AsyncStatus::Completed);
  EXPECT_TRUE(opened.archive->HasDecodedCopy());
  auto decodedByOpen = EngineWorker::DecodedBytes();
  ASSERT_EQ(RunToEnd(UnpackOp(opened.archive, home_ / "single")), AsyncStatus::Completed);
  EXPECT_EQ(EngineWorker::DecodedBytes(), decodedByOpen);
  EXPECT_EQ(Snapshot(home_ / "single"), (std::map<std::string, std::string>{{"notes.txt", Digest(Pattern(200000, 'n'))}}));
}

TEST_F(DecodedCopyTests, AnArchiveChangedOnDiskAfterTheOpenIsDecodedAgainSoNothingStaleIsExtracted) {
  // Rewritten in place (the archive's own descriptor sees the new bytes): the unpack extracts the new
  // content, as it would without a copy. Removed: the descriptor still reads what was listed.
  auto archive = MakeTar("changed.tar.gz", archive_write_add_filter_gzip, 'a');
  auto opened = OpenFile(archive);
  ASSERT_EQ(opened.status, AsyncStatus::Completed);
  ASSERT_TRUE(opened.archive->HasDecodedCopy());
  auto replacement = MakeTar("replacement.tar.gz", archive_write_add_filter_gzip, 'k');
  {
    std::ofstream(archive, std::ios::binary | std::ios::trunc) << ReadFile(replacement);
  }
  auto before = EngineWorker::DecodedBytes();
  ASSERT_EQ(RunToEnd(UnpackOp(opened.archive, home_ / "changed")), AsyncStatus::Completed);
  EXPECT_GT(EngineWorker::DecodedBytes(), before);
  EXPECT_FALSE(opened.archive->HasDecodedCopy());
  EXPECT_EQ(ReadFile(home_ / "changed" / "docs" / "a.txt"), Pattern(300000, 'k'));

  auto removed = MakeTar("removed.tar.gz", archive_write_add_filter_gzip, 'r');
  opened = OpenFile(removed);
  ASSERT_EQ(opened.status, AsyncStatus::Completed);
  fs::remove(removed);
  ASSERT_EQ(RunToEnd(UnpackOp(opened.archive, home_ / "removed")), AsyncStatus::Completed);
  EXPECT_EQ(ReadFile(home_ / "removed" / "docs" / "a.txt"), Pattern(300000, 'r'));
}

TEST_F(DecodedCopyTests, AStreamPastTheLimitOrAFolderWithoutUnnamedFilesFallsBackToDecodingAgain) {
  // A decompression bomb: 64 MiB of zeros in a few kilobytes. Its copy stops at the limit and is
  // given up; the unpack decodes the archive again and still extracts all of it.
  auto bomb = home_ / "bomb.tar.gz";
  WriteTar(bomb, {{"zeros.bin", 'f', std::string(64u << 20, '\0'), 0644}, {"tail.txt", 'f', "end\n", 0644}},
           archive_write_add_filter_gzip);
  ASSERT_LT(fs::file_size(bomb), 1u << 20);
  struct Case {
    const char* name;
    std::uint64_t limit;
    fs::path folder;
  };
  const Case cases[] = {
      {"over the limit", 1u << 20, {}},
      {"no unnamed files in /proc", 0, "/proc"},
      {"no such folder below a file", 0, bomb / "copies"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EngineWorker::SetDecodedCopyLimit(c.limit);
    EngineWorker::SetDecodedCopyFolder(c.folder);
    auto opened = OpenFile(bomb);
    ASSERT_EQ(opened.status, AsyncStatus::Completed);
    EXPECT_FALSE(opened.archive->HasDecodedCopy());
    EXPECT_EQ(DescriptorsInto(copies_), 0);
    auto before = EngineWorker::DecodedBytes();
    auto dest = home_ / "bomb" / c.name;
    ASSERT_EQ(RunToEnd(UnpackOp(opened.archive, dest)), AsyncStatus::Completed);
    EXPECT_GE(EngineWorker::DecodedBytes(), before + (64u << 20));
    EXPECT_EQ(fs::file_size(dest / "zeros.bin"), 64u << 20);
    EXPECT_EQ(ReadFile(dest / "tail.txt"), "end\n");
  }
}

TEST_F(DecodedCopyTests, NoCopyOutlivesItsArchiveOrACrashedWorker) {
  // (A worker killed while it writes the copy: EngineWorkerTests.)
  auto archive = MakeTar("big.tar.gz", archive_write_add_filter_gzip);
  EngineWorker::SetFaultForTesting("crash");
  EXPECT_EQ(OpenFile(archive).status, AsyncStatus::Error);
  EXPECT_EQ(DescriptorsInto(copies_), 0);
  EngineWorker::SetFaultForTesting({});
  auto opened = OpenFile(archive);
  ASSERT_EQ(opened.status, AsyncStatus::Completed);
  EXPECT_TRUE(opened.archive->HasDecodedCopy());
  EXPECT_EQ(DescriptorsInto(copies_), 1);
  opened.archive->Close();
  EXPECT_FALSE(opened.archive->HasDecodedCopy());
  EXPECT_EQ(DescriptorsInto(copies_), 0);
  EXPECT_TRUE(fs::is_empty(copies_));
}

}  // namespace
}  // namespace tarvolin::testing::archive
