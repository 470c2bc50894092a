// Awaited tasks are held in named variables: GCC 12 can destroy temporaries of a co_await expression
// twice.
#include "ui/behaviors/RecentAttachedFlyoutBehavior.h"

#include "platform/async/Tasks.h"
#include "platform/storage/StorageApplicationPermissions.h"
#include "platform/storage/StorageFile.h"
#include "platform/ui/Flyout.h"
#include "platform/ui/InputEventArgs.h"
#include "platform/ui/markup/XamlTypeRegistry.h"
#include "workflow/models/Operation.h"
#include "workflow/providers/RecentProvider.h"

namespace tarvolin::ui {

using namespace platform::ui;

namespace {
const platform::ui::markup::XamlRegistration<RecentAttachedFlyoutBehavior> recentAttachedFlyoutBehaviorType(
    "Tarvolin.Behaviors.RecentAttachedFlyoutBehavior", [](auto& t) {
      // Only DeleteCommand is listed here; the other members of the markup type come from the base
      // it names.
      t.Base("Tarvolin.Behaviors.Behavior").Properties({&RecentAttachedFlyoutBehavior::DeleteCommandProperty});
    });
}  // namespace

const DependencyProperty* RecentAttachedFlyoutBehavior::DeleteCommandProperty() {
  static auto p = DependencyProperty::Register<std::shared_ptr<platform::ICommand>, RecentAttachedFlyoutBehavior>(
      "DeleteCommand", nullptr);
  return p;
}

RecentAttachedFlyoutBehavior::~RecentAttachedFlyoutBehavior() {
  // The tap handler captures this, so it must not outlive the behavior. The element can already be
  // gone here, hence the null test.
  if (auto grid = AssociatedElement()) grid->Tapped.Remove(token_);
}

std::shared_ptr<platform::ICommand> RecentAttachedFlyoutBehavior::DeleteCommand() const {
  return Get<std::shared_ptr<platform::ICommand>>(DeleteCommandProperty());
}
void RecentAttachedFlyoutBehavior::SetDeleteCommand(std::shared_ptr<platform::ICommand> value) {
  SetValue(DeleteCommandProperty(), std::any(std::move(value)));
}

void RecentAttachedFlyoutBehavior::OnAttached() {
  token_ = AssociatedElement()->Tapped.Add([this](const std::any&, TappedRoutedEventArgs&) {
    // The handler returns at the first suspension, and the rest of the tap runs on without anyone
    // waiting for it.
    auto tap = OnGridTappedAsync();
    platform::async::FireAndForget(tap);
  });
}

void RecentAttachedFlyoutBehavior::OnDetaching() {
  AssociatedElement()->Tapped.Remove(token_);
  token_ = 0;
}

platform::async::Task<> RecentAttachedFlyoutBehavior::OnGridTappedAsync() {
  // The behavior and its tile stay alive until the tap is handled.
  auto self = std::static_pointer_cast<RecentAttachedFlyoutBehavior>(SharedFromThis());
  auto* element = AssociatedElement();
  if (!element) co_return;
  auto grid = std::dynamic_pointer_cast<Grid>(element->SharedFromThis());
  if (!grid) co_return;
  // A local copy, because held points into it and must stay valid; the tile's data context can be
  // replaced while the file is looked up.
  const auto context = grid->DataContext();
  const auto* held = std::any_cast<std::shared_ptr<workflow::Operation>>(&context);
  if (!held || !*held) co_return;
  auto operation = *held;
  // Without a token there is nothing to look up, and the operation's own deleted flag alone
  // decides below.
  if (!operation->FileToken().empty()) {
    bool missing = false;
    try {
      auto lookup = platform::storage::StorageApplicationPermissions::FutureAccessList()->GetFileAsync(
          operation->FileToken());
      auto file = co_await lookup;
      missing = !file;
    } catch (...) {
      // Whatever the reason (an unknown token, a file moved or deleted), the file cannot be reached.
      missing = true;
    }
    // The failure is carried out of the try in a flag because C++ does not allow co_await inside a
    // catch handler.
    if (missing) {
      // The mark is set before the update so that the provider receives the operation already
      // marked.
      operation->SetIsFileDeleted(true);
      auto updating = workflow::RecentProvider::Instance().UpdateSomeElement(operation);
      co_await updating;
    }
  }
  // Tests the stored flag, not missing, so an entry marked on an earlier tap takes this path too.
  // With no command, or one that refuses, the tap ends here and no flyout opens.
  if (operation->IsFileDeleted()) {
    const std::any parameter(operation);
    if (auto command = DeleteCommand(); command && command->CanExecute(parameter)) command->Execute(parameter);
    co_return;
  }
  // A tile taken away while its file was looked up gets no flyout.
  if (AssociatedObject() != grid.get()) co_return;
  Flyout::ShowAttachedFlyout(grid);
}

}  // namespace tarvolin::ui
