// Stand-in desktop programs for the tests: small shell scripts that record their arguments and input
// in files of the test's data folder, so the real programs' side never leaves the test.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "tests/support/TestSupport.h"

namespace tarvolin::testing {

/// Writes an executable script `name` into `folder` that stores its arguments (one per line) in
/// `name`.args, its standard input in `name`.input, and exits with `exitCode`. Returns its path.
inline std::filesystem::path WriteRecordingProgram(const std::filesystem::path& folder, const std::string& name,
                                                   int exitCode = 0) {
  auto program = folder / name;
  auto args = (folder / (name + ".args")).string();
  auto input = (folder / (name + ".input")).string();
  WriteFile(program, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + args + "'\ncat > '" + input +
                         "'\nexit " + std::to_string(exitCode) + "\n");
  ::chmod(program.c_str(), 0755);
  return program;
}

}  // namespace tarvolin::testing
