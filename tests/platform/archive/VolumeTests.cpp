// Multi-part archives made by the real tools (split, zip -s, 7zz -v) at every volume size from one byte
// to a megabyte read back exactly: each volume boundary falls somewhere else in the archive's headers
// and data, and a wrong byte anywhere shows as a wrong file.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "platform/archive/ArchiveException.h"
#include "tests/platform/archive/ArchiveTestSupport.h"
#include "tests/support/TestSupport.h"

namespace tarvolin::testing::archive {
namespace {

using platform::AsyncStatus;

struct VolumeFormat {
  const char* name;
  const char* tool;
  /// Makes the volumes of folder "t" in the current folder; %V is the volume size in bytes.
  const char* command;
  /// A second command for volume sizes the tool cannot make itself ("" when it can make them all).
  const char* smallCommand = "";
  std::size_t smallest = 0;
};

const VolumeFormat kFormats[] = {
    {"tar", "tar", "tar -b1 -cf x.tar t && split -b %V -d -a 5 --numeric-suffixes=1 x.tar x.tar. && rm x.tar"},
    {"tar.gz", "gzip", "tar -czf x.tgz t && split -b %V -d -a 5 --numeric-suffixes=1 x.tgz x.tar.gz. && rm x.tgz"},
    {"tar.xz", "xz", "tar -cJf x.txz t && split -b %V -d -a 5 --numeric-suffixes=1 x.txz x.tar.xz. && rm x.txz"},
    // zip splits no smaller than 64 KiB; below that, the pieces of a whole ZIP cut by split.
    {"zip", "zip", "zip -qr -s %Kk x.zip t",
     "zip -qr w.zip t && split -b %V -d -a 5 --numeric-suffixes=1 w.zip x.zip. && rm w.zip", 65536},
    {"7z", "7zz", "7zz a -bd -v%Vb x.7z t"},
};

const std::size_t kVolumeSizes[] = {1, 511, 512, 10000, 20000, 65536, 1u << 20};

std::string Replace(std::string text, const std::string& key, const std::string& value) {
  for (auto at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
    text.replace(at, key.size(), value);
  return text;
}

std::string Noise(std::size_t size, unsigned seed) {
  std::string noise(size, '\0');
  std::mt19937 random(seed);
  for (auto& byte : noise) byte = static_cast<char>(random());
  return noise;
}

TEST(VolumeTests, EveryVolumeSizeOfEveryFormatUnpacksExactly) {
  for (const auto& format : kFormats) {
    if (!HasTool(format.tool) || !HasTool("split")) {
      ADD_FAILURE() << format.tool << " is not installed";
      continue;
    }
    for (std::size_t volume : kVolumeSizes) {
      SCOPED_TRACE(std::string(format.name) + " in volumes of " + std::to_string(volume) + " bytes");
      auto home = TestHome() / (std::string(format.name) + "-" + std::to_string(volume));
      // Small volumes get a small archive (one part per byte); the others several volumes' worth.
      std::size_t size = volume == 1 ? 1000 : std::max<std::size_t>(200000, 3 * volume);
      WriteFile(home / "t" / "big.bin", Noise(size, static_cast<unsigned>(volume)));
      WriteFile(home / "t" / "small.txt", "the entry after the big one\n");
      auto source = Snapshot(home / "t");
      bool small = volume < format.smallest;
      std::string command = Replace(Replace(small ? format.smallCommand : format.command, "%V", std::to_string(volume)),
                                    "%K", std::to_string(volume / 1024));
      ASSERT_EQ(Shell(home, command), 0) << command;
      fs::remove_all(home / "t");

      std::vector<engine::ArchivePartInput> parts;
      for (const auto& file : fs::directory_iterator(home))
        if (file.path().filename().string().rfind("x.", 0) == 0)
          parts.push_back({engine::FileArchiveInput::Open(file.path()), file.path().string()});
      ASSERT_FALSE(parts.empty());
      // Handed over in no particular order, as a person picks them.
      std::shuffle(parts.begin(), parts.end(), std::mt19937(static_cast<unsigned>(volume)));
      std::size_t count = parts.size();
      auto open = engine::ArchiveFactory::OpenArchive(std::move(parts), nullptr);
      ASSERT_EQ(RunToEnd(open), AsyncStatus::Completed) << count << " parts: " << platform::MessageOf(open->Error());
      auto op = UnpackOp(open->GetResults(), home / "dest");
      ASSERT_EQ(RunToEnd(op), AsyncStatus::Completed) << count << " parts: " << platform::MessageOf(op->Error());
      EXPECT_EQ(Snapshot(home / "dest" / "t"), source) << count << " parts";
    }
  }
}

}  // namespace
}  // namespace tarvolin::testing::archive
