/*
 * Serves two commands that take an Operation as their parameter. Copying finishes at once on the
 * clipboard, while sharing runs as a coroutine that looks the file up by its stored token, then
 * either records it as deleted or passes it to the share provider and opens the share panel. Each
 * command's can-execute test matches the guard at the start of its method, so the two have to
 * change together.
 */
#include "workflow/viewmodels/RecentOperationsViewModel.h"

#include "platform/async/Tasks.h"
#include "platform/storage/StorageApplicationPermissions.h"
#include "platform/storage/StorageFile.h"
#include "platform/system/Clipboard.h"
#include "platform/system/DataPackage.h"
#include "platform/system/DataTransferManager.h"
#include "workflow/providers/GoogleAnalyticsProvider.h"
#include "workflow/providers/RecentProvider.h"
#include "workflow/providers/ShareProvider.h"

namespace tarvolin::workflow {

using platform::async::Task;

RecentOperationsViewModel::RecentOperationsViewModel() {
  static const bool registered = [] {
    using platform::ui::PropertyAccessors;
    using Command = std::shared_ptr<platform::ICommand>;
    RegisterBindings<RecentOperationsViewModel>();
    PropertyAccessors::Register<RecentOperationsViewModel, Command>(
        "CopyOperationCommand", [](RecentOperationsViewModel& m) { return m.CopyOperationCommand(); });
    PropertyAccessors::Register<RecentOperationsViewModel, Command>(
        "ShareOperationFileCommand", [](RecentOperationsViewModel& m) { return m.ShareOperationFileCommand(); });
    PropertyAccessors::Register<RecentOperationsViewModel, bool>(
        "IsCopiedToClip", [](RecentOperationsViewModel& m) { return m.IsCopiedToClip(); },
        [](RecentOperationsViewModel& m, bool v) { m.SetIsCopiedToClip(v); });
    return true;
  }();
  (void)registered;
  // Both need a chosen entry: with none (an empty list, nothing selected) their buttons are disabled.
  copyOperationCommand_ = std::make_shared<RelayCommandOf<std::shared_ptr<Operation>>>(
      [this](std::shared_ptr<Operation> operation) { CopyOperationExecute(operation); },
      [](const std::shared_ptr<Operation>& operation) { return operation && !operation->Path().empty(); });
  // RelayCommandOf hands over a null pointer when the parameter holds no Operation pointer, so the
  // test checks the pointer before reading the token.
  shareOperationFileCommand_ = std::make_shared<RelayCommandOf<std::shared_ptr<Operation>>>(
      [this](std::shared_ptr<Operation> operation) {
        auto sharing = ShareOperationFileExecute(std::move(operation));
        platform::async::FireAndForget(sharing);
      },
      [](const std::shared_ptr<Operation>& operation) { return operation && !operation->FileToken().empty(); });
}

void RecentOperationsViewModel::CopyOperationExecute(const std::shared_ptr<Operation>& operation) {
  if (!operation || operation->Path().empty()) return;
  platform::system::DataPackage package;
  package.SetText(operation->Path());
  platform::system::Clipboard::SetContent(package);
  // Announced even when the flag is already true, so a second copy raises the event again.
  isCopiedToClip_ = true;
  RaisePropertyChanged("IsCopiedToClip");
}

Task<> RecentOperationsViewModel::ShareOperationFileExecute(std::shared_ptr<Operation> operation) {
  auto self = KeepAlive(this);
  if (!operation || operation->FileToken().empty()) co_return;
  std::shared_ptr<platform::storage::StorageFile> file;
  // co_await is not allowed inside a catch handler, so the handler only sets this flag and the
  // list update follows after it.
  bool missing = false;
  try {
    auto getting = platform::storage::StorageApplicationPermissions::FutureAccessList()->GetFileAsync(
        operation->FileToken());
    file = co_await getting;
  } catch (const std::exception&) {
    missing = true;
  }
  if (missing) {
    operation->SetIsFileDeleted(true);
    auto updating = RecentProvider::Instance().UpdateSomeElement(operation);
    co_await updating;
  }
  // Also stops for an entry marked deleted by an earlier attempt, and for a lookup that gave no
  // file without throwing.
  if (operation->IsFileDeleted() || !file) co_return;
  // The provider gets the file before the share panel opens, so the content is in place when the
  // panel asks for it.
  ShareProvider::Instance().SetShareArchive(file);
  platform::system::DataTransferManager::GetForCurrentView().ShowShareUI();
  GoogleAnalyticsProvider::Instance().SendTarvolinEvent("Event share file from tiles button");
}

}  // namespace tarvolin::workflow
