// The parameter of a navigation to the packing or unpacking page: the user's items in the order they
// were picked or handed over, the name of the first one for a file activation, and whether the
// unpacking page extracts as soon as the archive is open. Files handed over to the window are
// remembered in the access list off the UI thread while their page already shows: until Remembered()
// completes (on the UI thread that started it), Files() is empty.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "foundation/serialization/Contract.h"
#include "platform/async/Task.h"
#include "platform/async/TaskCompletionSource.h"
#include "workflow/navigation/FileInfo.h"
#include "workflow/navigation/NavigationParameters.h"

namespace tarvolin::workflow {

class FilesParameters : public NavigationParameters {
 public:
  FilesParameters() = default;
  explicit FilesParameters(std::vector<FileInfo> files) : files_(std::move(files)) {}
  FilesParameters(std::vector<FileInfo> files, std::string folderName, bool isAutoUnpacking)
      : files_(std::move(files)), folderName_(std::move(folderName)), isAutoUnpacking_(isAutoUnpacking) {}

  const std::vector<FileInfo>& Files() const { return files_; }
  std::vector<FileInfo>& Files() { return files_; }
  /// Absent unless the application was activated with files.
  const std::optional<std::string>& FolderName() const { return folderName_; }
  void SetFolderName(std::optional<std::string> value) { folderName_ = std::move(value); }
  bool IsAutoUnpacking() const { return isAutoUnpacking_; }
  void SetIsAutoUnpacking(bool value) { isAutoUnpacking_ = value; }
  /// The write that fills Files(); not valid when they were there from the start. Never kept in the
  /// navigation history.
  const platform::async::Task<>& Remembered() const { return remembered_; }
  void SetRemembered(platform::async::Task<> value) { remembered_ = std::move(value); }
  /// Completes once the page these parameters were handed to is done with them up to its run: the
  /// automatic unpack has started, or the page opened nothing to unpack (refused, left, no archive).
  /// A hand-over waits for the one before it this way. Never kept in the navigation history. UI thread.
  platform::async::Task<> Settled() const { return settled_.GetTask(); }
  void Settle() const { settled_.TrySetResult(); }

 private:
  std::vector<FileInfo> files_;
  std::optional<std::string> folderName_;
  bool isAutoUnpacking_ = false;
  platform::async::Task<> remembered_;
  platform::async::TaskCompletionSource<> settled_;
};

inline void DescribeContract(foundation::serialization::Contract<FilesParameters>& c) {
  c.Base<NavigationParameters>()
      .Name("FilesParameters", "Tarvolin.ViewModels.Navigation.Parameters")
      .Property(
          "Files", [](const FilesParameters& p) { return p.Files(); },
          [](FilesParameters& p, std::vector<FileInfo> files) { p.Files() = std::move(files); })
      .Property("FolderName", &FilesParameters::FolderName, &FilesParameters::SetFolderName)
      .Property("IsAutoUnpacking", &FilesParameters::IsAutoUnpacking, &FilesParameters::SetIsAutoUnpacking);
}

}  // namespace tarvolin::workflow
