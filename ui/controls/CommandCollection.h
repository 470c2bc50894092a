// Several commands bundled into one: CommandItem wraps one command with its own parameter (an element,
// so markup can bind it), and CommandCollection is a list of items that is itself a command. The
// collection asks every item, combining the answers by CanExecuteMode, and runs the items that
// answered yes at the latest CanExecute.
#pragma once

#include <any>
#include <memory>
#include <vector>

#include "platform/core/ICommand.h"
#include "platform/ui/FrameworkElement.h"
#include "platform/ui/ObservableCollection.h"

namespace tarvolin::ui {

enum class CollectionCanExecuteMode { Any = 0, All = 1 };

class CommandItem : public platform::ui::FrameworkElement, public platform::ICommand {
 public:
  static const platform::ui::DependencyProperty* CommandProperty();
  static const platform::ui::DependencyProperty* CommandParameterProperty();

  CommandItem();
  std::shared_ptr<platform::ICommand> Command() const;
  void SetCommand(std::shared_ptr<platform::ICommand> command);
  std::any CommandParameter() const { return GetValue(CommandParameterProperty()); }
  void SetCommandParameter(std::any value) { SetValue(CommandParameterProperty(), value); }
  /// Run the command on the thread pool instead of the calling thread.
  bool IsAsync = false;

  bool CanExecute(const std::any& parameter) override;
  /// Runs the command with the item's parameter (or `parameter` when it has none); no CanExecute test.
  void Execute(const std::any& parameter) override;
  platform::CommandEvent& CanExecuteChanged() override { return canExecuteChanged_; }
  void Invoke();
  /// Raised after each Execute, with the item as sender (on the pool thread for an asynchronous item).
  platform::Event<const std::any&, const platform::EventArgs&> CommandInvoked;

 private:
  void OnCommandChanged(const std::shared_ptr<platform::ICommand>& previous,
                        const std::shared_ptr<platform::ICommand>& next);
  platform::CommandEvent canExecuteChanged_;
  platform::EventToken commandToken_ = 0;
};

class CommandCollection : public platform::ui::ObservableCollection<std::shared_ptr<CommandItem>>,
                          public platform::ICommand {
 public:
  CommandCollection();
  CollectionCanExecuteMode CanExecuteMode = CollectionCanExecuteMode::Any;

  bool CanExecute(const std::any& parameter) override;
  void Execute(const std::any& parameter) override;
  platform::CommandEvent& CanExecuteChanged() override { return canExecuteChanged_; }
  void InvokeCommands();

 private:
  void OnCollectionChanged(const platform::ui::NotifyCollectionChangedEventArgs& args);
  void Subscribe(const std::shared_ptr<CommandItem>& item);
  void Unsubscribe(const std::shared_ptr<CommandItem>& item);
  std::vector<bool> storedCanExecuteList_;
  std::vector<std::pair<std::weak_ptr<CommandItem>, platform::EventToken>> subscriptions_;
  platform::CommandEvent canExecuteChanged_;
};

}  // namespace tarvolin::ui
