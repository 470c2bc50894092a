// Turns the next occurrence of an event into a task: subscribe a one-shot handler, optionally start
// whatever raises the event, and complete with the event's arguments. The handler unsubscribes itself
// before it completes the task, so later occurrences reach nobody. Dialogs await their animations and
// layout passes this way; behaviors use the same helper.
#pragma once

#include <any>
#include <functional>
#include <memory>

#include "platform/async/Task.h"
#include "platform/async/TaskCompletionSource.h"
#include "platform/core/Event.h"
#include "platform/core/Exceptions.h"
#include "platform/ui/RoutedEventArgs.h"

namespace tarvolin::ui {

class EventAsync {
 public:
  template <typename T>
  using Handler = std::function<void(const std::any& sender, const T& args)>;
  template <typename T>
  using AddHandler = std::function<platform::EventToken(Handler<T> handler)>;
  using RemoveHandler = std::function<void(platform::EventToken token)>;

  /// Completes with the arguments of the event's next occurrence. `addEventHandler` subscribes the
  /// given handler and returns its token; `removeEventHandler` unsubscribes by that token;
  /// `beginAction` runs after the subscription, so an event it raises at once is not missed.
  /// Completes on the thread that raises the event.
  template <typename T>
  static platform::async::Task<T> FromEvent(AddHandler<T> addEventHandler, RemoveHandler removeEventHandler,
                                            std::function<void()> beginAction = {}) {
    if (!addEventHandler) throw platform::ArgumentNullException("addEventHandler");
    if (!removeEventHandler) throw platform::ArgumentNullException("removeEventHandler");
    auto source = std::make_shared<EventHandlerTaskSource<T>>(std::move(removeEventHandler));
    source->token = addEventHandler([source](const std::any&, const T& args) { source->OnEvent(args); });
    if (source->fired) source->removeEventHandler(source->token);
    if (beginAction) beginAction();
    return source->tcs.GetTask();
  }

  /// The same for routed events (Loaded, Unloaded, ...): completes with the routed-event arguments.
  static platform::async::Task<platform::ui::RoutedEventArgs> FromRoutedEvent(
      AddHandler<platform::ui::RoutedEventArgs> addEventHandler, RemoveHandler removeEventHandler,
      std::function<void()> beginAction = {}) {
    return FromEvent<platform::ui::RoutedEventArgs>(std::move(addEventHandler), std::move(removeEventHandler),
                                                    std::move(beginAction));
  }

 private:
  template <typename T>
  struct EventHandlerTaskSource {
    explicit EventHandlerTaskSource(RemoveHandler remove) : removeEventHandler(std::move(remove)) {}
    void OnEvent(const T& args) {
      // Unsubscribed first, so nothing that completing the task sets off can reach this handler again.
      if (token != 0) removeEventHandler(token);
      fired = true;
      if (!tcs.TrySetResult(args))
        throw platform::InvalidOperationException("The event was raised again after the wait was over.");
    }
    platform::async::TaskCompletionSource<T> tcs;
    RemoveHandler removeEventHandler;
    platform::EventToken token = 0;
    bool fired = false;
  };
};

}  // namespace tarvolin::ui
