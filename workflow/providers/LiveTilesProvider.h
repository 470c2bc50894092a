// The application's live tile: one tile notification per recent operation (its name, path and size
// over a background picture of its kind, in the medium, wide and large sizes), sent with the tile's
// notification queue on so the tile shows them in turn.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/system/TileNotification.h"
#include "workflow/models/Operation.h"

namespace tarvolin::workflow {

class LiveTilesProvider {
 public:
  static constexpr const char* MediumZipBackground = "zip150x150.jpg";
  static constexpr const char* WideZipBackground = "zip310x150.jpg";
  static constexpr const char* LargeZipBackground = "zip310x310.jpg";
  static constexpr const char* MediumBrimletBackground = "brimlet150x150.jpg";
  static constexpr const char* WideBrimletBackground = "brimlet310x150.jpg";
  static constexpr const char* LargeBrimletBackground = "brimlet310x310.jpg";

  /// The process-wide provider, created on first use (also under concurrent first use).
  static LiveTilesProvider& Instance();

  /// Clears the tile, turns the queue on and sends one notification per operation, in order. Any
  /// thread.
  void UpdateTiles(const std::vector<std::shared_ptr<Operation>>& operations);
  void ClearMainApplicationTile();

  /// The tile document of one operation; texts are escaped, so any name is safe.
  static std::string GetTileXml(const Operation& operation);

 private:
  static platform::system::TileNotification GetTileNotifications(const Operation& operation);
};

}  // namespace tarvolin::workflow
