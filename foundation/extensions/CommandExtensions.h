// Null-safe use of commands: asking a missing command gives false, executing it does nothing, and a
// command runs only when it says it can.
#pragma once

#include <any>
#include <memory>

#include "platform/core/ICommand.h"

namespace tarvolin::foundation {

class CommandExtensions {
 public:
  static bool SafeCanExecute(platform::ICommand* command, const std::any& parameter) {
    return command != nullptr && command->CanExecute(parameter);
  }
  static bool SafeCanExecute(const std::shared_ptr<platform::ICommand>& command, const std::any& parameter) {
    return SafeCanExecute(command.get(), parameter);
  }

  static void SafeExecute(platform::ICommand* command, const std::any& parameter) {
    if (command != nullptr && command->CanExecute(parameter)) command->Execute(parameter);
  }
  static void SafeExecute(const std::shared_ptr<platform::ICommand>& command, const std::any& parameter) {
    SafeExecute(command.get(), parameter);
  }
};

}  // namespace tarvolin::foundation
