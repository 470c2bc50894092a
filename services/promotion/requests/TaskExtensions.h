// TaskExtensions::FireAndForget: starts nobody's wait on `task`: when it fails with an exception whose
// exact type is one of `Acceptable...`, the failure ends there; any other failure (a derived type too)
// becomes an unhandled error of the application. Returns at once.
#pragma once

#include <exception>
#include <typeinfo>

#include "platform/async/Task.h"
#include "platform/async/Tasks.h"

namespace tarvolin::services::promotion {

class TaskExtensions {
 public:
  template <typename... Acceptable, typename T>
  static void FireAndForget(platform::async::Task<T> task) {
    task.State()->OnCompleted([task] {
      auto error = task.Exception();
      if (!error || IsAcceptable<Acceptable...>(error)) return;
      platform::async::ReportUnhandledError(error);
    });
  }

 private:
  template <typename... Acceptable>
  static bool IsAcceptable(std::exception_ptr error) {
    if constexpr (sizeof...(Acceptable) == 0) {
      return false;
    } else {
      try {
        std::rethrow_exception(error);
      } catch (const std::exception& thrown) {
        return ((typeid(thrown) == typeid(Acceptable)) || ...);
      } catch (...) {
        return false;
      }
    }
  }
};

}  // namespace tarvolin::services::promotion
