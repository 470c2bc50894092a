// The commands behind a teaser's tap and close elements: always executable, they run one action.
// SimpleCommand<T> hands the action the command parameter when it holds a T, else an empty T;
// SimpleCommand<> ignores the parameter. CanExecuteChanged is never raised.
#pragma once

#include <any>
#include <functional>
#include <utility>

#include "platform/core/ICommand.h"

namespace tarvolin::services::promotion::display {

template <typename T = void>
class SimpleCommand : public platform::ICommand {
 public:
  using Action = std::function<void(T)>;
  static void EmptyExecute(T) {}

  explicit SimpleCommand(Action execute = {}) : execute_(execute ? std::move(execute) : Action(&EmptyExecute)) {}

  bool CanExecute(const std::any&) override { return true; }
  void Execute(const std::any& parameter) override {
    auto typed = std::any_cast<T>(&parameter);
    execute_(typed ? *typed : T{});
  }
  platform::CommandEvent& CanExecuteChanged() override { return canExecuteChanged_; }

 private:
  Action execute_;
  platform::CommandEvent canExecuteChanged_;
};

template <>
class SimpleCommand<void> : public platform::ICommand {
 public:
  using Action = std::function<void()>;
  static void EmptyExecute() {}

  explicit SimpleCommand(Action execute = {}) : execute_(execute ? std::move(execute) : Action(&EmptyExecute)) {}

  bool CanExecute(const std::any&) override { return true; }
  void Execute(const std::any&) override { execute_(); }
  platform::CommandEvent& CanExecuteChanged() override { return canExecuteChanged_; }

 private:
  Action execute_;
  platform::CommandEvent canExecuteChanged_;
};

}  // namespace tarvolin::services::promotion::display
