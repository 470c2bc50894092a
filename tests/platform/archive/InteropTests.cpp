// Archives made by the tools a Linux user already has extract exactly as they went in, and archives
// the engine writes read back exactly in those tools. Every fixture is made by the real tool at test
// time; a test whose tool is missing is skipped.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <ctime>
#include <random>

#include "platform/archive/ArchiveException.h"
#include "platform/archive/detail/SevenZipWriter.h"
#include "tests/platform/archive/ArchiveTestSupport.h"
#include "tests/support/TestSupport.h"

namespace tarvolin::testing::archive {
namespace {

using platform::AsyncStatus;
using platform::archive::detail::SevenZipWriter;

// The time lies far from the moment of the run, so an entry whose time was not restored carries
// today's date and fails the comparison. It is a whole number of seconds, which is what st_mtime
// holds.
constexpr std::time_t kOldTime = 981173106;  // 2001-02-03 04:05:06 UTC

// Uses lstat so that a link is described itself rather than the file it points to. A failed call
// is recorded as a test failure without stopping the test; the zeroed struct is then returned, so
// the caller's comparisons run on zeros and not on leftover memory.
struct stat LStat(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st;
}

// A tree whose folders, files and link all carry a time from 2001, with a read-only file and a tool.
fs::path MakeDatedTree(const fs::path& parent) {
  auto root = parent / "t";
  fs::create_directories(root / "inner" / "empty");
  WriteFile(root / "inner" / "f.txt", "hello\n");
  WriteFile(root / "ro.txt", "read only\n");
  WriteFile(root / "run.sh", "#!/bin/sh\n");
  fs::permissions(root / "ro.txt", fs::perms(0444));
  fs::permissions(root / "run.sh", fs::perms(0755));
  fs::create_symlink("../ro.txt", root / "inner" / "up");
  // Dating comes last because creating a file, folder or link inside a folder updates that
  // folder's own time. With -h touch dates the link "up" itself; without it, the link would keep
  // the current time and its target would be dated again. The read-only file is no obstacle, since
  // its owner may still set its times.
  EXPECT_EQ(Shell(parent, "find t -exec touch -h -d @" + std::to_string(kOldTime) + " {} +"), 0);
  return root;
}

// One row per archive variant. The name doubles as the trace label and as the row's own working
// folder, which is why both cpio rows can write a file called made.cpio. The tool is the program
// to look for, and it need not be the first word of the command: the lzip row runs tar, which in
// turn needs lzip.
struct ToolFixture {
  const char* name;
  const char* tool;
  const char* command;  // run in the folder holding "t"; writes the archive named below
  const char* archive;
};

// Each row builds a dated tree, packs it with the outside tool, unpacks it with the engine and
// compares the result with the tree on disk. The rows share one test, so a failed ASSERT ends the
// remaining rows too, while a failed EXPECT lets them go on.
TEST(InteropTests, FoldersKeepTheirTimesAndFilesTheirModesFromEveryTool) {
  const ToolFixture cases[] = {
      {"gnu-tar", "tar", "tar --format=gnu -cf made.tar t", "made.tar"},
      {"pax-tar-gzip", "tar", "tar --format=pax -czf made.gz t", "made.gz"},
      {"tar-bzip2", "tar", "tar -cjf made.bz2 t", "made.bz2"},
      {"tar-xz", "tar", "tar -cJf made.xz t", "made.xz"},
      {"tar-lzma", "tar", "tar --lzma -cf made.lzma t", "made.lzma"},
      {"tar-lzip", "lzip", "tar --lzip -cf made.lzip t", "made.lzip"},
      {"tar-lzop", "lzop", "tar --lzop -cf made.lzop t", "made.lzop"},
      {"tar-lz4", "lz4", "tar -I lz4 -cf made.lz4 t", "made.lz4"},
      {"info-zip", "zip", "zip -qry made.zip t", "made.zip"},
      {"7-zip", "7zz", "7zz a -bd -y -snl made.7z t", "made.7z"},
      {"cpio-newc", "cpio", "find t | cpio --quiet -o -H newc > made.cpio", "made.cpio"},
      {"cpio-odc", "cpio", "find t | cpio --quiet -o -H odc > made.cpio", "made.cpio"},
      {"xorriso", "xorriso", "xorriso -as mkisofs -quiet -R -J -o made.iso t", "made.iso"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Skips this row only; GTEST_SKIP here would leave the whole test and drop the rows after it.
    if (!HasTool(c.tool)) continue;
    auto home = TestHome() / c.name;
    MakeDatedTree(home);
    ASSERT_EQ(Shell(home, c.command), 0) << c.command;
    auto opened = OpenFile(home / c.archive);
    ASSERT_EQ(opened.status, AsyncStatus::Completed);
    // The umask is pinned so that the modes expected below do not depend on the shell that started
    // the tests. It belongs to the whole process, so it is put back as soon as the operation ends
    // and before the ASSERT on the status, which would otherwise return with 022 still in force.
    mode_t previous = ::umask(022);
    auto op = UnpackOp(opened.archive, home / "dest");
    auto status = RunToEnd(op);
    ::umask(previous);
    ASSERT_EQ(status, AsyncStatus::Completed) << platform::MessageOf(op->Error());
    // xorriso makes the packed folder the image's root, which is the destination itself.
    bool rootIsDestination = std::string(c.archive) == "made.iso";
    auto dest = rootIsDestination ? home / "dest" : home / "dest" / "t";
    // The empty name stands for the packed folder itself. Folder times are the delicate ones:
    // writing children into a folder changes its time, so the expected value survives only if it
    // is applied after the contents are in place. "inner" has a file, a link and a subfolder to
    // prove this.
    for (const char* folder : {"", "inner", "inner/empty"}) {
      // For the image the top folder is the destination itself, so its time is not compared; the
      // folders below it still are.
      if (rootIsDestination && *folder == '\0') continue;
      EXPECT_EQ(LStat(dest / folder).st_mtime, kOldTime) << "folder '" << folder << "'";
    }
    EXPECT_EQ(LStat(dest / "inner" / "f.txt").st_mtime, kOldTime);
    // The mask 07777 drops the file type bits but keeps set-user-id, set-group-id and sticky, so
    // an unexpected special bit fails the comparison as well.
    EXPECT_EQ(LStat(dest / "ro.txt").st_mode & 07777, 0444u);
    EXPECT_EQ(LStat(dest / "run.sh").st_mode & 07777, 0755u);
    EXPECT_EQ(LStat(dest / "inner" / "f.txt").st_mode & 07777, 0644u);
    EXPECT_EQ(Snapshot(dest), Snapshot(home / "t"));
  }
}

TEST(InteropTests, AnArArchiveReadsInBinutilsWithEveryNameWhole) {
  if (!HasTool("ar")) GTEST_SKIP() << "ar is not installed";
  // The name field of an ar header has 16 bytes, and the GNU variant ends a name in it with a
  // slash, so 15 bytes fit and 16 do not. Length counts in bytes: the Chinese name has four
  // characters of three UTF-8 bytes each plus ".txt", which makes 16.
  auto home = TestHome();
  // Names of 15 and 16 bytes sit on the edge of the name field; longer ones go to the string table.
  const std::vector<std::string> names = {"a name with spaces.txt", "a.o", "exactly16chars.c", "fifteen-chars.c",
                                          "long-name-of-twenty.c", "xexactly16chars.c", "中文文件.txt"};
  // Each file contains its own name, so data attached to the wrong member shows up in the
  // comparison.
  for (const auto& name : names) WriteFile(home / "src" / name, name + "\n");
  ASSERT_EQ(RunToEnd(PackOp({home / "src"}, home / "made.ar", ".ar")), AsyncStatus::Completed);

  ASSERT_EQ(Shell(home, "ar t made.ar > list.txt"), 0);
  std::string expected;
  // "ar t" lists members in archive order, so this comparison also fixes the order in which the
  // engine packs them. The list of names above is in byte order for that reason; a new name has to
  // go in at its sorted place.
  for (const auto& name : names) expected += name + "\n";
  EXPECT_EQ(ReadFile(home / "list.txt"), expected);
  ASSERT_EQ(Shell(home, "mkdir by-ar && cd by-ar && ar x ../made.ar"), 0);
  auto source = FlatFiles(Snapshot(home / "src"));
  EXPECT_EQ(Snapshot(home / "by-ar"), source);

  // The engine reads the variant it writes and the one binutils writes.
  ASSERT_EQ(Shell(home / "src", "ar rc ../by-binutils.ar *"), 0);
  for (const char* archive : {"made.ar", "by-binutils.ar"}) {
    SCOPED_TRACE(archive);
    auto opened = OpenFile(home / archive);
    ASSERT_EQ(opened.status, AsyncStatus::Completed);
    auto dest = home / "by-engine" / archive;
    ASSERT_EQ(RunToEnd(UnpackOp(opened.archive, dest)), AsyncStatus::Completed);
    EXPECT_EQ(Snapshot(dest), source);
  }
}

TEST(InteropTests, AnIsoKeepsThePermissionBitsItWasPackedWith) {
  if (!HasTool("xorriso")) GTEST_SKIP() << "xorriso is not installed";
  auto home = TestHome();
  auto tree = home / "t";
  fs::create_directories(tree / "open");
  fs::create_directories(tree / "private");
  WriteFile(tree / "open" / "f.txt", "plain\n");
  WriteFile(tree / "run.sh", "#!/bin/sh\n");
  WriteFile(tree / "private" / "secret.txt", "secret\n");
  const std::pair<const char*, unsigned> modes[] = {
      {"open", 0755}, {"private", 0700}, {"open/f.txt", 0644}, {"run.sh", 0755}, {"private/secret.txt", 0600}};
  // The modes are set only after all files are written, so each entry ends up with the listed bits
  // whatever umask it was created under.
  for (const auto& [path, mode] : modes) fs::permissions(tree / path, fs::perms(mode));
  ASSERT_EQ(RunToEnd(PackOp({tree}, home / "made.iso", ".iso")), AsyncStatus::Completed);

  // Rock Ridge, as every Linux reader sees it.
  ASSERT_EQ(Shell(home, "xorriso -osirrox on -indev made.iso -extract / rr"), 0);
  for (const auto& [path, mode] : modes) EXPECT_EQ(LStat(home / "rr" / "t" / path).st_mode & 07777, mode) << path;
  // The Joliet view still holds every name and all the data.
  ASSERT_EQ(Shell(home, "xorriso -rockridge off -osirrox on -indev made.iso -extract / joliet"), 0);
  // Not const, because operator[] inserts an empty value for an absent key. A lost file therefore
  // shows as a failed comparison with its expected text. The last check uses count, which inserts
  // nothing and so tests for presence alone.
  auto joliet = Snapshot(home / "joliet" / "t");
  EXPECT_EQ(joliet["open/f.txt"], "plain\n");
  EXPECT_EQ(joliet["private/secret.txt"], "secret\n");
  EXPECT_EQ(joliet.count("run.sh"), 1u);

  // The engine's own extraction: the folders accept new files.
  auto opened = OpenFile(home / "made.iso");
  ASSERT_EQ(opened.status, AsyncStatus::Completed);
  mode_t previous = ::umask(022);
  auto status = RunToEnd(UnpackOp(opened.archive, home / "dest"));
  ::umask(previous);
  ASSERT_EQ(status, AsyncStatus::Completed);
  for (const auto& [path, mode] : modes) {
    // Files are told from folders by the dot in their path: "open" and "private" have none, the
    // three files do. A folder with a dot in its name, or a file without one, would land on the
    // wrong side if added to the table.
    if (std::string(path).find('.') == std::string::npos) continue;  // folders are made as the umask allows
    EXPECT_EQ(LStat(home / "dest" / "t" / path).st_mode & 07777, mode) << path;
  }
  EXPECT_NE(LStat(home / "dest" / "t" / "open").st_mode & S_IWUSR, 0u);
}

TEST(InteropTests, ASplitZipExtractsLikeTheSameZipUnsplit) {
  if (!HasTool("zip")) GTEST_SKIP() << "zip is not installed";
  auto home = TestHome();
  auto tree = home / "t";
  // Random bytes do not shrink, so the size decides the number of volumes: 2 MiB of data is
  // 2,097,152 bytes, which with the zip headers overfills two volumes of 1 MiB and spills into a
  // third. The fixed seed gives the same bytes on every run.
  std::string noise(2u << 20, '\0');
  std::mt19937 random(18);
  for (auto& byte : noise) byte = static_cast<char>(random());
  WriteFile(tree / "big.bin", noise);
  WriteFile(tree / "run.sh", "#!/bin/sh\n");
  WriteFile(tree / "sub" / "ro.txt", "read only\n");
  fs::permissions(tree / "run.sh", fs::perms(0755));
  fs::permissions(tree / "sub" / "ro.txt", fs::perms(0444));
  fs::create_symlink("big.bin", tree / "link");
  fs::create_symlink("../run.sh", tree / "sub" / "up");
  ASSERT_EQ(Shell(home, "zip -qry -s 1m s.zip t"), 0);
  // Confirms that the zip really was split into several volumes; otherwise the rest would only
  // test an ordinary zip.
  ASSERT_TRUE(fs::exists(home / "s.z02"));

  // The volumes are handed over in no particular order.
  std::vector<engine::ArchivePartInput> parts;
  // The volumes follow each other as s.z01, s.z02, s.zip, with the plain .zip last. Here they are
  // given in reverse, each with its path as its name.
  for (const char* name : {"s.zip", "s.z02", "s.z01"})
    parts.push_back({engine::FileArchiveInput::Open(home / name), (home / name).string()});
  auto open = engine::ArchiveFactory::OpenArchive(std::move(parts), nullptr);
  ASSERT_EQ(RunToEnd(open), AsyncStatus::Completed) << platform::MessageOf(open->Error());
  mode_t previous = ::umask(022);
  auto op = UnpackOp(open->GetResults(), home / "dest");
  auto status = RunToEnd(op);
  ::umask(previous);
  ASSERT_EQ(status, AsyncStatus::Completed) << platform::MessageOf(op->Error());
  EXPECT_EQ(Snapshot(home / "dest" / "t"), Snapshot(tree));
  EXPECT_TRUE(fs::is_symlink(home / "dest" / "t" / "link"));
  EXPECT_EQ(LStat(home / "dest" / "t" / "run.sh").st_mode & 07777, 0755u);
  EXPECT_EQ(LStat(home / "dest" / "t" / "sub" / "ro.txt").st_mode & 07777, 0444u);
}

// Data that does not compress is stored in a .7z as it is (packing it as LZMA2 took several times
// 7-Zip's time for nothing), data that does is compressed; both read back exactly in 7-Zip and bsdtar.
TEST(InteropTests, A7zOfDataThatDoesNotCompressIsStoredAndEveryOneReadsBackIn7ZipAndBsdtar) {
  for (const char* tool : {"7zz", "bsdtar"})
    if (!HasTool(tool)) GTEST_SKIP() << tool << " is not installed";
  auto home = TestHome();
  std::string noise(12u << 20, '\0');
  std::mt19937 random(7);
  for (auto& byte : noise) byte = static_cast<char>(random());
  std::string text;
  // The number in the line repeats after 977 lines, so the text is highly repetitive and
  // compresses well. The loop stops at the first line that reaches 12 MiB, so the text may run
  // slightly over.
  for (int i = 0; text.size() < (12u << 20); ++i) text += "line " + std::to_string(i % 977) + " of some text\n";
  struct Case {
    const char* name;
    std::string content;
    bool stored;
  } cases[] = {{"noise", noise, true}, {"text", text, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto tree = home / c.name / "t";
    WriteFile(tree / "data.bin", c.content);
    WriteFile(tree / "small.txt", "small\n");
    auto made = home / c.name / "made.7z";
    ASSERT_EQ(RunToEnd(PackOp({tree}, made, ".7z")), AsyncStatus::Completed);
    // The noise is 12,582,912 bytes and its archive must be at least that large, since nothing can
    // be saved on it. The text must shrink below a quarter, roughly 3,145,728 bytes.
    auto size = fs::file_size(made);
    if (c.stored)
      EXPECT_GE(size, c.content.size());
    else
      EXPECT_LT(size, c.content.size() / 4);
    // Both folders are made first because bsdtar's -C needs an existing one. The steps are chained
    // with &&, so a failure in either tool fails the ASSERT.
    ASSERT_EQ(Shell(home / c.name, "mkdir x7 xb && 7zz x -bd -y -ox7 made.7z && bsdtar -xf made.7z -C xb"), 0);
    EXPECT_EQ(Snapshot(home / c.name / "x7" / "t"), Snapshot(tree));
    EXPECT_EQ(Snapshot(home / c.name / "xb" / "t"), Snapshot(tree));
  }
}

// The two flags have defaults, so a row names them only when it differs. They are positional: a
// row that needs a password has to spell out "flat" as well.
struct ReadBackCase {
  const char* extension;
  const char* tool;
  const char* command;  // run in the folder holding "made<extension>"; extracts into "out"
  bool flat = false;    // ".ar" holds the regular files only, one level
  bool password = false;
};

class InteropReadBack : public ::testing::TestWithParam<ReadBackCase> {};

TEST_P(InteropReadBack, WhatTheEnginePacksTheFormatsOwnToolReadsBackExactly) {
  const auto& c = GetParam();
  if (!HasTool(c.tool)) GTEST_SKIP() << c.tool << " is not installed";
  auto home = TestHome();
  auto source = MakeSampleTree(home / "src");
  WriteFile(source / "run.sh", "#!/bin/sh\n");
  fs::permissions(source / "run.sh", fs::perms(0755));
  // The target is relative to "nested", so it leads to a.txt at the top of the sample. The flat
  // format takes regular files only, so its tree gets no link.
  if (!c.flat) fs::create_symlink("../a.txt", source / "nested" / "to-a");
  auto made = home / (std::string("made") + c.extension);
  // The password has to match the one written into the row's extraction command, where unzip
  // receives it as "-P pw".
  ASSERT_EQ(RunToEnd(PackOp({source}, made, c.extension, c.password ? "pw" : "")), AsyncStatus::Completed);
  // The folder "out" is made for every row, since several commands change into it or pass it to
  // tar's -C, and neither creates it.
  ASSERT_EQ(Shell(home, std::string("mkdir -p out && ") + c.command), 0) << c.command;
  if (c.flat) {
    EXPECT_EQ(Snapshot(home / "out"), FlatFiles(Snapshot(source)));
    return;
  }
  EXPECT_EQ(Snapshot(home / "out" / "sample"), Snapshot(source));
  EXPECT_EQ(LStat(home / "out" / "sample" / "run.sh").st_mode & 0777, 0755u);
}

INSTANTIATE_TEST_SUITE_P(
    StandardTools, InteropReadBack,
    ::testing::Values(ReadBackCase{".zip", "unzip", "unzip -q made.zip -d out"},
                      ReadBackCase{".zip", "unzip", "unzip -q -P pw made.zip -d out", false, true},
                      ReadBackCase{".7z", "7zz", "7zz x -bd -y -snld -oout made.7z"},
                      ReadBackCase{".gz", "tar", "tar -xzf made.gz -C out"},
                      ReadBackCase{".bz2", "tar", "tar -xjf made.bz2 -C out"},
                      ReadBackCase{".xz", "tar", "tar -xJf made.xz -C out"},
                      ReadBackCase{".lzma", "tar", "tar --lzma -xf made.lzma -C out"},
                      ReadBackCase{".lzip", "lzip", "tar --lzip -xf made.lzip -C out"},
                      ReadBackCase{".lzop", "lzop", "tar --lzop -xf made.lzop -C out"},
                      ReadBackCase{".lz4", "lz4", "tar -I lz4 -xf made.lz4 -C out"},
                      ReadBackCase{".cpio", "cpio", "cd out && cpio -idm --quiet < ../made.cpio"},
                      ReadBackCase{".ar", "ar", "cd out && ar x ../made.ar", true},
                      ReadBackCase{".iso", "xorriso", "xorriso -osirrox on -indev made.iso -extract / out"}),
    [](const ::testing::TestParamInfo<ReadBackCase>& info) {
      // GoogleTest accepts only letters, digits and underscores in these names and needs them to
      // be unique. Adding 1 skips the dot, so ".zip" becomes "zip", and the suffix turns the
      // second zip row into "zip_password" instead of a duplicate.
      std::string name = std::string(info.param.extension + 1) + (info.param.password ? "_password" : "");
      return name;
    });

// Writes every entry below `parent/name` (folders first, in sorted order) as the packer would.
void WriteTree(SevenZipWriter& writer, const fs::path& parent, const std::string& name) {
  auto path = parent / name;
  struct stat st {};
  // ASSERT returns from this call only, which is why the function returns void. Callers up the
  // recursion carry on with the next child, but the test is already marked as failed.
  ASSERT_EQ(::lstat(path.c_str(), &st), 0);
  // Add opens the entry and the Write calls after it supply that entry's data, so the two must not
  // be interleaved between entries. The name is relative to the parent folder, for example
  // "t/inner/up".
  writer.Add(name, st);
  if (S_ISLNK(st.st_mode)) {
    // A link's data is the text of its target, read without resolving it. Because the type comes
    // from lstat, a link to a folder ends here and is never walked into.
    auto target = fs::read_symlink(path).string();
    writer.Write(target.data(), target.size());
  } else if (S_ISREG(st.st_mode)) {
    // A file of 2500 bytes goes out as pieces of 1000, 1000 and 500. With blocks of 4096 the first
    // boundary falls inside the fifth piece. An empty file makes no Write call at all.
    auto data = ReadFile(path);
    // In uneven pieces, so blocks fill across calls and across files.
    for (std::size_t at = 0; at < data.size(); at += 1000) writer.Write(data.data() + at, std::min<std::size_t>(1000, data.size() - at));
  } else if (S_ISDIR(st.st_mode)) {
    std::vector<std::string> children;
    for (const auto& child : fs::directory_iterator(path)) children.push_back(child.path().filename().string());
    // Directory iteration has no defined order; sorting gives the same entry order on every file
    // system.
    std::sort(children.begin(), children.end());
    for (const auto& child : children) WriteTree(writer, parent, name + "/" + child);
  }
}


// The .7z writer: data cut into many independently compressed blocks (small ones here, so a few
// hundred kilobytes make dozens) reads back exactly in 7-Zip, in bsdtar and in the engine, with folders,
// empty files, links, modes, times and non-ASCII names; so does a stored one.
TEST(SevenZipWriterTests, ManyBlocksOrStoredDataReadBackExactlyIn7ZipBsdtarAndTheEngine) {
  for (const char* tool : {"7zz", "bsdtar"})
    if (!HasTool(tool)) GTEST_SKIP() << tool << " is not installed";
  auto home = TestHome();
  auto tree = home / "t";
  fs::create_directories(tree / "inner" / "empty");
  std::string text;
  // The text and the noise together come to about 370,000 bytes, which is some 90 blocks of 4096
  // or 8 blocks of 50,000.
  for (int i = 0; text.size() < 300000; ++i) text += "line " + std::to_string(i % 977) + " of some text\n";
  std::string noise(70000, '\0');
  std::mt19937 random(11);
  for (auto& byte : noise) byte = static_cast<char>(random());
  WriteFile(tree / "text.txt", text);
  WriteFile(tree / "inner" / "noise.bin", noise);
  WriteFile(tree / "inner" / "zero.txt", "");
  WriteFile(tree / "日本語 ü.txt", "unicode\n");
  WriteFile(tree / "ro.txt", "read only\n");
  WriteFile(tree / "run.sh", "#!/bin/sh\n");
  fs::permissions(tree / "ro.txt", fs::perms(0444));
  fs::permissions(tree / "run.sh", fs::perms(0755));
  fs::create_symlink("noise.bin", tree / "inner" / "up");
  // Dated after the last change to the tree, since adding an entry would renew its folder's time.
  // The case folders made later are siblings of "t" and leave it untouched.
  ASSERT_EQ(Shell(home, "find t -exec touch -h -d @" + std::to_string(kOldTime) + " {} +"), 0);

  struct Case {
    const char* name;
    bool compress;
    unsigned threads;
    std::size_t block;
  } cases[] = {{"blocks", true, 3, 4096}, {"one-thread", true, 1, 50000}, {"stored", false, 1, 4096}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto folder = home / c.name;
    fs::create_directories(folder);
    auto made = folder / "made.7z";
    // O_EXCL makes the open fail if the archive already exists, so the writer starts on a new,
    // empty file.
    int fd = ::open(made.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    {
      // The inner braces end the writer's life before the descriptor is closed. The test opened
      // the descriptor and closes it itself, before the size is taken and other programs read the
      // file.
      SevenZipWriter writer(fd, c.compress, c.threads, c.block);
      WriteTree(writer, home, "t");
      writer.Finish();
    }
    ::close(fd);
    // The compressed bound is tighter than it looks: a third of the text is about 100,000 bytes,
    // and the noise takes up 70,000 of them, which leaves about 30,000 for the text, the small
    // files and the headers. The stored archive must exceed the 370,000 bytes of raw data, because
    // small files and headers come on top.
    if (c.compress)
      EXPECT_LT(fs::file_size(made), text.size() / 3);
    else
      EXPECT_GT(fs::file_size(made), text.size() + noise.size());

    ASSERT_EQ(Shell(folder, "7zz t -bd made.7z > test.txt"), 0) << ReadFile(folder / "test.txt");
    // bsdtar appends its errors to the file 7-Zip's output went to, so the failure message shows
    // what both tools said.
    ASSERT_EQ(Shell(folder, "mkdir x7 xb && 7zz x -bd -y -snl -ox7 made.7z > x.txt 2>&1 && bsdtar -xf made.7z -C xb 2>> x.txt"), 0)
        << ReadFile(folder / "x.txt");
    auto opened = OpenFile(made);
    ASSERT_EQ(opened.status, AsyncStatus::Completed);
    ASSERT_EQ(RunToEnd(UnpackOp(opened.archive, folder / "xe")), AsyncStatus::Completed);
    for (const char* by : {"x7", "xb", "xe"}) {
      SCOPED_TRACE(by);
      auto out = folder / by / "t";
      EXPECT_EQ(Snapshot(out), Snapshot(tree));
      EXPECT_EQ(LStat(out / "ro.txt").st_mode & 07777, 0444u);
      EXPECT_EQ(LStat(out / "run.sh").st_mode & 07777, 0755u);
      EXPECT_EQ(LStat(out / "inner" / "noise.bin").st_mtime, kOldTime);
      EXPECT_TRUE(S_ISLNK(LStat(out / "inner" / "up").st_mode));
      EXPECT_TRUE(fs::is_directory(out / "inner" / "empty"));
    }
  }
}

// Folders and empty files lead to Add calls but no Write, so the writer reaches Finish without
// having received a single byte, although compression and two threads are requested.
TEST(SevenZipWriterTests, AnArchiveOfEmptyEntriesOnlyHasNoDataAndStillReads) {
  if (!HasTool("7zz")) GTEST_SKIP() << "7zz is not installed";
  auto home = TestHome();
  fs::create_directories(home / "t" / "d");
  WriteFile(home / "t" / "zero", "");
  auto made = home / "made.7z";
  int fd = ::open(made.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  {
    SevenZipWriter writer(fd, true, 2);
    WriteTree(writer, home, "t");
    writer.Finish();
  }
  ::close(fd);
  // No mkdir is needed here, as 7-Zip creates its output folder itself.
  ASSERT_EQ(Shell(home, "7zz x -bd -y -ox7 made.7z > /dev/null"), 0);
  EXPECT_EQ(Snapshot(home / "x7" / "t"), Snapshot(home / "t"));
}

}  // namespace
}  // namespace tarvolin::testing::archive
