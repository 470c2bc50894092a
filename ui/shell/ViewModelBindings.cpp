// What the pages' markup creates and binds beyond the view models' own properties: the page view
// models themselves (each page's markup makes its own), the recent-operations view model of the main
// page, and the items the lists show (recent operations, archive entries and packing items).
#include <chrono>
#include <cstdint>
#include <ctime>
#include <optional>

#include "platform/ui/PropertyAccessors.h"
#include "platform/ui/markup/XamlTypeRegistry.h"
#include "ui/converters/TextConverters.h"
#include "workflow/models/File.h"
#include "workflow/models/IFile.h"
#include "workflow/models/Operation.h"
#include "workflow/viewmodels/LocalDateText.h"
#include "workflow/viewmodels/MainViewModel.h"
#include "workflow/viewmodels/PackingViewModel.h"
#include "workflow/viewmodels/RecentOperationsViewModel.h"
#include "workflow/viewmodels/UnpackingViewModel.h"

namespace tarvolin::ui::shell {

namespace {
using namespace workflow;
using platform::ui::PropertyAccessors;
using platform::ui::markup::XamlRegistration;

const XamlRegistration<MainViewModel> mainViewModelType("Tarvolin.ViewModels.MainViewModel", [](auto&) {});
const XamlRegistration<PackingViewModel> packingViewModelType("Tarvolin.ViewModels.PackingViewModel",
                                                             [](auto&) {});
const XamlRegistration<UnpackingViewModel> unpackingViewModelType("Tarvolin.ViewModels.UnpackingViewModel",
                                                                 [](auto&) {});
const XamlRegistration<RecentOperationsViewModel> recentOperationsViewModelType(
    "Tarvolin.ViewModels.RecentOperationsViewModel", [](auto&) {});

const bool viewModelAccessorsRegistered = [] {
  using Command = std::shared_ptr<platform::ICommand>;
  PropertyAccessors::Register<RecentOperationsViewModel, Command>(
      "CopyOperationCommand", [](RecentOperationsViewModel& m) { return m.CopyOperationCommand(); });
  PropertyAccessors::Register<RecentOperationsViewModel, Command>(
      "ShareOperationFileCommand",
      [](RecentOperationsViewModel& m) { return m.ShareOperationFileCommand(); });

  // The packing list as the list view takes it: the sorted view of the packing items.
  PropertyAccessors::Register<PackingViewModel, std::shared_ptr<platform::ui::IBindableVector>>(
      "PackingItems", [](PackingViewModel& m) -> std::shared_ptr<platform::ui::IBindableVector> {
        return m.ShownItems();
      });

  // How many items there are to pack, announced with every change: the drop hint shows while it is 0.
  PropertyAccessors::Register<PackingViewModel::ItemList, std::uint64_t>(
      "Count", [](PackingViewModel::ItemList& items) { return static_cast<std::uint64_t>(items.Size()); });

  // Check boxes hold an optional flag (ticked, clear or unknown); the view models a plain one.
  auto flag = [](const std::any& value) {
    if (auto optional = std::any_cast<std::optional<bool>>(&value)) return optional->value_or(false);
    if (auto plain = std::any_cast<bool>(&value)) return *plain;
    return false;
  };
  PropertyAccessors::Register<PackingViewModel, std::any>(
      "PasswordChecked",
      [](PackingViewModel& m) { return std::any(std::optional<bool>(m.IsPasswordNeed())); },
      [flag](PackingViewModel& m, std::any value) { m.SetIsPasswordNeed(flag(value)); });
  PropertyAccessors::Register<UnpackingViewModel, std::any>(
      "SubFolderChecked",
      [](UnpackingViewModel& m) { return std::any(std::optional<bool>(m.IsUnpackToSubFolder())); },
      [flag](UnpackingViewModel& m, std::any value) { m.SetIsUnpackToSubFolder(flag(value)); });

  PropertyAccessors::Register<Operation, std::string>("Name", [](Operation& o) { return o.Name(); });
  PropertyAccessors::Register<Operation, std::string>("Path", [](Operation& o) { return o.Path(); });
  PropertyAccessors::Register<Operation, std::string>("Date", [](Operation& o) { return o.Date(); });
  PropertyAccessors::Register<Operation, std::string>("Size", [](Operation& o) { return o.Size(); });

  PropertyAccessors::Register<IFile, std::string>("Name", [](IFile& f) { return f.Name(); });
  PropertyAccessors::Register<IFile, std::string>("Path", [](IFile& f) { return f.Path(); });
  // What a list shows for an entry: a folder ends with a slash, as in a file manager.
  PropertyAccessors::Register<IFile, std::string>(
      "DisplayName", [](IFile& f) { return f.Type() == StorageType::Folder ? f.Name() + "/" : f.Name(); });
  // The kind of an entry by a symbol, and a file's size (a folder shows none).
  PropertyAccessors::Register<IFile, std::string>(
      "KindSymbol", [](IFile& f) { return std::string(f.Type() == StorageType::Folder ? "\u25B8" : "\u00B7"); });
  PropertyAccessors::Register<IFile, std::string>("SizeText", [](IFile& f) {
    auto file = dynamic_cast<File*>(&f);
    if (!file || f.Type() == StorageType::Folder) return std::string();
    auto text = UlongToSizeConverter().Convert(std::any(file->Size()), typeid(std::string), {}, {});
    auto shown = std::any_cast<std::string>(&text);
    return shown ? *shown : std::string();
  });
  // When a file was last changed, where the archive says, in the local time zone.
  PropertyAccessors::Register<IFile, std::string>("ModifiedText", [](IFile& f) {
    auto file = dynamic_cast<File*>(&f);
    // A time no clock can hold (a damaged header's) shows nothing.
    constexpr std::int64_t kFarthest = 100LL * 365 * 24 * 3600 * 100;  // ten thousand years
    if (!file || !file->Modified() || *file->Modified() > kFarthest || *file->Modified() < -kFarthest) return std::string();
    return LocalDateText::Format(std::chrono::system_clock::from_time_t(static_cast<std::time_t>(*file->Modified())),
                                 "dd MMM yyyy HH:mm");
  });
  return true;
}();
}  // namespace

}  // namespace tarvolin::ui::shell
