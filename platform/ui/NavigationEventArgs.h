// Arguments of a frame's navigation events. Pages are named by their registered page-type name; the
// parameter is whatever the caller passed to Navigate.
#pragma once

#include <any>
#include <exception>
#include <memory>
#include <string>

#include "platform/core/EventArgs.h"

namespace tarvolin::platform::ui {

class UIElement;

/// The platform's numbering: New 0, Back 1, Forward 2, Refresh 3.
enum class NavigationMode { New = 0, Back = 1, Forward = 2, Refresh = 3 };

class NavigationEventArgs : public EventArgs {
 public:
  std::shared_ptr<UIElement> Content;
  ui::NavigationMode NavigationMode = ui::NavigationMode::New;
  std::string SourcePageType;
  std::any Parameter;
};

class NavigatingCancelEventArgs : public EventArgs {
 public:
  bool Cancel = false;
  ui::NavigationMode NavigationMode = ui::NavigationMode::New;
  std::string SourcePageType;
  std::any Parameter;
};

class NavigationFailedEventArgs : public EventArgs {
 public:
  std::exception_ptr Exception;
  bool Handled = false;
  std::string SourcePageType;
};

/// One level of a frame's history.
struct PageStackEntry {
  std::string SourcePageType;
  std::any Parameter;
};

}  // namespace tarvolin::platform::ui
