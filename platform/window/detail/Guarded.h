// Calls made from GLib's C code (signal handlers, draw functions) must not let a C++ exception
// unwind through it. A failure is handed to the UI thread's dispatcher instead, which gives it to the
// application's unhandled-error handling as it does with any failing work item.
#pragma once

#include <exception>
#include <utility>

#include "platform/async/Dispatcher.h"

namespace tarvolin::platform::window::detail {

template <typename Function>
void RunGuarded(Function&& function) noexcept {
  try {
    std::forward<Function>(function)();
  } catch (...) {
    auto failure = std::current_exception();
    if (auto dispatcher = async::Dispatcher::ForCurrentThread())
      dispatcher->Post([failure] { std::rethrow_exception(failure); });
    else
      std::terminate();
  }
}

}  // namespace tarvolin::platform::window::detail
