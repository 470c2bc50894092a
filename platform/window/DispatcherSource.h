// Runs the UI thread's Dispatcher inside a GLib main loop, so the desktop window's events, its frame
// clock and the application's posted work share one thread and one loop. Work posted from any thread
// wakes the loop through the dispatcher's wake handler; timers stay on the platform clock, whose
// timer thread posts their work like any other thread. Nothing polls: with an empty queue the loop
// sleeps until GTK or a post wakes it.
#pragma once

#include <memory>

#include "platform/async/Dispatcher.h"

typedef struct _GMainContext GMainContext;
typedef struct _GSource GSource;

namespace tarvolin::platform::window {

class DispatcherSource {
 public:
  /// Attaches `dispatcher`'s queue to `context` (the thread's default context when null). Must be
  /// created on the dispatcher's thread, which must be the thread that iterates `context`.
  explicit DispatcherSource(std::shared_ptr<async::Dispatcher> dispatcher, GMainContext* context = nullptr);
  /// Detaches the queue; work still queued stays in the dispatcher.
  ~DispatcherSource();
  DispatcherSource(const DispatcherSource&) = delete;
  DispatcherSource& operator=(const DispatcherSource&) = delete;

  /// How long one turn of the loop runs queued work before it lets GTK handle input and draw.
  static constexpr int TurnBudgetMicroseconds = 8000;

 private:
  struct Source;
  static int Prepare(GSource* source, int* timeout);
  static int Check(GSource* source);
  static int Dispatch(GSource* source, int (*)(void*), void*);

  std::shared_ptr<async::Dispatcher> dispatcher_;
  GSource* source_ = nullptr;
};

}  // namespace tarvolin::platform::window
