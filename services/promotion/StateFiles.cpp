/*
 * Keeps small text files below the local folder, with one mutex for each path. The functions
 * ending in Locked rely on the caller to hold that mutex, whereas Delete takes it itself, so
 * calling Delete with the lock held would block on a mutex that is not recursive.
 */
#include "services/promotion/StateFiles.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <system_error>

#include "platform/core/Exceptions.h"
#include "platform/storage/AppDataPaths.h"

namespace tarvolin::services::promotion {

namespace fs = std::filesystem;

std::string StateFiles::PathOf(const char* format, std::int32_t id) {
  // Only the first "{0}" is replaced: "m{0}.json" with 7 gives "m7.json". A format without it
  // makes replace throw std::out_of_range.
  std::string text = format;
  text.replace(text.find("{0}"), 3, std::to_string(id));
  return text;
}

fs::path StateFiles::FullPath(const std::string& relativePath) {
  return platform::storage::AppDataPaths::LocalFolder() / fs::path(relativePath);
}

std::shared_ptr<std::mutex> StateFiles::LockOf(const std::string& relativePath) {
  static std::mutex guard;
  static std::map<std::string, std::shared_ptr<std::mutex>> locks;
  std::lock_guard lock(guard);
  // The key is the normalized full path, so "a/./b" and "a/b" share a mutex. Entries are never
  // erased, which keeps a mutex alive after the caller's temporary pointer is gone.
  auto& entry = locks[FullPath(relativePath).lexically_normal().string()];
  if (!entry) entry = std::make_shared<std::mutex>();
  return entry;
}

std::string StateFiles::ReadTextLocked(const std::string& relativePath, std::size_t limit) {
  const auto path = FullPath(relativePath);
  std::error_code error;
  if (!fs::exists(path, error)) {
    fs::create_directories(path.parent_path());
    std::ofstream created(path, std::ios::binary);
    if (!created) throw platform::IOException("Can't create '" + path.string() + "'.");
    return {};
  }
  const auto size = fs::file_size(path);
  // Checked before reading, so an oversized file is never loaded. The limit itself passes: with
  // 65536, a file of 65537 bytes throws.
  if (size > limit)
    throw platform::SerializationException("'" + path.string() + "' is larger than a state file can be.");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw platform::IOException("Can't read '" + path.string() + "'.");
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void StateFiles::WriteTextLocked(const std::string& relativePath, const std::string& text) {
  const auto path = FullPath(relativePath);
  fs::create_directories(path.parent_path());
  auto temporary = path;
  temporary += ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Flushed before the test, so that a failure to write buffered bytes shows up there and the
    // old file is not replaced.
    out.flush();
    if (!out) throw platform::IOException("Can't write '" + temporary.string() + "'.");
  }
  // The block above has closed the stream by now, so the complete text is what gets renamed.
  fs::rename(temporary, path);
}

void StateFiles::Delete(const std::string& relativePath) {
  std::lock_guard lock(*LockOf(relativePath));
  std::error_code error;
  fs::remove(FullPath(relativePath), error);
  if (error) throw platform::IOException("Can't delete '" + FullPath(relativePath).string() + "': " + error.message());
}

platform::async::Task<> StateFiles::DeleteAllAsync(std::vector<std::string> relativePaths) {
  std::vector<platform::async::Task<>> deletions;
  for (auto& path : relativePaths)
    deletions.push_back(platform::async::Run([path = std::move(path)] { Delete(path); }));
  return platform::async::WhenAll(std::move(deletions));
}

}  // namespace tarvolin::services::promotion
