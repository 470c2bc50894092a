// Picks the template of each item of an item control (by the item's kind, for example).
#pragma once

#include <any>
#include <memory>

#include "platform/ui/DataTemplate.h"

namespace tarvolin::platform::ui {

class DependencyObject;

class DataTemplateSelector {
 public:
  virtual ~DataTemplateSelector() = default;
  std::shared_ptr<DataTemplate> SelectTemplate(const std::any& item, DependencyObject* container) {
    return SelectTemplateCore(item, container);
  }

 protected:
  virtual std::shared_ptr<DataTemplate> SelectTemplateCore(const std::any& item, DependencyObject* container) {
    return SelectTemplateCore(item);
  }
  virtual std::shared_ptr<DataTemplate> SelectTemplateCore(const std::any& item) { return nullptr; }
};

}  // namespace tarvolin::platform::ui
