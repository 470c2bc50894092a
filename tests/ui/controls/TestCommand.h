// A command for tests: records each parameter it runs with and answers CanExecute as told.
#pragma once

#include <any>
#include <vector>

#include "platform/core/ICommand.h"

namespace tarvolin::testing {

class TestCommand : public platform::ICommand {
 public:
  explicit TestCommand(bool canExecute = true) : canExecute_(canExecute) {}
  bool CanExecute(const std::any&) override { return canExecute_; }
  void Execute(const std::any& parameter) override { runs.push_back(parameter); }
  platform::CommandEvent& CanExecuteChanged() override { return changed_; }
  void SetCanExecute(bool value) {
    canExecute_ = value;
    changed_.Invoke(std::any(this), platform::EventArgs());
  }
  std::vector<std::any> runs;

 private:
  bool canExecute_;
  platform::CommandEvent changed_;
};

}  // namespace tarvolin::testing
