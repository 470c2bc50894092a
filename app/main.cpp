// The application's entry point: reads the command line, answers --help and --version, and runs the
// application through the presenter.
#include <sys/resource.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/Program.h"
#include "platform/core/StartupTrace.h"

int main(int argc, char** argv) {
  tarvolin::platform::TraceStartup("main");
  using tarvolin::app::CommandLine;
  auto commandLine = CommandLine::Parse(std::vector<std::string>(argv + 1, argv + argc));
  switch (commandLine.Action) {
    case CommandLine::Mode::Help:
      std::fputs(CommandLine::HelpText().c_str(), stdout);
      return 0;
    case CommandLine::Mode::Version:
      std::fputs(CommandLine::VersionText().c_str(), stdout);
      return 0;
    case CommandLine::Mode::Error:
      std::fprintf(stderr, "tarvolin: %s\nTry 'tarvolin --help' for more information.\n",
                   commandLine.Error.c_str());
      return 2;
    case CommandLine::Mode::Run:
      break;
  }
  // An archive in many volumes holds a descriptor per volume open (split -b 20k of a few megabytes
  // makes hundreds): the soft limit on open files goes up to what the system allows this process.
  if (struct rlimit files {}; ::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &files);
  }
  return tarvolin::app::Program(std::move(commandLine)).Run();
}
