// Shared helpers of the archive engine tests: a sample tree to pack, a snapshot of a folder to compare
// trees, bounded runs of engine operations, fixtures written with libarchive at test time, and the
// outside tools some tests use when the machine has them.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/archive/Archive.h"
#include "platform/archive/ArchiveFactory.h"
#include "platform/archive/FileArchiveInput.h"

struct archive;

namespace tarvolin::testing::archive {

namespace fs = std::filesystem;
namespace engine = tarvolin::platform::archive;

/// Builds `parent/sample`: nested and empty folders, a zero-byte file, a non-ASCII name, some data.
fs::path MakeSampleTree(const fs::path& parent);

/// The content itself when short, else its size and hash (so failures print readably).
std::string Digest(const std::string& content);

/// relative path -> digest of the content ("<dir>" for folders, "-> target" for links) of everything below `root`.
std::map<std::string, std::string> Snapshot(const fs::path& root);

/// The regular files of a snapshot keyed by their base names (how ".ar" stores them).
std::map<std::string, std::string> FlatFiles(const std::map<std::string, std::string>& snapshot);

/// Starts the operation and waits (bounded) for it to finish; returns its status.
platform::AsyncStatus RunToEnd(const std::shared_ptr<engine::ArchiveOperation>& op);

/// The message of the operation's failure, or empty.
std::string MessageOf(const std::shared_ptr<engine::ArchiveOperation>& op);

/// Packs `items` into `target` in format `extension` (optionally ZipCrypt with a password).
std::shared_ptr<engine::ArchiveOperation> PackOp(const std::vector<fs::path>& items, const fs::path& target,
                                                 const std::string& extension, const std::string& password = {});

struct Opened {
  platform::AsyncStatus status;
  std::shared_ptr<engine::Archive> archive;
  std::shared_ptr<engine::OpenArchiveOperation> op;
};
Opened OpenFile(const fs::path& path, std::shared_ptr<engine::ArchivePasswordCallback> callback = nullptr);

std::shared_ptr<engine::ArchiveOperation> UnpackOp(const std::shared_ptr<engine::Archive>& archive, const fs::path& dest,
                                                   std::vector<engine::ArchiveEntry> items = {engine::ArchiveEntry::Root()},
                                                   std::shared_ptr<engine::ExtensionCountMap> counts = nullptr);

/// Whether the program is on PATH.
bool HasTool(const std::string& name);
/// Runs a shell command in `folder`; returns its exit status.
int Shell(const fs::path& folder, const std::string& command);

/// One entry of a hand-made fixture.
struct FixtureEntry {
  std::string path;
  char type = 'f';  // f file, d folder, l symbolic link, h hard link, c character device, p FIFO
  std::string data;  // file content, or the link target
  unsigned mode = 04755;  // permission bits of a file
};
/// Writes a tar (compressed with `addFilter` when given), or a single raw compressed file, with libarchive.
void WriteTar(const fs::path& target, const std::vector<FixtureEntry>& entries,
              int (*addFilter)(struct ::archive*) = nullptr);
void WriteRawCompressed(const fs::path& target, const std::string& data, int (*addFilter)(struct ::archive*));

/// Writes a RAR 4 archive whose files are stored (not compressed): folders ('d') and files ('f') only.
/// Enough to exercise the RAR reader where no RAR writer is installed.
void WriteStoredRar4(const fs::path& target, const std::vector<FixtureEntry>& entries);

/// How many descriptors of this process lead into `folder` (the decoded copies it holds open there).
int DescriptorsInto(const fs::path& folder);

/// Files whose names mark an unfinished extraction, anywhere below `root`.
std::vector<std::string> LeftoverTemporaries(const fs::path& root);

}  // namespace tarvolin::testing::archive
