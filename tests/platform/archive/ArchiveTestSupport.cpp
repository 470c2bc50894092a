#include "tests/platform/archive/ArchiveTestSupport.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <zlib.h>

#include <chrono>
#include <cstdlib>
#include <sstream>

#include "tests/support/TestSupport.h"

namespace tarvolin::testing::archive {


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
    // lexically: fs::relative would follow a link and key it by its target's path
    std::string rel = it->path().lexically_relative(root).generic_string();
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

platform::AsyncStatus RunToEnd(const std::shared_ptr<engine::ArchiveOperation>& op) {
  op->Start();
  if (!op->Wait(std::chrono::minutes(2))) {
    ADD_FAILURE() << "the engine operation did not finish";
    op->Cancel();
    op->Wait(std::chrono::seconds(30));
  }
  return op->Status();
}

std::string MessageOf(const std::shared_ptr<engine::ArchiveOperation>& op) {
  try {
    if (op->Error()) std::rethrow_exception(op->Error());
  } catch (const std::exception& e) {
    return e.what();
  }
  return {};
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
  return {status, status == platform::AsyncStatus::Completed ? op->GetResults() : nullptr, op};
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

void WriteTar(const fs::path& target, const std::vector<FixtureEntry>& entries, int (*addFilter)(struct ::archive*)) {
  struct ::archive* a = archive_write_new();
  archive_write_set_format_pax_restricted(a);
  if (addFilter != nullptr) addFilter(a);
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
        archive_entry_set_perm(entry, e.mode);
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

namespace {

void Put16(std::string& out, unsigned v) {
  out += static_cast<char>(v & 0xff);
  out += static_cast<char>((v >> 8) & 0xff);
}

void Put32(std::string& out, std::uint32_t v) {
  Put16(out, v & 0xffff);
  Put16(out, v >> 16);
}

/// A RAR 4 block: its CRC (the low half of the CRC-32 of everything after the CRC field) and body.
std::string Rar4Block(const std::string& afterCrc) {
  auto crc = ::crc32(0, reinterpret_cast<const Bytef*>(afterCrc.data()), static_cast<uInt>(afterCrc.size()));
  std::string block;
  Put16(block, static_cast<unsigned>(crc & 0xffff));
  return block + afterCrc;
}

}  // namespace

void WriteStoredRar4(const fs::path& target, const std::vector<FixtureEntry>& entries) {
  std::string out("Rar!\x1a\x07\x00", 7);
  std::string main;
  main += '\x73';
  Put16(main, 0);
  Put16(main, 13);
  Put16(main, 0);
  Put32(main, 0);
  out += Rar4Block(main);
  for (const auto& e : entries) {
    bool dir = e.type == 'd';
    std::string head;
    head += '\x74';
    Put16(head, 0x8000 | (dir ? 0xe0 : 0));  // data follows; a folder has the directory flag
    Put16(head, static_cast<unsigned>(32 + e.path.size()));
    Put32(head, static_cast<std::uint32_t>(dir ? 0 : e.data.size()));  // packed size
    Put32(head, static_cast<std::uint32_t>(dir ? 0 : e.data.size()));  // unpacked size
    head += '\x03';                                                    // made on Unix
    Put32(head, dir ? 0 : static_cast<std::uint32_t>(::crc32(0, reinterpret_cast<const Bytef*>(e.data.data()),
                                                                 static_cast<uInt>(e.data.size()))));
    Put32(head, (44u << 25) | (1u << 21) | (1u << 16));  // 2024-01-01 00:00 as a DOS time
    head += '\x14';                                      // version 2.0 needed
    head += '\x30';                                      // stored
    Put16(head, static_cast<unsigned>(e.path.size()));
    Put32(head, dir ? 040755 : 0100644);
    head += e.path;
    out += Rar4Block(head);
    if (!dir) out += e.data;
  }
  std::string end;
  end += '\x7b';
  Put16(end, 0x4000);
  Put16(end, 7);
  out += Rar4Block(end);
  WriteFile(target, out);
}

std::vector<std::string> LeftoverTemporaries(const fs::path& root) {
  std::vector<std::string> out;
  if (!fs::exists(root)) return out;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.path().filename().string().rfind(".tarvolin-", 0) == 0) out.push_back(e.path().string());
  return out;
}

int DescriptorsInto(const fs::path& folder) {
  int count = 0;
  std::error_code error;
  for (const auto& fd : fs::directory_iterator("/proc/self/fd", error)) {
    auto target = fs::read_symlink(fd.path(), error);
    if (!error && target.string().rfind(folder.string() + "/", 0) == 0) ++count;
  }
  return count;
}

}  // namespace tarvolin::testing::archive
