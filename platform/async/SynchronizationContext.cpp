/*
 * Keeps one context per thread in a thread-local shared pointer, so a thread that never set one
 * reads back null.
 */
#include "platform/async/SynchronizationContext.h"

namespace tarvolin::platform::async {

namespace {
thread_local std::shared_ptr<SynchronizationContext> currentContext;
}

std::shared_ptr<SynchronizationContext> SynchronizationContext::Current() { return currentContext; }

void SynchronizationContext::SetCurrent(std::shared_ptr<SynchronizationContext> context) {
  currentContext = std::move(context);
}

}  // namespace tarvolin::platform::async
