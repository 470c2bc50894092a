// Message boxes from plain texts: builds a platform message dialog with the caller's buttons (as many
// as the device shows: three on desktops and consoles, two elsewhere), shows it through the dialog
// queue and hands back the caller's own button record for the command the user chose.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "workflow/dialogs/IMessageBoxProvider.h"

namespace tarvolin::ui {

using workflow::CustomButton;
using workflow::IMessageBoxProvider;

class MessageBoxProvider : public IMessageBoxProvider {
 public:
  static constexpr const char* DefaultButtonText = "Ok";

  /// Reads the device type from the factory's application information.
  MessageBoxProvider();

  platform::async::Task<> ShowAsync(std::string message) override;
  platform::async::Task<> ShowAsync(std::string message, std::string title) override;
  platform::async::Task<std::shared_ptr<CustomButton>> ShowAsync(
      std::string message, std::string title, std::vector<std::shared_ptr<CustomButton>> buttons) override;

  /// The most buttons one message box shows on this device.
  static int GetMaximumButtonsCount();

 private:
  int maximumButtonsCount;
};

}  // namespace tarvolin::ui
