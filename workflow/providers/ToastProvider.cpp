#include "workflow/providers/ToastProvider.h"

#include <mutex>

#include "foundation/injection/Factory.h"
#include "platform/storage/StorageApplicationPermissions.h"
#include "platform/system/ToastNotificationManager.h"
#include "workflow/resources/CommonResources.h"

namespace tarvolin::workflow {

namespace {

using platform::system::ToastNotification;
using platform::system::ToastTemplateType;

// Marks the list entries that folder toasts made, so that the next toast for the same folder finds
// its token again (also in a later run) instead of adding one entry per toast to the list.
constexpr const char* FolderTokenMetadataPrefix = "toast-folder:";

void Show(std::shared_ptr<ToastNotification> toast) {
  platform::system::ToastNotificationManager::CreateToastNotifier().Show(toast);
}

}  // namespace

void SayInToast(const std::string& text) {
  auto& factory = foundation::Factory::CommonFactory();
  if (factory.IsBindingExist<IToastProvider>()) factory.GetInstance<IToastProvider>()->ShowToast(text);
}

void ToastProvider::ShowToast(const std::string& text) {
  auto toast = std::make_shared<ToastNotification>(ToastTemplateType::ToastText01);
  toast->SetText(0, text);
  Show(std::move(toast));
}

void ToastProvider::ShowConvertingToast(const std::string& title) {
  auto toast = std::make_shared<ToastNotification>(ToastTemplateType::ToastText02);
  toast->SetText(0, title);
  Show(std::move(toast));
}

void ToastProvider::ShowConvertingToast(const std::string& title,
                                        const std::shared_ptr<platform::storage::IStorageFolder>& folder) {
  if (!folder) {
    ShowConvertingToast(title);
    return;
  }
  auto token = FolderToken(folder);
  auto toast = std::make_shared<ToastNotification>(ToastTemplateType::ToastText02);
  toast->SetText(0, title);
  toast->SetText(1, CommonResources::ClickToOpenFolderLabel());
  toast->SetKeyText(1, CommonResources::EnterToOpenFolderLabel());
  std::string launch = FolderLaunchArgumentsPattern;
  launch.replace(launch.find("{0}"), 3, token);
  toast->SetLaunch(std::move(launch));
  Show(std::move(toast));
}

std::string ToastProvider::FolderToken(const std::shared_ptr<platform::storage::IStorageFolder>& folder) {
  static std::mutex mutex;
  auto list = platform::storage::StorageApplicationPermissions::FutureAccessList();
  if (folder->Path().empty()) return list->Add(folder);
  const std::string metadata = FolderTokenMetadataPrefix + folder->Path();
  // One lookup-or-add at a time, so two toasts for one folder cannot both add a token.
  std::lock_guard lock(mutex);
  for (const auto& entry : list->Entries())
    if (entry.Metadata == metadata && list->ContainsItem(entry.Token)) return entry.Token;
  return list->Add(folder, metadata);
}

}  // namespace tarvolin::workflow
