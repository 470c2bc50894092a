// The desktop's clipboard through GDK, for the window back end: text as text, files and folders as a
// file list (which file managers paste as the files themselves). It belongs to the window's display;
// content set while the application runs stays offered by it until something else takes the
// clipboard.
#pragma once

#include "platform/system/IClipboard.h"

typedef struct _GdkDisplay GdkDisplay;

namespace tarvolin::platform::window {

class DisplayClipboard final : public system::IClipboard {
 public:
  /// The clipboard of `display` (not owned; it outlives the application's window).
  explicit DisplayClipboard(GdkDisplay* display);
  /// Called on the UI thread. A package with neither text nor items changes nothing.
  void SetContent(const system::DataPackage& content) override;
  bool TakesFiles() const override { return true; }

 private:
  GdkDisplay* display_;
};

}  // namespace tarvolin::platform::window
