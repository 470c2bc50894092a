// Test seam of the dispatcher: lets a test act at the one moment a pumping call has found its queue
// empty and is about to wait, to check that nothing arriving then is missed. Not for production use.
#pragma once

#include <functional>

namespace tarvolin::platform::async::detail {

/// Called on the pumping thread each time RunUntil finds no work and is about to wait; null removes it.
void SetDispatcherIdleHookForTesting(std::function<void()> hook);

}  // namespace tarvolin::platform::async::detail
