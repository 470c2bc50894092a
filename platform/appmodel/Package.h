// The installed application as a whole: its identity, the names shown to the user, the language its
// resources fall back to, and the folder it was installed into (its read-only content, such as the
// string resources). The running process has one current package; tests replace it to run as another
// version or from a package folder of their own.
//
// The built-in package's installed folder is, in order: the TARVOLIN_PACKAGE environment variable when
// set; for an executable in a "bin" folder (an installed build), the "lib/tarvolin" folder beside it,
// apart from the person's data in share/tarvolin; otherwise the package folder of the build tree. It
// is read at each call, so a test that points TARVOLIN_PACKAGE elsewhere gets that folder; the storage
// layer's "ms-appx:///" files live there too.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/appmodel/PackageId.h"

namespace tarvolin::platform::appmodel {

class Package {
 public:
  /// An empty `installedLocation` stands for the default folder described above.
  Package(PackageId id, std::string displayName, std::string publisherDisplayName,
          std::filesystem::path installedLocation, std::string defaultLanguage = "en");

  /// The running application's package. Any thread.
  static std::shared_ptr<const Package> Current();
  /// Replaces the current package (tests); null goes back to the built-in one. Returns the previous one.
  static std::shared_ptr<const Package> SetCurrent(std::shared_ptr<const Package> package);
  /// The package this build describes, with the version given by the build.
  static std::shared_ptr<const Package> CreateDefault();

  const PackageId& Id() const { return id_; }
  const std::string& DisplayName() const { return displayName_; }
  const std::string& PublisherDisplayName() const { return publisherDisplayName_; }
  std::filesystem::path InstalledLocation() const;
  /// The installed folder of the built-in package (see above).
  static std::filesystem::path DefaultInstalledLocation();
  /// What is wrong with the program's own files in `folder` (missing, or without its markup or texts),
  /// in words that name the folder; empty when they are there.
  static std::string CheckInstalledFiles(const std::filesystem::path& folder);
  /// The language of the resources used when none of the user's languages has a text.
  const std::string& DefaultLanguage() const { return defaultLanguage_; }

 private:
  PackageId id_;
  std::string displayName_;
  std::string publisherDisplayName_;
  std::filesystem::path installedLocation_;
  std::string defaultLanguage_;
};

}  // namespace tarvolin::platform::appmodel
