// How the page view models attach to the engine bridge's events and detach again: adding a handler
// returns the one call that detaches exactly that handler, whatever was added before or after it, so
// a page that goes leaves nothing of itself on the shared bridge. Handlers run on the thread the
// bridge raises on (an engine thread for progress and passwords).
#pragma once

#include <functional>
#include <utility>

#include "platform/core/Event.h"

namespace tarvolin::workflow {

/// Detaches one handler; calling it again does nothing more.
using BridgeUnsubscribe = std::function<void()>;

/// Adds `handler` to `event` (which must outlive the returned call).
template <typename... Args>
BridgeUnsubscribe AddBridgeHandler(platform::Event<Args...>& event, typename platform::Event<Args...>::Handler handler) {
  auto token = event.Add(std::move(handler));
  return [&event, token] { event.Remove(token); };
}

}  // namespace tarvolin::workflow
