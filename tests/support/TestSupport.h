// Helpers every test suite shares: each test runs with its own data folder (TARVOLIN_HOME points to a
// fresh temporary folder created before the test and removed after it), and the fixture folder's path
// comes from the build, so no test depends on the working directory.
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tarvolin::testing {

/// The data folder of the running test (the value of TARVOLIN_HOME).
std::filesystem::path TestHome();

/// A fresh, empty scratch folder below the test's data folder.
std::filesystem::path MakeScratchFolder(const std::string& name);

/// The checked-in fixture folder (tests/fixtures).
std::filesystem::path FixturesDir();

/// Writes a file with the given bytes, creating its parent folders.
void WriteFile(const std::filesystem::path& path, const std::string& bytes);

/// This process's environment for a child run of the test binary, with `extra` ("NAME=value") added and
/// without the GoogleTest variables: under the parent's shard settings the child's filter could select
/// nothing at all.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& extra);

/// Reads a whole file; throws when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);

/// Every item below `root` by its relative path: a file's content, or "<dir>" for a folder (empty when
/// `root` does not exist).
std::map<std::string, std::string> TreeContents(const std::filesystem::path& root);

/// True in a build with AddressSanitizer or ThreadSanitizer, where every step runs several times slower.
/// A test that repeats a run to catch a rare interleaving repeats it fewer times there: the sanitizer
/// checks each run far more closely.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kUnderSanitizer = true;
#else
inline constexpr bool kUnderSanitizer = false;
#endif

/// `size` bytes of repeatable, poorly compressible data; the same seed gives the same bytes.
std::string SampleData(std::size_t size, unsigned seed);

/// Runs a block with the process in a given time zone (a TZ value), restoring the previous one after.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone);
  ~ScopedTimeZone();
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  std::optional<std::string> old_;
};

}  // namespace tarvolin::testing
