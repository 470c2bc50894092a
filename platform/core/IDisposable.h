// Objects that hold something to release before they are destroyed (a lock, a stream, a registration)
// implement Dispose. Disposing twice is allowed and does nothing the second time, unless a type says
// otherwise.
#pragma once

namespace tarvolin::platform {

class IDisposable {
 public:
  virtual ~IDisposable() = default;
  virtual void Dispose() = 0;
};

}  // namespace tarvolin::platform
