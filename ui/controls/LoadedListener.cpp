/*
 * Runs commands when an element loads or a list item is clicked, for elements that carry the
 * attached properties. Setting or clearing a command or collection goes through a change callback
 * that adds or removes the event handler, with its token kept per object in EventSubscriptions.
 * The handlers do not capture the command: they read command and parameter from the element when
 * the event comes, so parameters need no callback of their own. CanExecute is asked with the same
 * parameter right before a command is run.
 */
#include "ui/controls/LoadedListener.h"

#include "platform/core/Exceptions.h"
#include "platform/ui/Binding.h"
#include "platform/ui/FrameworkElement.h"
#include "platform/ui/ListViewBase.h"
#include "platform/ui/markup/XamlTypeRegistry.h"
#include "ui/controls/EventSubscriptions.h"
#include "ui/controls/detail/ControlSupport.h"

namespace tarvolin::ui {

using namespace platform::ui;
using platform::ICommand;

namespace {

const platform::ui::markup::XamlRegistration<LoadedListener> loadedListenerType(
    "Tarvolin.Controls.LoadedListener", [](auto& t) {
      t.Attached({&LoadedListener::CommandProperty, &LoadedListener::CommandParameterProperty,
                  &LoadedListener::CommandsCollectionProperty});
    });
const platform::ui::markup::XamlRegistration<ItemClickListener> itemClickListenerType(
    "Tarvolin.Controls.ItemClickListener", [](auto& t) {
      t.Attached({&ItemClickListener::CommandProperty, &ItemClickListener::CommandParameterProperty,
                  &ItemClickListener::PropertyPathParameter});
    });

using detail::Checked;

// A command takes precedence: while one is set, the collection is not run, even if CanExecute
// refuses. Only the command gets CommandParameter; the collection gets an empty parameter.
void OnFrameworkElementLoaded(FrameworkElement& element) {
  if (auto command = LoadedListener::GetCommand(&element)) {
    auto parameter = LoadedListener::GetCommandParameter(&element);
    if (command->CanExecute(parameter)) command->Execute(parameter);
    return;
  }
  auto collection = LoadedListener::GetCommandsCollection(&element);
  if (collection->CanExecute({})) collection->Execute({});
}

/// One Loaded subscription while a command or a collection is set, so both set still run once a load.
void UpdateLoadedSubscription(DependencyObject& d) {
  // Called after either property changes, and works from the state of both: clearing the command
  // keeps the handler while a collection is still set, and the handler goes only when both are
  // null.
  auto element = dynamic_cast<FrameworkElement*>(&d);
  if (!element) return;
  // Reads the stored values directly. GetCommandsCollection would create a missing collection,
  // which would make this condition true for every element and call this function again from
  // within itself.
  bool wanted =
      d.Get<std::shared_ptr<ICommand>>(LoadedListener::CommandProperty()) != nullptr ||
      d.Get<std::shared_ptr<CommandCollection>>(LoadedListener::CommandsCollectionProperty()) != nullptr;
  auto token = EventSubscriptions::Get(d, "LoadedListener.Loaded");
  // Acts only when the wanted state and the stored token disagree, so replacing one command by
  // another keeps the existing handler.
  if (wanted && !token) {
    token = element->Loaded.Add(
        [element](const std::any&, const RoutedEventArgs&) { OnFrameworkElementLoaded(*element); });
    EventSubscriptions::Set(d, "LoadedListener.Loaded", token);
  } else if (!wanted && token) {
    // Take hands back the token and clears the entry, so a command set later subscribes anew.
    element->Loaded.Remove(EventSubscriptions::Take(d, "LoadedListener.Loaded"));
  }
}

// Picks the parameter for one click and runs the command found on `source`. The parameter is the
// value at PropertyPath on the clicked item if a path is set, else CommandParameter, else the item
// itself.
void CallCommand(ListViewBase& owner, DependencyObject* source, const std::any& clickedItem) {
  if (!source) throw platform::ArgumentNullException("obj");
  auto command = ItemClickListener::GetCommand(source);
  if (!command) return;
  auto path = ItemClickListener::GetPropertyPath(source);
  // With a path of "Id", CommandParameter is bound to Id of the clicked item and read back just
  // below. The binding is made anew at each click because its source is the item clicked this
  // time.
  if (!path.empty() && dynamic_cast<ListViewBase*>(source)) {
    Binding binding(path);
    binding.Source = clickedItem;
    source->SetBinding(ItemClickListener::CommandParameterProperty(), binding);
  }
  auto parameter = ItemClickListener::GetCommandParameter(source);
  // An empty std::any means no parameter was set, or the path gave none; the command then gets the
  // whole item.
  if (!parameter.has_value()) parameter = clickedItem;
  // The command runs only if the source is the list that raised the event. When the click started
  // at another list view, that list's command is looked up and asked, but not run from here.
  if (command->CanExecute(parameter) && source == &owner) command->Execute(parameter);
}

// Objects that are not list views are ignored without an error.
void OnItemClickCommandChanged(DependencyObject& d, const DependencyPropertyChangedEventArgs& e) {
  auto list = dynamic_cast<ListViewBase*>(&d);
  if (!list) return;
  // The old handler goes first in every case. Otherwise changing from one command to another would
  // leave two handlers, and one click would run the new command twice.
  if (auto token = EventSubscriptions::Take(d, "ItemClickListener.ItemClick"))
    list->ItemClick.Remove(token);
  // The cast names the exact type the property is registered with, as any_cast throws on any
  // other. A null command converts to false, so clearing the property just leaves the list
  // unsubscribed.
  if (std::any_cast<std::shared_ptr<ICommand>>(e.NewValue)) {
    auto token = list->ItemClick.Add([list](const std::any&, const ItemClickEventArgs& args) {
      if (!args.OriginalSource) return;
      // The click starts at the item's container; the listener's properties sit on the list itself.
      DependencyObject* source =
          dynamic_cast<ListViewBase*>(args.OriginalSource) ? args.OriginalSource : list;
      CallCommand(*list, source, args.ClickedItem);
    });
    EventSubscriptions::Set(d, "ItemClickListener.ItemClick", token);
  }
}

}  // namespace

const DependencyProperty* LoadedListener::CommandProperty() {
  static auto p = DependencyProperty::RegisterAttached<std::shared_ptr<ICommand>, LoadedListener>(
      "Command", nullptr,
      [](DependencyObject& d, const DependencyPropertyChangedEventArgs&) { UpdateLoadedSubscription(d); });
  return p;
}
// Has no change callback: the parameter is read at each load, so it may be set before or after the
// command.
const DependencyProperty* LoadedListener::CommandParameterProperty() {
  static auto p =
      DependencyProperty::RegisterAttached<std::any, LoadedListener>("CommandParameter", std::any());
  return p;
}
const DependencyProperty* LoadedListener::CommandsCollectionProperty() {
  static auto p = DependencyProperty::RegisterAttached<std::shared_ptr<CommandCollection>, LoadedListener>(
      "CommandsCollection", nullptr,
      [](DependencyObject& d, const DependencyPropertyChangedEventArgs&) { UpdateLoadedSubscription(d); });
  return p;
}

std::shared_ptr<ICommand> LoadedListener::GetCommand(DependencyObject* obj) {
  return Checked(obj).Get<std::shared_ptr<ICommand>>(CommandProperty());
}
void LoadedListener::SetCommand(DependencyObject* obj, std::shared_ptr<ICommand> value) {
  Checked(obj).SetValue(CommandProperty(), std::any(std::move(value)));
}
std::any LoadedListener::GetCommandParameter(DependencyObject* obj) {
  return Checked(obj).GetValue(CommandParameterProperty());
}
void LoadedListener::SetCommandParameter(DependencyObject* obj, std::any value) {
  Checked(obj).SetValue(CommandParameterProperty(), value);
}
std::shared_ptr<CommandCollection> LoadedListener::GetCommandsCollection(DependencyObject* obj) {
  auto& target = Checked(obj);
  auto collection = target.Get<std::shared_ptr<CommandCollection>>(CommandsCollectionProperty());
  // Storing the new collection fires the change callback, which subscribes to Loaded. Reading the
  // property is thus enough to connect the element, and commands added later to the returned
  // collection are run at the next load, because it is the same object that is stored.
  if (!collection) {
    collection = std::make_shared<CommandCollection>();
    target.SetValue(CommandsCollectionProperty(), std::any(collection));
  }
  return collection;
}
void LoadedListener::SetCommandsCollection(DependencyObject* obj, std::shared_ptr<CommandCollection> value) {
  Checked(obj).SetValue(CommandsCollectionProperty(), std::any(std::move(value)));
}

const DependencyProperty* ItemClickListener::CommandProperty() {
  static auto p = DependencyProperty::RegisterAttached<std::shared_ptr<ICommand>, ItemClickListener>(
      "Command", nullptr, &OnItemClickCommandChanged);
  return p;
}
// Set by the user of the list, or by CallCommand through a binding when a path is given.
const DependencyProperty* ItemClickListener::CommandParameterProperty() {
  static auto p =
      DependencyProperty::RegisterAttached<std::any, ItemClickListener>("CommandParameter", std::any());
  return p;
}
// The property is registered as "PropertyPath", although the function's name ends in Parameter.
// The default empty path means that no binding is made.
const DependencyProperty* ItemClickListener::PropertyPathParameter() {
  static auto p =
      DependencyProperty::RegisterAttached<std::string, ItemClickListener>("PropertyPath", std::string());
  return p;
}

std::shared_ptr<ICommand> ItemClickListener::GetCommand(DependencyObject* obj) {
  return Checked(obj).Get<std::shared_ptr<ICommand>>(CommandProperty());
}
void ItemClickListener::SetCommand(DependencyObject* obj, std::shared_ptr<ICommand> value) {
  Checked(obj).SetValue(CommandProperty(), std::any(std::move(value)));
}
std::any ItemClickListener::GetCommandParameter(DependencyObject* obj) {
  return Checked(obj).GetValue(CommandParameterProperty());
}
void ItemClickListener::SetCommandParameter(DependencyObject* obj, std::any value) {
  Checked(obj).SetValue(CommandParameterProperty(), value);
}
std::string ItemClickListener::GetPropertyPath(DependencyObject* obj) {
  return Checked(obj).Get<std::string>(PropertyPathParameter());
}
void ItemClickListener::SetPropertyPath(DependencyObject* obj, std::string value) {
  Checked(obj).SetValue(PropertyPathParameter(), std::any(std::move(value)));
}

}  // namespace tarvolin::ui
