// Shows the workflow's toasts through the platform's toast notifier. A folder toast carries the launch
// argument "folderToken={token}", where the token names the folder in the future-access list; the
// application's launch code opens that folder when the toast is clicked.
#pragma once

#include <memory>
#include <string>

#include "workflow/providers/IToastProvider.h"

namespace tarvolin::workflow {

class ToastProvider final : public IToastProvider {
 public:
  static constexpr const char* FolderLaunchArgumentsPattern = "folderToken={0}";

  void ShowConvertingToast(const std::string& title) override;
  /// A null folder gives the heading-only toast.
  void ShowConvertingToast(const std::string& title,
                           const std::shared_ptr<platform::storage::IStorageFolder>& folder) override;
  void ShowToast(const std::string& text) override;

  /// The future-access token of `folder` for folder toasts: the one an earlier toast stored for the
  /// same folder when the list still holds it, else a new one. Any thread.
  static std::string FolderToken(const std::shared_ptr<platform::storage::IStorageFolder>& folder);
};

/// Shows `text` in a toast through the application's toast provider; where none is bound (a test, a
/// tool) nothing is shown. UI thread.
void SayInToast(const std::string& text);

}  // namespace tarvolin::workflow
