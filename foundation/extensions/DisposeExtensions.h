// Disposing an object that may be missing: nothing happens for a missing one; a failure of the disposal
// passes to the caller.
#pragma once

#include <memory>

#include "platform/core/IDisposable.h"

namespace tarvolin::foundation {

class DisposeExtensions {
 public:
  static void DisposeSafe(platform::IDisposable* disposable) {
    if (disposable != nullptr) disposable->Dispose();
  }
  template <typename T>
  static void DisposeSafe(const std::shared_ptr<T>& disposable) {
    DisposeSafe(static_cast<platform::IDisposable*>(disposable.get()));
  }
  template <typename T, typename D>
  static void DisposeSafe(const std::unique_ptr<T, D>& disposable) {
    DisposeSafe(static_cast<platform::IDisposable*>(disposable.get()));
  }
};

}  // namespace tarvolin::foundation
