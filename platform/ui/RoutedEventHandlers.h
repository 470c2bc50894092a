// The handlers one element keeps for one routed event. Invoking passes the event to each handler in
// order, skipping ordinary handlers once an earlier one marked it handled; handlers added with
// handledEventsToo see it anyway. Handlers may add or remove handlers while they run.
#pragma once

#include <any>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/core/Event.h"

namespace tarvolin::platform::ui {

template <typename TArgs>
class RoutedEventHandlers {
 public:
  using Handler = std::function<void(const std::any& sender, TArgs& args)>;

  RoutedEventHandlers() = default;
  RoutedEventHandlers(const RoutedEventHandlers&) = delete;
  RoutedEventHandlers& operator=(const RoutedEventHandlers&) = delete;

  EventToken Add(Handler handler, bool handledEventsToo = false) {
    auto token = ++lastToken_;
    auto next = std::make_shared<List>(handlers_ ? *handlers_ : List{});
    next->push_back({token, handledEventsToo, std::make_shared<Handler>(std::move(handler))});
    handlers_ = std::move(next);
    return token;
  }

  void Remove(EventToken token) {
    if (!handlers_) return;
    auto next = std::make_shared<List>();
    for (const auto& entry : *handlers_)
      if (entry.token != token) next->push_back(entry);
    handlers_ = next->empty() ? nullptr : std::move(next);
  }

  bool HasHandlers() const { return handlers_ != nullptr; }
  std::size_t HandlerCount() const { return handlers_ ? handlers_->size() : 0; }

  void Invoke(const std::any& sender, TArgs& args) const {
    auto snapshot = handlers_;
    if (!snapshot) return;
    for (const auto& entry : *snapshot) {
      if (args.Handled && !entry.handledEventsToo) continue;
      (*entry.handler)(sender, args);
    }
  }

 private:
  struct Entry {
    EventToken token;
    bool handledEventsToo;
    std::shared_ptr<Handler> handler;
  };
  using List = std::vector<Entry>;
  std::shared_ptr<const List> handlers_;
  EventToken lastToken_ = 0;
};

}  // namespace tarvolin::platform::ui
