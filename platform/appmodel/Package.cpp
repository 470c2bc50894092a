/*
 * Describes the running application and finds the folder of its read-only files. Current builds
 * the default package on first use and shares it until SetCurrent replaces it. The default package
 * stores no folder, so InstalledLocation works it out again at each call, from the environment,
 * the place of the executable or the build's own folder.
 */
#include "platform/appmodel/Package.h"

#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <system_error>
#include <utility>

namespace tarvolin::platform::appmodel {

namespace {

constexpr const char* kIdentityName = "DeriziVazoviz.Brimlet";
constexpr const char* kPublisher = "CN=DeriziVazoviz";
constexpr const char* kPublisherId = "4n8xq2v7r1k6e";
constexpr const char* kDisplayName = "Tarvolin";
constexpr const char* kPublisherDisplayName = "DeriziVazoviz";

std::mutex currentMutex;
std::shared_ptr<const Package> current;

}  // namespace

std::filesystem::path Package::DefaultInstalledLocation() {
  // A variable that is set but empty counts as not set.
  if (const char* dir = std::getenv("TARVOLIN_PACKAGE"); dir != nullptr && *dir != '\0') return dir;
  std::error_code error;
  auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) {
    // An installed build keeps its own files apart from the person's data (which, with the prefix
    // ~/.local, lives in ~/.local/share/tarvolin): in the prefix's lib/tarvolin.
    auto bin = executable.parent_path();
    // For example, /opt/app/bin/tarvolin leads to /opt/app/lib/tarvolin. An executable in any
    // other folder, or a link that cannot be read, falls through to the build's folder.
    if (bin.filename() == "bin") return bin.parent_path() / "lib" / "tarvolin";
  }
  return TARVOLIN_BUILD_PACKAGE_DIR;
}

std::string Package::CheckInstalledFiles(const std::filesystem::path& folder) {
  std::error_code error;
  // With the error code a failed query does not throw; it counts as a missing folder and is
  // reported as text.
  if (!std::filesystem::is_directory(folder, error))
    return "The program's own files are missing: there is no folder " + folder.string() +
           ". Install Tarvolin again (scripts/run does).";
  for (const char* needed : {"App.xaml", "Strings"}) {
    if (!std::filesystem::exists(folder / needed, error))
      return "The program's own files in " + folder.string() + " are damaged: " + needed +
             " is missing. Install Tarvolin again (scripts/run does).";
  }
  return {};
}

std::filesystem::path Package::InstalledLocation() const {
  return installedLocation_.empty() ? DefaultInstalledLocation() : installedLocation_;
}

Package::Package(PackageId id, std::string displayName, std::string publisherDisplayName,
                 std::filesystem::path installedLocation, std::string defaultLanguage)
    : id_(std::move(id)),
      displayName_(std::move(displayName)),
      publisherDisplayName_(std::move(publisherDisplayName)),
      installedLocation_(std::move(installedLocation)),
      defaultLanguage_(std::move(defaultLanguage)) {}

std::shared_ptr<const Package> Package::CreateDefault() {
  PackageId id;
  id.Name = kIdentityName;
  // The build must supply a version of one to four numeric parts; anything else throws
  // FormatException out of the first call of Current.
  id.Version = PackageVersion::Parse(TARVOLIN_VERSION);
  id.Publisher = kPublisher;
  id.PublisherId = kPublisherId;
  id.FamilyName = id.Name + "_" + id.PublisherId;
  return std::make_shared<const Package>(std::move(id), kDisplayName, kPublisherDisplayName,
                                         std::filesystem::path());
}

std::shared_ptr<const Package> Package::Current() {
  std::lock_guard lock(currentMutex);
  if (!current) current = CreateDefault();
  return current;
}

std::shared_ptr<const Package> Package::SetCurrent(std::shared_ptr<const Package> package) {
  std::lock_guard lock(currentMutex);
  // The result is null when no package had been built or set yet. Passing it back later is still
  // right, since null makes Current build the default again.
  return std::exchange(current, std::move(package));
}

}  // namespace tarvolin::platform::appmodel
