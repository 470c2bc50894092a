// Archives made by the tools a Linux user already has extract exactly as they went in, and archives
// the engine writes read back exactly in those tools. Every fixture is made by the real tool at test
// time; a test whose tool is missing is skipped.
#include <sys/stat.h>
#include <gtest/gtest.h>

#include <ctime>

#include "platform/archive/ArchiveException.h"
#include "tests/platform/archive/ArchiveTestSupport.h"
#include "tests/support/TestSupport.h"

namespace tarvolin::testing::archive {
namespace {

using engine::AsyncStatus;

constexpr std::time_t kOldTime = 981173106;  // 2001-02-03 04:05:06 UTC

struct stat LStat(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st;
}

// A tree whose folders and files all carry a time from 2001, with a read-only file and a tool.
fs::path MakeDatedTree(const fs::path& parent) {
  auto root = parent / "t";
  fs::create_directories(root / "inner" / "empty");
  WriteFile(root / "inner" / "f.txt", "hello\n");
  WriteFile(root / "ro.txt", "read only\n");
  WriteFile(root / "run.sh", "#!/bin/sh\n");
  fs::permissions(root / "ro.txt", fs::perms(0444));
  fs::permissions(root / "run.sh", fs::perms(0755));
  EXPECT_EQ(Shell(parent, "find t -exec touch -h -d @" + std::to_string(kOldTime) + " {} +"), 0);
  return root;
}

struct ToolFixture {
  const char* name;
  const char* tool;
  const char* command;  // run in the folder holding "t"; writes the archive named below
  const char* archive;
};

TEST(InteropTests, FoldersKeepTheirTimesAndFilesTheirModesFromEveryTool) {
  const ToolFixture cases[] = {
      {"gnu-tar", "tar", "tar --format=gnu -cf made.tar t", "made.tar"},
      {"pax-tar", "tar", "tar --format=pax -czf made.gz t", "made.gz"},
      {"info-zip", "zip", "zip -qry made.zip t", "made.zip"},
      {"7-zip", "7zz", "7zz a -bd -y made.7z t", "made.7z"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (!HasTool(c.tool)) continue;
    auto home = TestHome();
    MakeDatedTree(home);
    ASSERT_EQ(Shell(home, c.command), 0) << c.command;
    auto opened = OpenFile(home / c.archive);
    ASSERT_EQ(opened.status, AsyncStatus::Completed);
    mode_t previous = ::umask(022);
    auto op = UnpackOp(opened.archive, home / "dest");
    auto status = RunToEnd(op);
    ::umask(previous);
    ASSERT_EQ(status, AsyncStatus::Completed) << platform::MessageOf(op->Error());
    auto dest = home / "dest" / "t";
    for (const char* folder : {"", "inner", "inner/empty"})
      EXPECT_EQ(LStat(dest / folder).st_mtime, kOldTime) << "folder '" << folder << "'";
    EXPECT_EQ(LStat(dest / "inner" / "f.txt").st_mtime, kOldTime);
    EXPECT_EQ(LStat(dest / "ro.txt").st_mode & 07777, 0444u);
    EXPECT_EQ(LStat(dest / "run.sh").st_mode & 07777, 0755u);
    EXPECT_EQ(LStat(dest / "inner" / "f.txt").st_mode & 07777, 0644u);
  }
}

}  // namespace
}  // namespace tarvolin::testing::archive
