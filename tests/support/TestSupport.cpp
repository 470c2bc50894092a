/*
 * Gives tests their files, environment and repeatable data. Scratch folders lie below the data
 * folder named by TARVOLIN_HOME, so that variable must be set first, while fixtures come from
 * TARVOLIN_FIXTURES or else a path fixed at build time. The file helpers throw on failure, which
 * stops a test at the cause. The time zone class changes state of the whole process.
 */
#include "tests/support/TestSupport.h"

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>

extern char** environ;

namespace tarvolin::testing {

std::filesystem::path TestHome() {
  const char* home = std::getenv("TARVOLIN_HOME");
  if (home == nullptr) throw std::logic_error("TARVOLIN_HOME is not set for this test");
  return home;
}

std::filesystem::path MakeScratchFolder(const std::string& name) {
  auto dir = TestHome() / "scratch" / name;
  // A second call with the same name in one test empties the folder again; a folder that does not
  // exist yet is no error here.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

std::vector<std::string> ChildEnvironment(const std::vector<std::string>& extra) {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry)
    if (!std::string_view(*entry).starts_with("GTEST_")) environment.emplace_back(*entry);
  environment.insert(environment.end(), extra.begin(), extra.end());
  return environment;
}

std::filesystem::path FixturesDir() {
  if (const char* dir = std::getenv("TARVOLIN_FIXTURES")) return dir;
  return TARVOLIN_FIXTURES_DIR;
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream s;
  // An empty file sets the fail bit of s, as nothing is inserted, but str() still gives the empty
  // string.
  s << in.rdbuf();
  return s.str();
}

std::map<std::string, std::string> TreeContents(const std::filesystem::path& root) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> out;
  // The directory iterator would throw on a missing root.
  if (!fs::exists(root)) return out;
  for (const auto& e : fs::recursive_directory_iterator(root))
    out[fs::relative(e.path(), root).generic_string()] = e.is_directory() ? "<dir>" : ReadFile(e.path());
  return out;
}

std::string SampleData(std::size_t size, unsigned seed) {
  std::string data(size, '\0');
  unsigned x = seed * 2654435761u + 1;
  for (auto& c : data) {
    // Unsigned arithmetic wraps, so the sequence repeats exactly. Seed 0 starts x at 1; the first
    // step gives 1103527590, whose bits 16 to 23 make the byte 0xC6.
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(x >> 16);
  }
  return data;
}

ScopedTimeZone::ScopedTimeZone(const char* zone) {
  // Copied, since setenv may invalidate the pointer from getenv; old_ stays empty when TZ was
  // unset, so the destructor unsets it again.
  if (const char* old = std::getenv("TZ")) old_ = old;
  setenv("TZ", zone, 1);
  tzset();
}

ScopedTimeZone::~ScopedTimeZone() {
  if (old_)
    setenv("TZ", old_->c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

}  // namespace tarvolin::testing
