// One share request: the handler of DataTransferManager::DataRequested fills Data(), or refuses with
// a text the share presenter shows instead.
#pragma once

#include <optional>
#include <string>

#include "platform/system/DataPackage.h"

namespace tarvolin::platform::system {

class DataRequest {
 public:
  DataPackage& Data() { return data_; }
  const DataPackage& Data() const { return data_; }

  /// Refuses the share; `text` tells the user why.
  void FailWithDisplayText(std::string text) { failureText_ = std::move(text); }
  bool IsFailed() const { return failureText_.has_value(); }
  const std::optional<std::string>& FailureText() const { return failureText_; }

 private:
  DataPackage data_;
  std::optional<std::string> failureText_;
};

}  // namespace tarvolin::platform::system
