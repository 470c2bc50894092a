/*
 * Bundles commands so that one invocation can run several. A CommandItem forwards CanExecute and
 * Execute to its command, with its own parameter taking precedence, and passes on the command's
 * change notice; the collection listens to its items and raises its own CanExecuteChanged in turn.
 * The collection's CanExecute records one answer per item and Execute reads those answers back, so
 * CanExecute should come first, as it does in InvokeCommands. OnCollectionChanged keeps the
 * subscriptions in step with the list.
 */
#include "ui/controls/CommandCollection.h"

#include "platform/async/Tasks.h"
#include "platform/ui/markup/XamlTypeRegistry.h"

namespace tarvolin::ui {

using namespace platform::ui;

namespace {
const platform::ui::markup::XamlRegistration<CommandItem> commandItemType(
    "Tarvolin.Controls.CommandItem", [](auto& t) {
      t.Base("FrameworkElement")
          .Properties({&CommandItem::CommandProperty, &CommandItem::CommandParameterProperty});
      t.template Member<bool>("IsAsync", [](CommandItem& item, bool value) { item.IsAsync = value; });
    });
const platform::ui::markup::XamlRegistration<CommandCollection> commandCollectionType(
    "Tarvolin.Controls.CommandCollection", [](auto& t) {
      t.template Items<std::shared_ptr<CommandItem>>(
          [](CommandCollection& c, std::shared_ptr<CommandItem> item) { c.Append(std::move(item)); });
      platform::ui::markup::RegisterEnum<CollectionCanExecuteMode>(
          {{"Any", CollectionCanExecuteMode::Any}, {"All", CollectionCanExecuteMode::All}});
      t.template Member<CollectionCanExecuteMode>(
          "CanExecuteMode",
          [](CommandCollection& c, CollectionCanExecuteMode mode) { c.CanExecuteMode = mode; });
    });
}  // namespace

const DependencyProperty* CommandItem::CommandProperty() {
  static auto p = DependencyProperty::Register<std::shared_ptr<platform::ICommand>, CommandItem>(
      "Command", nullptr, [](DependencyObject& d, const DependencyPropertyChangedEventArgs& e) {
        // The by-value casts throw unless both values hold exactly a shared_ptr to ICommand.
        // SetCommand therefore takes that type and wraps it unchanged; a pointer to a derived
        // command must be converted before it goes into the std::any.
        static_cast<CommandItem&>(d).OnCommandChanged(
            std::any_cast<std::shared_ptr<platform::ICommand>>(e.OldValue),
            std::any_cast<std::shared_ptr<platform::ICommand>>(e.NewValue));
      });
  return p;
}
const DependencyProperty* CommandItem::CommandParameterProperty() {
  static auto p = DependencyProperty::Register<std::any, CommandItem>("CommandParameter", std::any());
  return p;
}

CommandItem::CommandItem() {
  // Both calls are made for their side effect: the first call of an accessor registers its
  // property, so both exist once an item has been built.
  CommandProperty();
  CommandParameterProperty();
}

std::shared_ptr<platform::ICommand> CommandItem::Command() const {
  return Get<std::shared_ptr<platform::ICommand>>(CommandProperty());
}
void CommandItem::SetCommand(std::shared_ptr<platform::ICommand> command) {
  SetValue(CommandProperty(), std::any(std::move(command)));
}

void CommandItem::OnCommandChanged(const std::shared_ptr<platform::ICommand>& previous,
                                   const std::shared_ptr<platform::ICommand>& next) {
  // The old subscription goes before the new one is made, because commandToken_ has room for one
  // token; 0 means none.
  if (previous && commandToken_) previous->CanExecuteChanged().Remove(commandToken_);
  commandToken_ = 0;
  if (next) {
    // Held weakly: the command does not keep the item alive.
    std::weak_ptr<DependencyObject> weak = weak_from_this();
    commandToken_ = next->CanExecuteChanged().Add([weak](const std::any&, const platform::EventArgs& args) {
      if (auto self = std::dynamic_pointer_cast<CommandItem>(weak.lock()))
        self->canExecuteChanged_.Invoke(std::any(self.get()), args);
    });
  }
  // Raised for a null command too, since CanExecute then turns false and listeners have to ask
  // again.
  canExecuteChanged_.Invoke(std::any(this), platform::EventArgs());
}

bool CommandItem::CanExecute(const std::any& parameter) {
  auto command = Command();
  if (!command) return false;
  auto own = CommandParameter();
  // The item's own parameter wins: with 5 set on the item and 7 passed in, the command is asked
  // about 5; with none set, about 7.
  return command->CanExecute(own.has_value() ? own : parameter);
}

void CommandItem::Execute(const std::any& parameter) {
  auto command = Command();
  auto own = CommandParameter();
  auto chosen = own.has_value() ? own : parameter;
  // On the pool, self keeps the item alive until the run is over, which raw alone would not.
  // Command and parameter are read before the switch, so a property changed meanwhile does not
  // affect this run.
  auto run = [command, chosen, self = std::dynamic_pointer_cast<CommandItem>(SharedFromThis()), raw = this] {
    if (command) command->Execute(chosen);
    raw->CommandInvoked.Invoke(std::any(raw), platform::EventArgs());
  };
  if (!IsAsync) {
    run();
    return;
  }
  auto task = platform::async::Run(run);
  platform::async::FireAndForget(task);
}

void CommandItem::Invoke() {
  if (CanExecute({})) Execute({});
}

CommandCollection::CommandCollection() {
  CollectionChanged().Add(
      [this](const std::any&, const NotifyCollectionChangedEventArgs& args) { OnCollectionChanged(args); });
}

bool CommandCollection::CanExecute(const std::any& parameter) {
  storedCanExecuteList_.clear();
  // An empty collection answers yes in either mode; Execute then has nothing to run.
  if (Size() == 0) return true;
  // Any starts at false and needs one yes; All starts at true and is undone by one no. The answers
  // yes, no thus give true under Any and false under All.
  bool result = CanExecuteMode != CollectionCanExecuteMode::Any;
  for (const auto& item : Items()) {
    // There is no early exit, because Execute looks up an answer by index for each item. A null
    // item is recorded as false to keep the indexes aligned.
    bool answer = item && item->CanExecute(parameter);
    if (CanExecuteMode == CollectionCanExecuteMode::Any && answer) result = true;
    if (CanExecuteMode == CollectionCanExecuteMode::All && !answer) result = false;
    storedCanExecuteList_.push_back(answer);
  }
  return result;
}

void CommandCollection::Execute(const std::any& parameter) {
  // Items that answered no at the latest CanExecute are skipped; items added since are asked now.
  auto items = Items();
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!items[i]) continue;
    bool canExecute = i < storedCanExecuteList_.size() ? storedCanExecuteList_[i] : items[i]->CanExecute(parameter);
    if (canExecute) items[i]->Execute(parameter);
  }
}

void CommandCollection::InvokeCommands() {
  if (CanExecute({})) Execute({});
}

void CommandCollection::Subscribe(const std::shared_ptr<CommandItem>& item) {
  if (!item) return;
  auto token = item->CanExecuteChanged().Add([this](const std::any&, const platform::EventArgs&) {
    canExecuteChanged_.Invoke(std::any(this), platform::EventArgs());
  });
  subscriptions_.emplace_back(item, token);
}

void CommandCollection::Unsubscribe(const std::shared_ptr<CommandItem>& item) {
  for (auto it = subscriptions_.begin(); it != subscriptions_.end(); ++it) {
    // Only the first match goes, so an item listed twice keeps one subscription after one removal.
    if (it->first.lock() == item) {
      item->CanExecuteChanged().Remove(it->second);
      subscriptions_.erase(it);
      return;
    }
  }
}

void CommandCollection::OnCollectionChanged(const NotifyCollectionChangedEventArgs& args) {
  auto itemOf = [](const std::any& value) {
    auto p = std::any_cast<std::shared_ptr<CommandItem>>(&value);
    return p ? *p : nullptr;
  };
  // A reset starts over from the current contents instead of relying on NewItems and OldItems.
  if (args.Action == NotifyCollectionChangedAction::Reset) {
    storedCanExecuteList_.clear();
    for (auto& [weak, token] : subscriptions_)
      if (auto item = weak.lock()) item->CanExecuteChanged().Remove(token);
    subscriptions_.clear();
    for (const auto& item : Items()) Subscribe(item);
  } else {
    // When an item is replaced by itself, this makes a second subscription and the next line drops
    // the older one, leaving exactly one.
    for (const auto& added : args.NewItems) Subscribe(itemOf(added));
    for (const auto& removed : args.OldItems) Unsubscribe(itemOf(removed));
  }
  canExecuteChanged_.Invoke(std::any(this), platform::EventArgs());
}

}  // namespace tarvolin::ui
