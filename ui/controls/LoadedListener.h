// Attached properties that run a command, or else a command collection, every time an element is
// loaded (one subscription, whichever of the two is set).
#pragma once

#include <any>
#include <memory>

#include "platform/core/ICommand.h"
#include "platform/ui/DependencyObject.h"
#include "ui/controls/CommandCollection.h"

namespace tarvolin::ui {

class LoadedListener {
 public:
  static const platform::ui::DependencyProperty* CommandProperty();
  static const platform::ui::DependencyProperty* CommandParameterProperty();
  static const platform::ui::DependencyProperty* CommandsCollectionProperty();

  static std::shared_ptr<platform::ICommand> GetCommand(platform::ui::DependencyObject* obj);
  static void SetCommand(platform::ui::DependencyObject* obj, std::shared_ptr<platform::ICommand> value);
  static std::any GetCommandParameter(platform::ui::DependencyObject* obj);
  static void SetCommandParameter(platform::ui::DependencyObject* obj, std::any value);
  /// Creates (and stores) an empty collection on first read.
  static std::shared_ptr<CommandCollection> GetCommandsCollection(platform::ui::DependencyObject* obj);
  static void SetCommandsCollection(platform::ui::DependencyObject* obj,
                                    std::shared_ptr<CommandCollection> value);
};

/// Attached properties that run a command when an item of a list view is clicked, with the item (or
/// the property PropertyPath names on it) as the parameter.
class ItemClickListener {
 public:
  static const platform::ui::DependencyProperty* CommandProperty();
  static const platform::ui::DependencyProperty* CommandParameterProperty();
  static const platform::ui::DependencyProperty* PropertyPathParameter();

  static std::shared_ptr<platform::ICommand> GetCommand(platform::ui::DependencyObject* obj);
  static void SetCommand(platform::ui::DependencyObject* obj, std::shared_ptr<platform::ICommand> value);
  static std::any GetCommandParameter(platform::ui::DependencyObject* obj);
  static void SetCommandParameter(platform::ui::DependencyObject* obj, std::any value);
  static std::string GetPropertyPath(platform::ui::DependencyObject* obj);
  static void SetPropertyPath(platform::ui::DependencyObject* obj, std::string value);
};

}  // namespace tarvolin::ui
