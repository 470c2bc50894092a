// Archives made by other tools and then damaged (bytes flipped in a compressed stream, a header whose
// checksum fails, a cut file) unpack what can be read, name what cannot, say how much came out whole,
// and never leave a wrong file under its name; all through the real worker and libarchive.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "platform/archive/Archive.h"
#include "platform/archive/ArchiveException.h"
#include "platform/archive/ArchiveFactory.h"
#include "platform/archive/FileArchiveInput.h"
#include "tests/platform/archive/ArchiveTestSupport.h"
#include "tests/support/TestSupport.h"

namespace tarvolin::testing::archive {
namespace {

using platform::AsyncStatus;

/// Twelve files: words that compress (so a flipped byte garbles all that follows) or noise that does
/// not (deflate stores it, so a flipped byte changes only itself).
void WriteSources(const fs::path& folder, bool noise) {
  std::uint32_t state = 12345;
  auto next = [&state] { return state = state * 1103515245u + 12345u; };
  const char* words[] = {"alpha", "beta", "gamma", "delta", "archive", "stream", "block", "header"};
  for (int i = 0; i < 12; ++i) {
    std::string text;
    while (text.size() < 60000) {
      if (noise)
        text += static_cast<char>(next() >> 24);
      else
        text += std::string(words[(next() >> 16) % 8]) + std::to_string((next() >> 16) % 1000) + " ";
    }
    WriteFile(folder / ("file" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".txt"), text);
  }
}

/// Packs the sources as a .tar.gz that is byte for byte the same on every run (no times, owners or
/// names of this run in it), so flipped bytes always land at the same place of the stream.
constexpr const char* kSameTarGzEveryRun =
    "tar --mtime=@1000000000 --owner=0 --group=0 --numeric-owner --sort=name -cf - file*.txt | gzip -9 -n > ";

void FlipBytes(const fs::path& file, std::size_t at, std::size_t count) {
  std::string bytes = ReadFile(file);
  for (std::size_t i = at; i < at + count && i < bytes.size(); ++i) bytes[i] = static_cast<char>(~bytes[i]);
  WriteFile(file, bytes);
}

void Cut(const fs::path& file, double keep) {
  fs::resize_file(file, static_cast<std::uintmax_t>(static_cast<double>(fs::file_size(file)) * keep));
}

struct DamageCase {
  const char* name;
  const char* archive;
  bool noise;
  /// Packs the sources (in `folder`/src) into `folder`/archive with the installed tools and damages it.
  std::function<void(const fs::path& folder, const fs::path& archive)> make;
  bool endsEarly;
  bool checkFailed;
  /// The first entries the run names, each found as a part of one name in order.
  std::vector<std::string> named;
  /// The run names more than those: every entry it did not write.
  bool namesTheRest = false;
};

/// A 7z of the sources, one member per block or all in one, with bytes flipped in the middle of the
/// packed data.
std::function<void(const fs::path&, const fs::path&)> Damaged7z(bool solid) {
  return [solid](const fs::path& folder, const fs::path& archive) {
    ASSERT_EQ(Shell(folder / "src", std::string("7zz a -ms=") + (solid ? "on" : "off") + " '" + archive.string() + "' file*.txt"), 0);
    FlipBytes(archive, fs::file_size(archive) / 2, 8);
  };
}

TEST(DamagedArchiveTests, DamageLibarchiveOnlyWarnsAboutOrStopsAtEndsTheRunAsDamagedAndLeavesNoWrongFile) {
  if (!HasTool("gzip") || !HasTool("xz") || !HasTool("zip") || !HasTool("7zz"))
    GTEST_SKIP() << "gzip, xz, zip and 7zz are needed";
  const std::vector<DamageCase> cases = {
      // Flipped bytes garble the compressed stream from there on: the file being written when it came
      // is wrong, the headers after it fail their checksums, and the gzip check fails at the end.
      {"garbled-gzip", "garbled.tar.gz", false,
       [](const fs::path& folder, const fs::path& archive) {
         ASSERT_EQ(Shell(folder / "src", std::string(kSameTarGzEveryRun) + "'" + archive.string() + "'"), 0);
         FlipBytes(archive, fs::file_size(archive) / 2, 4);
       },
       false, true, {".txt", "(damaged headers after"}},
      // Flipped bytes in data deflate stored: nothing but the gzip check can tell.
      {"stored-gzip", "stored.tar.gz", true,
       [](const fs::path& folder, const fs::path& archive) {
         ASSERT_EQ(Shell(folder / "src", std::string(kSameTarGzEveryRun) + "'" + archive.string() + "'"), 0);
         FlipBytes(archive, fs::file_size(archive) / 2, 4);
       },
       false, true, {}},
      // One header whose checksum no longer matches: that entry is lost, the rest is fine.
      {"broken-header", "header.tar", false,
       [](const fs::path& folder, const fs::path& archive) {
         ASSERT_EQ(Shell(folder / "src", "tar cf '" + archive.string() + "' file*.txt"), 0);
         std::string bytes = ReadFile(archive);
         auto at = bytes.find("file03.txt");
         ASSERT_NE(at, std::string::npos);
         bytes[at + 148] = bytes[at + 148] == '1' ? '2' : '1';  // the header checksum's first digit
         WriteFile(archive, bytes);
       },
       false, false, {"(damaged headers after file02.txt)"}},
      {"cut-tar-xz", "cut.tar.xz", true,
       [](const fs::path& folder, const fs::path& archive) {
         ASSERT_EQ(Shell(folder / "src", "tar cJf '" + archive.string() + "' file*.txt"), 0);
         Cut(archive, 0.5);
       },
       true, false, {".txt"}},
      {"cut-zip", "cut.zip", true,
       [](const fs::path& folder, const fs::path& archive) {
         ASSERT_EQ(Shell(folder / "src", "zip -q '" + archive.string() + "' file*.txt"), 0);
         Cut(archive, 0.5);
       },
       true, false, {".txt"}},
      // A damaged member of a 7z whose members are packed one by one ends that member only.
      {"7z-member", "member.7z", false, Damaged7z(false), false, false, {".txt"}},
      // In one solid block every member after the damage is lost with it: each is named.
      {"7z-solid", "solid.7z", false, Damaged7z(true), false, false, {".txt"}, true},
  };
  auto home = TestHome();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto folder = home / c.name;
    WriteSources(folder / "src", c.noise);
    auto archive = folder / c.archive;
    c.make(folder, archive);
    if (::testing::Test::HasFatalFailure()) return;
    auto opened = OpenFile(archive);
    ASSERT_EQ(opened.status, AsyncStatus::Completed) << platform::MessageOf(opened.op->Error());
    auto dest = folder / "dest";
    auto damaged = std::make_shared<std::vector<std::string>>();
    auto tally = std::make_shared<engine::UnpackTally>();
    auto unpack = opened.archive->Unpack({{engine::ArchiveEntry::Root()}, dest, nullptr, nullptr, nullptr, damaged, tally});
    ASSERT_EQ(RunToEnd(unpack), AsyncStatus::Completed) << platform::MessageOf(unpack->Error());

    EXPECT_TRUE(tally->Damaged(damaged->size()));
    EXPECT_EQ(tally->EndsEarly, c.endsEarly);
    EXPECT_EQ(tally->CheckFailed, c.checkFailed);
    ASSERT_GE(damaged->size(), c.named.size()) << ::testing::PrintToString(*damaged);
    if (!c.namesTheRest) {
      EXPECT_EQ(damaged->size(), c.named.size()) << ::testing::PrintToString(*damaged);
    }
    for (std::size_t i = 0; i < c.named.size(); ++i)
      EXPECT_NE((*damaged)[i].find(c.named[i]), std::string::npos) << (*damaged)[i];
    // What is named is not there and the count is what is there. Where the damage could be placed,
    // what is there is whole; where only the stream's check tells of it, the run says so instead.
    auto written = Snapshot(dest);
    bool placed = !c.named.empty();
    std::size_t differing = 0;
    for (const auto& [path, content] : written) differing += content != Digest(ReadFile(folder / "src" / path));
    EXPECT_EQ(differing, placed ? 0u : 1u);
    for (const auto& name : *damaged) EXPECT_EQ(written.count(name), 0u) << name;
    EXPECT_EQ(tally->Written, written.size());
    EXPECT_LT(written.size(), placed ? 12u : 13u);
    // Nothing goes unaccounted for where the format lets the run go on past the damage.
    if (!c.endsEarly && !c.checkFailed) {
      EXPECT_EQ(written.size() + damaged->size(), 12u);
    }
    EXPECT_TRUE(LeftoverTemporaries(dest).empty());
  }
}

TEST(DamagedArchiveTests, AGnuMultiVolumeSetIsRecognisedAndNeverComesOutAsWrongOrExtraFiles) {
  if (Shell(".", "tar --version | grep -q GNU") != 0) GTEST_SKIP() << "GNU tar is needed";
  auto home = TestHome();
  std::string noise(50000, '\0');
  std::uint32_t state = 99;
  for (auto& c : noise) c = static_cast<char>((state = state * 1103515245u + 12345u) >> 24);
  WriteFile(home / "src" / "big.bin", noise);
  WriteFile(home / "src" / "small.txt", "small\n");
  for (int kib : {20, 1}) {
    SCOPED_TRACE(std::to_string(kib) + " KiB volumes");
    auto folder = home / std::to_string(kib);
    fs::create_directories(folder);
    std::string names;
    for (int i = 1; i <= 160; ++i) names += " -f '" + (folder / ("set.tar." + std::to_string(1000 + i).substr(1))).string() + "'";
    // Records no larger than a volume: GNU tar's own rule.
    ASSERT_EQ(Shell(home / "src", "tar -c -b 2 -M -L " + std::to_string(kib) + names + " big.bin small.txt"), 0);
    std::vector<fs::path> volumes;
    for (int i = 1; fs::exists(folder / ("set.tar." + std::to_string(1000 + i).substr(1))); ++i)
      volumes.push_back(folder / ("set.tar." + std::to_string(1000 + i).substr(1)));
    ASSERT_GE(volumes.size(), 3u);

    // The volumes as the parts of one archive, and a volume that continues a file, are refused by name.
    std::vector<engine::ArchivePartInput> parts;
    for (const auto& volume : volumes) parts.push_back({engine::FileArchiveInput::Open(volume), volume.string()});
    auto joined = engine::ArchiveFactory::OpenArchive(parts, nullptr);
    EXPECT_EQ(RunToEnd(joined), AsyncStatus::Error);
    EXPECT_EQ(platform::MessageOf(joined->Error()), engine::ArchiveException::kGnuMultiVolumeMessage);
    auto second = OpenFile(volumes[1]);
    EXPECT_EQ(second.status, AsyncStatus::Error);
    EXPECT_EQ(platform::MessageOf(second.op->Error()), engine::ArchiveException::kGnuMultiVolumeMessage);

    // The first volume alone is a tar that ends early: the file it begins is named, never written.
    auto first = OpenFile(volumes[0]);
    ASSERT_EQ(first.status, AsyncStatus::Completed) << platform::MessageOf(first.op->Error());
    auto damaged = std::make_shared<std::vector<std::string>>();
    auto tally = std::make_shared<engine::UnpackTally>();
    auto unpack = first.archive->Unpack({{engine::ArchiveEntry::Root()}, folder / "dest", nullptr, nullptr, nullptr, damaged, tally});
    ASSERT_EQ(RunToEnd(unpack), AsyncStatus::Completed) << platform::MessageOf(unpack->Error());
    EXPECT_TRUE(tally->EndsEarly);
    EXPECT_EQ(*damaged, std::vector<std::string>{"big.bin"});
    EXPECT_TRUE(Snapshot(folder / "dest").empty());
  }
}

}  // namespace
}  // namespace tarvolin::testing::archive
