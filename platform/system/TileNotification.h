// One notification for the application's tile: the tile's content as the platform's tile XML.
#pragma once

#include <string>

namespace tarvolin::platform::system {

class TileNotification {
 public:
  explicit TileNotification(std::string xml) : xml_(std::move(xml)) {}
  /// The tile document, as given.
  const std::string& Content() const { return xml_; }

 private:
  std::string xml_;
};

}  // namespace tarvolin::platform::system
