// Awaited tasks are held in named variables: GCC 12 can destroy temporaries of a co_await expression
// twice.
#include "ui/behaviors/DropItemsBehavior.h"

#include "foundation/injection/Factory.h"
#include "platform/async/Tasks.h"
#include "platform/core/Exceptions.h"
#include "platform/storage/StorageOptions.h"
#include "platform/ui/DataPackageView.h"
#include "platform/ui/markup/XamlTypeRegistry.h"
#include "workflow/models/Directory.h"
#include "workflow/models/File.h"
#include "workflow/models/FileEqualityComparer.h"
#include "workflow/resources/PackingPageResources.h"

namespace tarvolin::ui {

using namespace platform::ui;
using platform::storage::StorageItemTypes;

namespace {
const platform::ui::markup::XamlRegistration<DropItemsBehavior> dropItemsBehaviorType(
    "Tarvolin.Behaviors.DropItemsBehavior", [](auto& t) {
      // Bindings in markup have to use the property names letter for letter as they are
      // registered, "ArchiveSttings" included.
      t.Base("Tarvolin.Behaviors.Behavior")
          .Properties({&DropItemsBehavior::PackObjectsProperty, &DropItemsBehavior::ArchiveSttingsProperty});
    });

// Compares with the list as it stands now, so an item added earlier in the same drop counts as
// listed too.
bool IsListed(const PackObjectList& list, const workflow::IFile& item) {
  for (const auto& listed : list)
    if (workflow::FileEqualityComparer::Equals(listed.get(), &item)) return true;
  return false;
}
}  // namespace

const DependencyProperty* DropItemsBehavior::PackObjectsProperty() {
  static auto p = DependencyProperty::Register<std::shared_ptr<PackObjectList>, DropItemsBehavior>(
      "PackObjects", nullptr);
  return p;
}
const DependencyProperty* DropItemsBehavior::ArchiveSttingsProperty() {
  static auto p =
      DependencyProperty::Register<std::shared_ptr<workflow::CreateArchiveSettings>, DropItemsBehavior>(
          "ArchiveSttings", nullptr);
  return p;
}

DropItemsBehavior::DropItemsBehavior() {
  auto& factory = foundation::Factory::CommonFactory();
  // The toast provider is optional: without a binding the pointer stays null and OnDropAsync skips
  // listed items without a message.
  if (factory.IsBindingExist<workflow::IToastProvider>())
    toastProvider_ = factory.GetInstance<workflow::IToastProvider>();
}

// The Drop handler holds this behavior's address, so it has to go before the behavior does; after
// a detach or Abandon the element is null and there is nothing to remove.
DropItemsBehavior::~DropItemsBehavior() {
  if (auto element = AssociatedElement()) {
    element->DragOver.Remove(dragOverToken_);
    element->Drop.Remove(dropToken_);
  }
}

std::shared_ptr<PackObjectList> DropItemsBehavior::PackObjects() const {
  return Get<std::shared_ptr<PackObjectList>>(PackObjectsProperty());
}
void DropItemsBehavior::SetPackObjects(std::shared_ptr<PackObjectList> value) {
  SetValue(PackObjectsProperty(), std::any(std::move(value)));
}
std::shared_ptr<workflow::CreateArchiveSettings> DropItemsBehavior::ArchiveSttings() const {
  return Get<std::shared_ptr<workflow::CreateArchiveSettings>>(ArchiveSttingsProperty());
}
void DropItemsBehavior::SetArchiveSttings(std::shared_ptr<workflow::CreateArchiveSettings> value) {
  SetValue(ArchiveSttingsProperty(), std::any(std::move(value)));
}

void DropItemsBehavior::OnAttached() {
  auto element = AssociatedElement();
  // The platform delivers a drop only after an operation was accepted during the drag. Anything is
  // accepted here; OnDropAsync sorts out content without files or folders.
  dragOverToken_ = element->DragOver.Add(
      [](const std::any&, DragEventArgs& args) { args.AcceptedOperation = DataPackageOperation::Copy; });
  dropToken_ = element->Drop.Add([this](const std::any&, DragEventArgs& args) {
    // The data view is taken from the arguments at once and passed by value, because the coroutine
    // can go on after the event has returned.
    auto drop = OnDropAsync(args.DataView);
    platform::async::FireAndForget(drop);
  });
}

void DropItemsBehavior::OnDetaching() {
  auto element = AssociatedElement();
  element->DragOver.Remove(dragOverToken_);
  element->Drop.Remove(dropToken_);
  dragOverToken_ = dropToken_ = 0;
}

platform::async::Task<> DropItemsBehavior::OnDropAsync(std::shared_ptr<DataPackageView> data) {
  // The behavior stays alive until the drop is handled, even if its element lets it go meanwhile.
  auto self = std::static_pointer_cast<DropItemsBehavior>(SharedFromThis());
  int alreadyListed = 0;
  if (!data || !data->Contains(StandardDataFormats::StorageItems())) co_return;
  auto itemsTask = data->GetStorageItemsAsync();
  auto items = co_await itemsTask;
  if (items.empty()) co_return;
  // Both are read once and held by shared pointers, so rebinding the properties during a later
  // await does not redirect the rest of the drop.
  auto list = PackObjects();
  auto settings = ArchiveSttings();
  // Both lists change together or not at all.
  if (!list || !settings) throw platform::InvalidOperationException("The drop has no packing list to fill.");
  for (const auto& item : items) {
    if (!item) continue;
    if (item->IsOfType(StorageItemTypes::File)) {
      auto propertiesTask = item->GetBasicPropertiesAsync();
      auto properties = co_await propertiesTask;
      auto file = std::make_shared<workflow::File>();
      file->SetName(item->Name());
      file->SetPath(item->Path());
      file->SetSize(properties.Size);
      file->SetType(workflow::StorageType::File);
      // Checked after the size was awaited, with no await between here and the append, so another
      // drop on the UI thread cannot add the same file in between.
      if (IsListed(*list, *file)) {
        ++alreadyListed;
        continue;
      }
      list->Append(file);
      settings->ItemsForCompression().push_back(item);
    } else if (item->IsOfType(StorageItemTypes::Folder)) {
      auto folder = std::make_shared<workflow::Directory>();
      folder->SetName(item->Name());
      folder->SetPath(item->Path());
      folder->SetType(workflow::StorageType::Folder);
      if (IsListed(*list, *folder)) {
        ++alreadyListed;
        continue;
      }
      // Each folder goes in front of the one before: dropping A then B gives B, A in the list but
      // A, B in the settings, so positions in the two must not be matched.
      list->InsertAt(0, folder);
      settings->ItemsForCompression().push_back(item);
    }
  }
  if (alreadyListed >= 1 && toastProvider_) {
    // With 3 items dropped and 3 already listed, the text for all of them is shown; with 1 or 2
    // listed it is the text for some, and with 0 there is no toast.
    toastProvider_->ShowToast(alreadyListed == static_cast<int>(items.size())
                                  ? workflow::PackingPageResources::ItemsHasAddedText()
                                  : workflow::PackingPageResources::SomeItemsHasAddedText());
  }
}

}  // namespace tarvolin::ui
