#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <ostream>
#include <set>

#include "platform/archive/ArchiveFormats.h"
#include "tests/platform/archive/ArchiveTestSupport.h"
#include "tests/support/TestSupport.h"

namespace tarvolin::platform::archive {
// A row prints as its extension in test output.
void PrintTo(const ArchiveFormat& format, std::ostream* out) { *out << format.Extension; }
}  // namespace tarvolin::platform::archive

namespace tarvolin::testing::archive {
namespace {

using engine::ArchiveFormat;
using engine::Compression;
using engine::Container;
using platform::AsyncStatus;

std::vector<ArchiveFormat> Rows(bool written) {
  std::vector<ArchiveFormat> rows;
  for (const auto& format : engine::ArchiveFormats())
    if (format.Writes() == written) rows.push_back(format);
  return rows;
}

std::string RowName(const ::testing::TestParamInfo<ArchiveFormat>& info) {
  std::string name;
  for (char c : info.param.Extension.substr(1)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

// A file, an empty file, a sub folder (and an empty one) and a non-ASCII name.
fs::path SmallTree(const fs::path& parent) {
  fs::path root = parent / "small";
  WriteFile(root / "a.txt", "a file\n");
  WriteFile(root / "empty", "");
  WriteFile(root / "sub" / "b.bin", std::string(3000, 'b'));
  WriteFile(root / "sub" / "Ünïcødé – 日本.txt", "non-ascii\n");
  fs::create_directories(root / "sub" / "nothing-here");
  return root;
}

// Every written row packs and unpacks byte for byte in ArchiveFactoryRoundTrip, which walks the rows
// through ArchiveFactory::WriteExtensions(); this checks what a round trip cannot see, that the archive
// is the one the row names (a ".lzip" written as LZMA would still round-trip).
class WrittenFormat : public ::testing::TestWithParam<ArchiveFormat> {};

// What libarchive finds in an archive: its outermost compression and the base of its format.
std::pair<int, int> Recognised(const fs::path& file) {
  struct ::archive* a = archive_read_new();
  archive_read_support_filter_all(a);
  archive_read_support_format_all(a);
  struct ::archive_entry* entry = nullptr;
  std::pair<int, int> found{-1, -1};
  if (archive_read_open_filename(a, file.c_str(), 1 << 16) == ARCHIVE_OK &&
      archive_read_next_header(a, &entry) == ARCHIVE_OK)
    found = {archive_filter_code(a, 0), archive_format(a) & ARCHIVE_FORMAT_BASE_MASK};
  archive_read_free(a);
  return found;
}

TEST_P(WrittenFormat, IsPackedInTheContainerAndCompressionItsRowNames) {
  const auto& format = GetParam();
  static const std::map<Compression, int> filters{
      {Compression::None, ARCHIVE_FILTER_NONE},   {Compression::Gzip, ARCHIVE_FILTER_GZIP},
      {Compression::Bzip2, ARCHIVE_FILTER_BZIP2}, {Compression::Xz, ARCHIVE_FILTER_XZ},
      {Compression::Lzma, ARCHIVE_FILTER_LZMA},   {Compression::Lzip, ARCHIVE_FILTER_LZIP},
      {Compression::Lzop, ARCHIVE_FILTER_LZOP},   {Compression::Lz4, ARCHIVE_FILTER_LZ4}};
  static const std::map<Container, int> containers{
      {Container::Zip, ARCHIVE_FORMAT_ZIP},         {Container::SevenZip, ARCHIVE_FORMAT_7ZIP},
      {Container::Iso9660, ARCHIVE_FORMAT_ISO9660}, {Container::Tar, ARCHIVE_FORMAT_TAR},
      {Container::Cpio, ARCHIVE_FORMAT_CPIO},       {Container::Ar, ARCHIVE_FORMAT_AR}};
  ASSERT_FALSE(format.Label.empty());
  auto home = TestHome();
  std::string extension(format.Extension);
  auto archive = home / ("packed" + extension);
  auto pack = engine::ArchiveFactory::CreateArchive(
      {SmallTree(home / "src")}, archive, engine::ArchiveFactory::CreateWriteOptions(extension), nullptr);
  ASSERT_EQ(RunToEnd(pack), AsyncStatus::Completed) << platform::MessageOf(pack->Error());
  EXPECT_EQ(Recognised(archive),
            std::make_pair(filters.at(format.CompressedWith), containers.at(format.Holds)));
}

INSTANTIATE_TEST_SUITE_P(EveryRow, WrittenFormat, ::testing::ValuesIn(Rows(true)), RowName);

class ReadOnlyFormat : public ::testing::TestWithParam<ArchiveFormat> {};

TEST_P(ReadOnlyFormat, UnpacksASampleMadeByAnInstalledTool) {
  const auto& format = GetParam();
  struct Recipe {
    const char* tool;
    const char* command;  // run in the folder holding "small"; writes "made" + the extension
  };
  // No tool installed here writes RAR; the engine's RAR reading is also exercised with a hand-made
  // stored RAR4 (ArchiveFactoryTests).
  static const std::map<std::string_view, Recipe> recipes{
      {".rar", {"rar", "rar a -idq made.rar small"}},
      {".mtree", {"bsdtar", "bsdtar --format=mtree -cf made.mtree small"}},
      {".tar.zst", {"zstd", "tar --zstd -cf made.tar.zst small"}},
      {".tar.Z", {"bsdtar", "bsdtar -cZf made.tar.Z small"}}};
  auto recipe = recipes.find(format.Extension);
  ASSERT_NE(recipe, recipes.end()) << "no way to make a sample of " << format.Extension;
  if (!HasTool(recipe->second.tool)) GTEST_SKIP() << recipe->second.tool << " is not installed";
  EXPECT_TRUE(format.Label.empty());
  auto home = TestHome();
  auto source = SmallTree(home / "src");
  ASSERT_EQ(Shell(home / "src", recipe->second.command), 0) << recipe->second.command;
  auto opened = OpenFile(home / "src" / ("made" + std::string(format.Extension)));
  ASSERT_EQ(opened.status, AsyncStatus::Completed) << platform::MessageOf(opened.op->Error());
  auto unpack = UnpackOp(opened.archive, home / "dest");
  if (format.Holds == Container::Mtree) {
    // A manifest names the files without their data: every entry is listed, no file is written.
    std::set<std::string> listed, expected{"small"};
    for (const auto& e : opened.archive->Entries()) listed.insert(std::string(e.Path));
    for (const auto& [path, content] : Snapshot(source)) expected.insert("small/" + path);
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(RunToEnd(unpack), AsyncStatus::Error);
    for (const auto& [path, content] : Snapshot(home / "dest")) EXPECT_EQ(content, "<dir>") << path;
    return;
  }
  ASSERT_EQ(RunToEnd(unpack), AsyncStatus::Completed) << platform::MessageOf(unpack->Error());
  EXPECT_EQ(Snapshot(home / "dest" / "small"), Snapshot(source));
}

INSTANTIATE_TEST_SUITE_P(EveryRow, ReadOnlyFormat, ::testing::ValuesIn(Rows(false)), RowName);

}  // namespace
}  // namespace tarvolin::testing::archive
