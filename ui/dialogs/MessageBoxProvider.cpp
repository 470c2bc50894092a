// Awaited tasks are held in named variables: GCC 12 can destroy temporaries of a co_await expression
// twice.

#include "ui/dialogs/MessageBoxProvider.h"

#include <algorithm>

#include "foundation/application/IApplicationInfo.h"
#include "foundation/injection/Factory.h"
#include "platform/ui/MessageDialog.h"
#include "ui/dialogs/DialogService.h"

namespace tarvolin::ui {

using foundation::application::DeviceType;
using platform::async::Task;
using platform::ui::IUICommand;
using platform::ui::MessageDialog;
using platform::ui::UICommand;

// The limit is read once here and kept for the provider's lifetime.
MessageBoxProvider::MessageBoxProvider() : maximumButtonsCount(GetMaximumButtonsCount()) {}

int MessageBoxProvider::GetMaximumButtonsCount() {
  // The result is used without a null test, so the factory has to be able to supply the
  // application information before a provider is created.
  auto info = foundation::Factory::CommonFactory().GetInstance<foundation::application::IApplicationInfo>();
  switch (info->DeviceType()) {
    case DeviceType::Desktop:
    case DeviceType::Xbox:
      return 3;
    default:
      return 2;
  }
}

Task<> MessageBoxProvider::ShowAsync(std::string message) {
  return ShowAsync(std::move(message), std::string());
}

Task<> MessageBoxProvider::ShowAsync(std::string message, std::string title) {
  auto dialog = std::make_shared<MessageDialog>(std::move(message), std::move(title));
  dialog->Commands().push_back(std::make_shared<UICommand>(DefaultButtonText));
  auto shown = DialogService::DisplayAsync(dialog);
  co_await shown;
}

Task<std::shared_ptr<CustomButton>> MessageBoxProvider::ShowAsync(
    std::string message, std::string title, std::vector<std::shared_ptr<CustomButton>> buttons) {
  auto dialog = std::make_shared<MessageDialog>(std::move(message), std::move(title));
  // One command is added per record, even for a null one, so command i belongs to buttons[i]; the
  // lookup after the dialog relies on that.
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    const auto& button = buttons[i];
    // i is the position the command is about to take. With several defaults the last one reached
    // wins.
    if (button && button->IsDefault) dialog->SetDefaultCommandIndex(static_cast<std::uint32_t>(i));
    // The copy lets the command run the action without going back to the record; an empty action
    // makes the click do nothing more.
    auto action = button ? button->Action : std::function<void()>();
    dialog->Commands().push_back(std::make_shared<UICommand>(button ? button->Name : std::string(),
                                                             [action](const std::shared_ptr<IUICommand>&) {
                                                               if (action) action();
                                                             }));
    // Tested after adding: with a limit of 3, four records give commands 0 to 2 and the fourth is
    // left out.
    if (static_cast<int>(dialog->Commands().size()) >= maximumButtonsCount) break;
  }
  auto shown = DialogService::DisplayAsync(dialog);
  auto command = co_await shown;
  // No chosen command counts as the last record of the caller's list, or null for an empty list.
  // Its Action is not run here.
  if (!command) co_return buttons.empty() ? nullptr : buttons.back();
  const auto& commands = dialog->Commands();
  auto found = std::find(commands.begin(), commands.end(), command);
  if (found == commands.end()) co_return nullptr;
  // Choosing the second command gives position 1 and so buttons[1].
  auto position = static_cast<std::size_t>(found - commands.begin());
  co_return position < buttons.size() ? buttons[position] : nullptr;
}

}  // namespace tarvolin::ui
