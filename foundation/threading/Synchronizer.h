// Blocks a thread until an asynchronous operation ends and hands back its result, or rethrows its own
// failure (never a wrapper around it). Never call it on a thread the operation needs in order to
// finish, such as the UI thread for an operation that continues there: that thread would wait for
// itself for ever.
#pragma once

#include "platform/async/Task.h"
#include "platform/core/Exceptions.h"

namespace tarvolin::foundation {

class Synchronizer {
 public:
  /// Blocks the calling thread until `task` ends; rethrows its failure. An empty task handle is an
  /// ArgumentNullException naming "task".
  static void Execute(const platform::async::Task<>& task) {
    CheckTask(task);
    task.Get();
  }

  /// Blocks the calling thread until `task` ends and returns its result; rethrows its failure.
  template <typename T>
  static T Execute(const platform::async::Task<T>& task) {
    CheckTask(task);
    return task.Get();
  }

 private:
  template <typename T>
  static void CheckTask(const platform::async::Task<T>& task) {
    if (!task.IsValid()) throw platform::ArgumentNullException("task");
  }
};

}  // namespace tarvolin::foundation
