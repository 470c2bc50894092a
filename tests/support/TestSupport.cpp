#include "tests/support/TestSupport.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tarvolin::testing {

std::filesystem::path TestHome() {
  const char* home = std::getenv("TARVOLIN_HOME");
  if (home == nullptr) throw std::logic_error("TARVOLIN_HOME is not set for this test");
  return home;
}

std::filesystem::path MakeScratchFolder(const std::string& name) {
  auto dir = TestHome() / "scratch" / name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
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
  s << in.rdbuf();
  return s.str();
}

}  // namespace tarvolin::testing
