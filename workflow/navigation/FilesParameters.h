// The parameter of a navigation to the packing or unpacking page: the user's items in the order they
// were picked or handed over, the name of the first one for a file activation, and whether the
// unpacking page extracts as soon as the archive is open. Files handed over to the window are
// remembered in the access list off the UI thread while their page already shows: until Remembered()
// completes (on the UI thread that started it), Files() is empty.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/serialization/Contract.h"
#include "platform/async/Task.h"
#include "platform/async/TaskCompletionSource.h"
#include "platform/storage/IStorageItem.h"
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
  /// The items handed over when the access list could not take them (the data folder is full, or
  /// can't be written): Files() stays empty and the page works on these for this run. `problem` says
  /// why; `dataFolderFull` when it is a full disk. Never kept in the navigation history. UI thread.
  const std::vector<std::shared_ptr<platform::storage::IStorageItem>>& Unremembered() const { return unremembered_; }
  const std::string& RememberProblem() const { return rememberProblem_; }
  bool IsDataFolderFull() const { return dataFolderFull_; }
  void SetUnremembered(std::vector<std::shared_ptr<platform::storage::IStorageItem>> items, std::string problem,
                       bool dataFolderFull) {
    unremembered_ = std::move(items);
    rememberProblem_ = std::move(problem);
    dataFolderFull_ = dataFolderFull;
  }

 private:
  std::vector<FileInfo> files_;
  std::optional<std::string> folderName_;
  bool isAutoUnpacking_ = false;
  platform::async::Task<> remembered_;
  platform::async::TaskCompletionSource<> settled_;
  std::vector<std::shared_ptr<platform::storage::IStorageItem>> unremembered_;
  std::string rememberProblem_;
  bool dataFolderFull_ = false;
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
