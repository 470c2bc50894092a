// The toasts that announce the end of a packing or unpacking run, and short notices of the pages.
#pragma once

#include <memory>
#include <string>

#include "platform/storage/IStorageFolder.h"

namespace tarvolin::workflow {

class IToastProvider {
 public:
  virtual ~IToastProvider() = default;
  /// A toast with a heading only. UI thread.
  virtual void ShowConvertingToast(const std::string& title) = 0;
  /// A toast with a heading and the "click to open the folder" line; clicking it launches the
  /// application, which opens `folder`. UI thread.
  virtual void ShowConvertingToast(const std::string& title, const std::shared_ptr<platform::storage::IStorageFolder>& folder) = 0;
  /// A toast with one wrapped text line. UI thread.
  virtual void ShowToast(const std::string& text) = 0;
};

}  // namespace tarvolin::workflow
