// Commands whose work is a callback: RelayCommand ignores its parameter, RelayCommandOf<T> hands the
// parameter over as a T. Both run only when their can-execute callback (when given) allows it, and
// announce a changed answer when their owner calls RaiseCanExecuteChanged. UI-thread objects.
#pragma once

#include <any>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/core/EventArgs.h"
#include "platform/core/ICommand.h"

namespace tarvolin::workflow {

class RelayCommand final : public platform::ICommand {
 public:
  explicit RelayCommand(std::function<void()> execute, std::function<bool()> canExecute = {})
      : execute_(std::move(execute)), canExecute_(std::move(canExecute)) {}

  bool CanExecute(const std::any&) override { return !canExecute_ || canExecute_(); }
  void Execute(const std::any& parameter) override {
    if (CanExecute(parameter) && execute_) execute_();
  }
  platform::CommandEvent& CanExecuteChanged() override { return canExecuteChanged_; }
  void RaiseCanExecuteChanged() {
    canExecuteChanged_.Invoke(std::any(static_cast<platform::ICommand*>(this)), platform::EventArgs::Empty());
  }

 private:
  std::function<void()> execute_;
  std::function<bool()> canExecute_;
  platform::CommandEvent canExecuteChanged_;
};

template <typename T>
class RelayCommandOf final : public platform::ICommand {
 public:
  explicit RelayCommandOf(std::function<void(T)> execute, std::function<bool(T)> canExecute = {})
      : execute_(std::move(execute)), canExecute_(std::move(canExecute)) {}

  /// The parameter as a T: the parameter itself for std::any, the held T, a flag from the texts "true" and "false" (markup gives texts),
  /// and T's default for nothing or anything else.
  static T ParameterOf(const std::any& parameter) {
    if constexpr (std::is_same_v<T, std::any>) return parameter;
    if (auto* value = std::any_cast<T>(&parameter)) return *value;
    if constexpr (std::is_same_v<T, bool>) {
      if (auto* text = std::any_cast<std::string>(&parameter)) {
        std::string lower;
        for (char c : *text) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        return lower == "true";
      }
    }
    return T{};
  }

  bool CanExecute(const std::any& parameter) override { return !canExecute_ || canExecute_(ParameterOf(parameter)); }
  void Execute(const std::any& parameter) override {
    if (CanExecute(parameter) && execute_) execute_(ParameterOf(parameter));
  }
  platform::CommandEvent& CanExecuteChanged() override { return canExecuteChanged_; }
  void RaiseCanExecuteChanged() {
    canExecuteChanged_.Invoke(std::any(static_cast<platform::ICommand*>(this)), platform::EventArgs::Empty());
  }

 private:
  std::function<void(T)> execute_;
  std::function<bool(T)> canExecute_;
  platform::CommandEvent canExecuteChanged_;
};

}  // namespace tarvolin::workflow
