// Where the attached listeners keep their event tokens: a small map on the element itself, so a
// listener can drop exactly the subscription it made when its property is cleared.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/core/Event.h"
#include "platform/ui/DependencyObject.h"

namespace tarvolin::ui {

class EventSubscriptions {
 public:
  /// The token stored under `key` on `target`, or 0.
  static platform::EventToken Get(platform::ui::DependencyObject& target, const std::string& key);
  static void Set(platform::ui::DependencyObject& target, const std::string& key, platform::EventToken token);
  /// Removes and returns the token under `key` (0 when none).
  static platform::EventToken Take(platform::ui::DependencyObject& target, const std::string& key);
};

}  // namespace tarvolin::ui
