// The application's clipboard: it keeps the last content set and hands it to every registered
// clipboard (the terminal's, the desktop's where present). Without one registered the content is only
// kept, so a later paste inside the application still finds it.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/system/DataPackage.h"
#include "platform/system/IClipboard.h"

namespace tarvolin::platform::system {

class Clipboard {
 public:
  /// Keeps `content` and hands it to every registered clipboard. When one of them refuses it, the
  /// others still get it and the first failure passes to the caller.
  static void SetContent(const DataPackage& content);
  /// The last content set, or nothing.
  static std::optional<DataPackage> GetContent();
  static void Clear();
  /// Whether a registered clipboard takes files (the desktop's, in the window): only then can a file
  /// be copied for pasting elsewhere. Safe from any thread.
  static bool CanHoldFiles();

  /// Registers a clipboard (once). Safe from any thread.
  static void AddClipboard(std::shared_ptr<IClipboard> clipboard);
  static void RemoveClipboard(const std::shared_ptr<IClipboard>& clipboard);
};

}  // namespace tarvolin::platform::system
