// The command interface bound to buttons and menu items: a command says whether it can run with a
// parameter, runs with it, and announces when its answer to CanExecute may have changed. Parameters are
// `std::any` (empty when the caller has none); what a command does with them is its own affair.
#pragma once

#include <any>

#include "platform/core/Event.h"
#include "platform/core/EventArgs.h"

namespace tarvolin::platform {

/// Raised with the command (as `ICommand*` in the sender) and EventArgs::Empty().
using CommandEvent = Event<const std::any&, const EventArgs&>;

class ICommand {
 public:
  virtual ~ICommand() = default;
  virtual bool CanExecute(const std::any& parameter) = 0;
  virtual void Execute(const std::any& parameter) = 0;
  /// Raised on the thread that decides the answer may have changed.
  virtual CommandEvent& CanExecuteChanged() = 0;
};

}  // namespace tarvolin::platform
