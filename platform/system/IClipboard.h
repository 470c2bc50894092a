// One place the clipboard's content can go: the terminal (OSC 52) or the desktop's clipboard. The
// Clipboard facade hands each new content to every registered one.
#pragma once

#include "platform/system/DataPackage.h"

namespace tarvolin::platform::system {

class IClipboard {
 public:
  virtual ~IClipboard() = default;
  /// Called on the thread that sets the content (as a rule the UI thread); must not block. Throws
  /// when this clipboard refuses the content now (the caller may try again later).
  virtual void SetContent(const DataPackage& content) = 0;
  /// Whether files (a package's storage items) reach this clipboard as files, not only as text.
  virtual bool TakesFiles() const { return false; }
};

}  // namespace tarvolin::platform::system
