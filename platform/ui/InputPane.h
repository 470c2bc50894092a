// The on-screen keyboard of the current view: while it shows, OccludedRect is the part of the window it
// covers. The presenter (or a test) reports it with NotifyShowing / NotifyHiding; the application
// subscribes to Showing and Hiding.
#pragma once

#include <any>

#include "platform/core/Event.h"
#include "platform/core/EventArgs.h"
#include "platform/ui/Rect.h"

namespace tarvolin::platform::ui {

class InputPaneVisibilityEventArgs : public EventArgs {
 public:
  explicit InputPaneVisibilityEventArgs(Rect occluded) : OccludedRect(occluded) {}
  Rect OccludedRect;
  bool EnsuredFocusedElementInView = false;
};

class InputPane {
 public:
  InputPane() = default;
  static InputPane& GetForCurrentView();

  Rect OccludedRect() const { return occluded_; }
  bool IsVisible() const { return visible_; }
  bool TryShow();
  bool TryHide();

  /// The keyboard appeared covering `occluded`: raises Showing.
  void NotifyShowing(Rect occluded);
  /// The keyboard went away: raises Hiding.
  void NotifyHiding();

  /// Raised on the UI thread with this pane (InputPane*) as sender.
  Event<const std::any&, const InputPaneVisibilityEventArgs&> Showing;
  Event<const std::any&, const InputPaneVisibilityEventArgs&> Hiding;

 private:
  Rect occluded_;
  bool visible_ = false;
};

}  // namespace tarvolin::platform::ui
