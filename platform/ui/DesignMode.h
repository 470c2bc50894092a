// Whether the code runs inside a designer. Tarvolin has no designer, so this is never true; the
// queries that behave differently in a designer keep their check so that stays visible in the code.
#pragma once

namespace tarvolin::platform::ui {

class DesignMode {
 public:
  static bool DesignModeEnabled() { return false; }
};

}  // namespace tarvolin::platform::ui
