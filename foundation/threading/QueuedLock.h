// Runs one asynchronous operation at a time and folds every request made during a run into exactly one
// further run. Owners use it to write something (a file, a map) after each change without writing
// twice at once and without queueing one write per change.
//
// The work is set once through SetOperation. A failed (or missing) operation does not wedge the
// runner: its failure goes to the unhandled-error handler and a pending repeat still runs.
#pragma once

#include <functional>
#include <memory>

#include "platform/async/Task.h"

namespace tarvolin::foundation {

class QueuedLock {
 public:
  using OperationFunction = std::function<platform::async::Task<>()>;

  QueuedLock();
  QueuedLock(const QueuedLock&) = delete;
  QueuedLock& operator=(const QueuedLock&) = delete;

  OperationFunction Operation() const;
  void SetOperation(OperationFunction operation);

  /// Starts a run when none is in progress, else asks the current run for one more execution. Returns
  /// at once; the operation is called on the thread pool. Callable from any thread at any rate. A
  /// failure of the operation is reported to the unhandled-error handler on the synchronization
  /// context of the thread that started the run (on a pool thread when it had none). A run keeps the
  /// runner's state alive, so the QueuedLock itself may be destroyed while one is in progress.
  void Perform();

  /// True while a run is in progress (diagnostics; it may change at once on other threads).
  bool IsExecutedNow() const;

 private:
  struct State;
  static void Execute(const std::shared_ptr<State>& state);

  std::shared_ptr<State> state_;
};

}  // namespace tarvolin::foundation
