#include "tests/platform/archive/ArchiveTestSupport.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <sstream>

#include "tests/support/TestSupport.h"

namespace tarvolin::testing::archive {

std::string SampleData(std::size_t size, unsigned seed) {
  std::string data(size, '\0');
  unsigned x = seed * 2654435761u + 1;
  for (auto& c : data) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(x >> 16);
  }
  return data;
}

std::string Digest(const std::string& content) {
  if (content.size() <= 64) return content;
  return "<" + std::to_string(content.size()) + " bytes, hash " + std::to_string(std::hash<std::string>{}(content)) + ">";
}

fs::path MakeSampleTree(const fs::path& parent) {
  fs::path root = parent / "sample";
  WriteFile(root / "a.txt", "hello, archive\n");
  WriteFile(root / "empty.bin", "");
  WriteFile(root / "nested" / "deeper" / "b.dat", SampleData(200000, 7));
  WriteFile(root / "nested" / "c.log", std::string(5000, 'z'));
  WriteFile(root / "Ünïcødé ñame – 日本.txt", "non-ascii\n");
  fs::create_directories(root / "empty-folder");
  fs::create_directories(root / "nested" / "empty-inner");
  return root;
}

std::map<std::string, std::string> Snapshot(const fs::path& root) {
  std::map<std::string, std::string> out;
  if (!fs::exists(root)) return out;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    std::string rel = fs::relative(it->path(), root).generic_string();
    if (it->is_symlink())
      out[rel] = "-> " + fs::read_symlink(it->path()).string();
    else if (it->is_directory())
      out[rel] = "<dir>";
    else
      out[rel] = Digest(ReadFile(it->path()));
  }
  return out;
}

std::map<std::string, std::string> FlatFiles(const std::map<std::string, std::string>& snapshot) {
  std::map<std::string, std::string> out;
  for (const auto& [path, content] : snapshot)
    if (content != "<dir>") out[fs::path(path).filename().string()] = content;
  return out;
}

engine::AsyncStatus RunToEnd(const std::shared_ptr<engine::ArchiveOperation>& op) {
  op->Start();
  if (!op->Wait(std::chrono::minutes(2))) {
    ADD_FAILURE() << "the engine operation did not finish";
    op->Cancel();
    op->Wait(std::chrono::seconds(30));
  }
  return op->Status();
}

std::shared_ptr<engine::ArchiveOperation> PackOp(const std::vector<fs::path>& items, const fs::path& target,
                                                 const std::string& extension, const std::string& password) {
  auto options = engine::ArchiveFactory::CreateWriteOptions(extension);
  if (!password.empty()) {
    options.Find<engine::OptionEnum>("encrypting")->SetValue("ZipCrypt");
    options.Options()["password"] = std::make_shared<engine::OptionString>(password);
  }
  return engine::ArchiveFactory::CreateArchive(items, target, options, std::make_shared<engine::ExtensionCountMap>());
}

Opened OpenFile(const fs::path& path, std::shared_ptr<engine::ArchivePasswordCallback> callback) {
  auto op = engine::ArchiveFactory::OpenArchive(engine::FileArchiveInput::Open(path), path.extension().string(),
                                                std::move(callback));
  auto status = RunToEnd(op);
  return {status, status == engine::AsyncStatus::Completed ? op->GetResults() : nullptr, op};
}

std::shared_ptr<engine::ArchiveOperation> UnpackOp(const std::shared_ptr<engine::Archive>& archive, const fs::path& dest,
                                                   std::vector<engine::ArchiveEntry> items,
                                                   std::shared_ptr<engine::ExtensionCountMap> counts) {
  return archive->Unpack({std::move(items), dest, counts ? counts : std::make_shared<engine::ExtensionCountMap>()});
}

bool HasTool(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':'))
    if (!dir.empty() && ::access((fs::path(dir) / name).c_str(), X_OK) == 0) return true;
  return false;
}

int Shell(const fs::path& folder, const std::string& command) {
  std::string line = "cd '" + folder.string() + "' && ( " + command + " ) >/dev/null 2>&1 </dev/null";
  int rc = std::system(line.c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

void WriteTar(const fs::path& target, const std::vector<FixtureEntry>& entries) {
  struct ::archive* a = archive_write_new();
  archive_write_set_format_pax_restricted(a);
  ASSERT_EQ(archive_write_open_filename(a, target.c_str()), ARCHIVE_OK);
  for (const auto& e : entries) {
    struct ::archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, e.path.c_str());
    archive_entry_set_mtime(entry, 1700000000, 0);
    switch (e.type) {
      case 'd': archive_entry_set_filetype(entry, AE_IFDIR); archive_entry_set_perm(entry, 0755); break;
      case 'l': archive_entry_set_filetype(entry, AE_IFLNK); archive_entry_set_symlink(entry, e.data.c_str()); break;
      case 'h': archive_entry_set_filetype(entry, AE_IFREG); archive_entry_set_hardlink(entry, e.data.c_str()); break;
      case 'c': archive_entry_set_filetype(entry, AE_IFCHR); archive_entry_set_rdev(entry, makedev(1, 3)); break;
      case 'p': archive_entry_set_filetype(entry, AE_IFIFO); break;
      default:
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 04755);
        archive_entry_set_size(entry, static_cast<la_int64_t>(e.data.size()));
    }
    ASSERT_GE(archive_write_header(a, entry), ARCHIVE_WARN) << archive_error_string(a);
    if (e.type == 'f' && !e.data.empty()) archive_write_data(a, e.data.data(), e.data.size());
    archive_entry_free(entry);
  }
  archive_write_close(a);
  archive_write_free(a);
}

void WriteRawCompressed(const fs::path& target, const std::string& data, int (*addFilter)(struct ::archive*)) {
  struct ::archive* a = archive_write_new();
  archive_write_set_format_raw(a);
  addFilter(a);
  ASSERT_EQ(archive_write_open_filename(a, target.c_str()), ARCHIVE_OK);
  struct ::archive_entry* entry = archive_entry_new();
  archive_entry_set_pathname(entry, "data");
  archive_entry_set_filetype(entry, AE_IFREG);
  archive_entry_set_size(entry, static_cast<la_int64_t>(data.size()));
  archive_write_header(a, entry);
  archive_write_data(a, data.data(), data.size());
  archive_entry_free(entry);
  archive_write_close(a);
  archive_write_free(a);
}

std::vector<std::string> LeftoverTemporaries(const fs::path& root) {
  std::vector<std::string> out;
  if (!fs::exists(root)) return out;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.path().filename().string().rfind(".tarvolin-", 0) == 0) out.push_back(e.path().string());
  return out;
}

}  // namespace tarvolin::testing::archive
