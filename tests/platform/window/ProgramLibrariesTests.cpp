// Which shared libraries the programs load at their start, as the dynamic loader lists them: the
// application leaves libarchive and its compressors to its worker, which needs them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/platform/window/WindowTestSupport.h"

namespace fs = std::filesystem;
using tarvolin::testing::ChildProcess;

namespace {

// The libraries the loader would load for `program`, one per line, without running it.
std::string LoadedLibraries(const fs::path& program) {
  ChildProcess listing({program.string()}, {"LD_TRACE_LOADED_OBJECTS=1"});
  std::string libraries;
  for (std::string line = listing.ReadLine(); !line.empty(); line = listing.ReadLine()) libraries += line + "\n";
  EXPECT_EQ(listing.Wait(), 0);
  return libraries;
}

}  // namespace

TEST(ProgramLibraries, OnlyTheWorkerLoadsTheArchiveLibraries) {
  const fs::path application = TARVOLIN_PROGRAM;
  const struct {
    fs::path program;
    const char* library;
    bool loaded;
  } cases[] = {
      {application, "libgtk-4", true},
      {application, "libarchive", false},
      {application, "libxml2", false},
      {application, "libbz2", false},
      {application.parent_path() / "tarvolin-engine", "libarchive", true},
  };
  for (const auto& c : cases) {
    auto libraries = LoadedLibraries(c.program);
    EXPECT_EQ(libraries.find(c.library) != std::string::npos, c.loaded)
        << c.program.filename() << " and " << c.library << ":\n" << libraries;
  }
}
