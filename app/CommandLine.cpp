/*
 * Parsing and activation are separate steps. Parse sorts the arguments into options and raw path
 * strings without touching the file system; BuildActivationAsync later looks the paths up on disk
 * and picks between a launch and a file activation. The text methods only build strings, and the
 * caller chooses the stream. Parse returns as soon as help, version or an error is decided, so the
 * other fields may be half filled and Action has to be checked first.
 */
#include "app/CommandLine.h"

#include <filesystem>

#include "platform/appmodel/Package.h"
#include "platform/async/Tasks.h"
#include "platform/storage/StorageFile.h"
#include "platform/storage/StorageFolder.h"

namespace tarvolin::app {

namespace {
using namespace platform;
namespace fs = std::filesystem;
}  // namespace

// Expects the arguments without the program name. The first deciding option wins: "--help --bogus"
// gives Help, while "--bogus --help" gives Error.
CommandLine CommandLine::Parse(const std::vector<std::string>& arguments) {
  CommandLine result;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const auto& argument = arguments[i];
    // A lone "-" and an empty string count as paths, as does everything after "--": "-- --help"
    // yields the path "--help".
    if (optionsEnded || argument.empty() || argument[0] != '-' || argument == "-") {
      result.Paths.push_back(argument);
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
    } else if (argument == "--help" || argument == "-h") {
      result.Action = Mode::Help;
      return result;
    } else if (argument == "--version" || argument == "-V") {
      result.Action = Mode::Version;
      return result;
    } else if (argument == "--terminal") {
      result.Terminal = true;
    } else if (argument == "--launch") {
      if (i + 1 >= arguments.size()) {
        result.Action = Mode::Error;
        result.Error = "--launch needs the launch arguments, e.g. --launch \"folderToken=...\"";
        return result;
      }
      result.HasLaunchArguments = true;
      // Stepping i here consumes the value, so it is not parsed as an option: "--launch --help"
      // stores "--help". A repeated --launch keeps the last value.
      result.LaunchArguments = arguments[++i];
    } else {
      result.Action = Mode::Error;
      result.Error = "unknown option " + argument;
      return result;
    }
  }
  // Tested after the loop because files may stand before or after --launch. The flag is tested,
  // not the string, so --launch "" with a file is refused too.
  if (result.HasLaunchArguments && !result.Paths.empty()) {
    result.Action = Mode::Error;
    result.Error = "--launch cannot be combined with files";
  }
  return result;
}

std::string CommandLine::HelpText() {
  return "Usage: tarvolin [--terminal] [FILE...]\n"
         "       tarvolin --launch ARGUMENTS\n"
         "\n"
         "Packs files and folders into archives and unpacks archives.\n"
         "\n"
         "  tarvolin                 open the start page: recent archives, pack and unpack\n"
         "  tarvolin ARCHIVE         open the archive to browse and unpack it\n"
         "  tarvolin FILE|FOLDER...  open the packing page with these items\n"
         "  --launch ARGUMENTS       start with launch arguments (\"folderToken=...\" opens that folder)\n"
         "  --terminal               use the terminal even where a desktop is available\n"
         "  --help, --version        show this help or the version and exit\n"
         "\n"
         "Keys: Tab and Shift+Tab move between controls, Enter or Space presses the focused one,\n"
         "Esc goes back, Ctrl+Q quits, Ctrl+Z suspends (fg resumes). Each page shows its own keys.\n"
         "Data: $XDG_DATA_HOME/tarvolin (TARVOLIN_HOME overrides it).\n";
}

// Paths are shortened to their last component: "a/x.zip" and "b/y.txt" handed over read "Handed
// x.zip, y.txt to the Tarvolin window...". `display` is used only when handedOver is false.
std::string CommandLine::WindowNotice(bool handedOver, const std::string& display) const {
  std::string what;
  for (const auto& path : Paths) what += (what.empty() ? "" : ", ") + fs::path(path).filename().string();
  if (handedOver)
    return (what.empty() ? std::string("Tarvolin is already open in its window")
                         : "Handed " + what + " to the Tarvolin window that is already open") +
           ".\n";
  return "Tarvolin opened " + (what.empty() ? std::string() : what + " ") + "in its window (display " + display +
         ").\nClose the window to end it; `tarvolin --terminal` works in this terminal instead.\n";
}

std::string CommandLine::VersionText() {
  return "Tarvolin " + appmodel::Package::Current()->Id().Version.ToString() + "\n";
}

async::Task<std::shared_ptr<CommandLineActivation>> BuildActivationAsync(CommandLine commandLine) {
  // A launch touches no files: it is built here, without a trip to the pool and back that the first
  // frame would wait for.
  if (commandLine.Paths.empty()) {
    auto activation = std::make_shared<CommandLineActivation>();
    activation->Args = std::make_shared<appmodel::LaunchActivatedEventArgs>(commandLine.LaunchArguments);
    return async::Task<std::shared_ptr<CommandLineActivation>>::FromResult(std::move(activation));
  }
  // The lambda owns the command line, since it may run after this function has returned.
  return async::Run([commandLine = std::move(commandLine)] {
    auto activation = std::make_shared<CommandLineActivation>();
    std::vector<std::shared_ptr<storage::IStorageItem>> items;
    for (const auto& path : commandLine.Paths) {
      std::error_code error;
      auto absolute = fs::absolute(fs::path(path), error);
      // Symbolic links are followed: a link to a folder opens as a folder, and a dangling link
      // counts as missing.
      auto status = fs::status(absolute, error);
      // A file that exists but cannot be read still goes to its page, whose open path reports it.
      bool exists = !error && fs::exists(status);
      try {
        if (exists && fs::is_directory(status)) {
          items.push_back(storage::StorageFolder::GetFolderFromPathAsync(absolute.string()).Get());
          continue;
        }
        if (exists && fs::is_regular_file(status)) {
          items.push_back(storage::StorageFile::GetFileFromPathAsync(absolute.string()).Get());
          continue;
        }
      } catch (...) {
      }
      // Reached when the path is missing, is neither file nor folder, or its lookup threw. It is
      // kept as typed, not in its absolute form.
      activation->Unopened.push_back(path);
    }
    // If no path could be opened, the application still starts, with a plain launch. With one good
    // path of two, it gets a file activation holding one item, and Unopened names the other.
    if (items.empty())
      activation->Args = std::make_shared<appmodel::LaunchActivatedEventArgs>();
    else
      activation->Args = std::make_shared<appmodel::FileActivatedEventArgs>(std::move(items));
    return activation;
  });
}

}  // namespace tarvolin::app
