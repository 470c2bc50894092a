// Publish and subscribe by message type between view models that do not know each other. A recipient
// registers a handler for a message type; Send calls every handler registered for that type, on the
// sending thread, in the order they registered. Default() is the process-wide messenger.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <typeindex>
#include <vector>

namespace tarvolin::workflow {

class Messenger {
 public:
  static Messenger& Default() {
    static Messenger messenger;
    return messenger;
  }

  /// Any thread.
  template <typename TMessage>
  void Register(const void* recipient, std::function<void(const TMessage&)> action) {
    auto handler = std::make_shared<std::function<void(const void*)>>(
        [action = std::move(action)](const void* message) { action(*static_cast<const TMessage*>(message)); });
    std::lock_guard lock(mutex_);
    registrations_.push_back({recipient, typeid(TMessage), std::move(handler)});
  }

  /// Removes every handler of `recipient`. Any thread.
  void Unregister(const void* recipient) {
    std::lock_guard lock(mutex_);
    std::erase_if(registrations_, [recipient](const Registration& r) { return r.recipient == recipient; });
  }

  /// Calls the handlers registered for TMessage when the call starts.
  template <typename TMessage>
  void Send(const TMessage& message) {
    std::vector<std::shared_ptr<std::function<void(const void*)>>> handlers;
    {
      std::lock_guard lock(mutex_);
      for (const auto& r : registrations_)
        if (r.type == std::type_index(typeid(TMessage))) handlers.push_back(r.action);
    }
    for (const auto& handler : handlers) (*handler)(&message);
  }

 private:
  struct Registration {
    const void* recipient;
    std::type_index type;
    std::shared_ptr<std::function<void(const void*)>> action;
  };
  std::mutex mutex_;
  std::vector<Registration> registrations_;
};

}  // namespace tarvolin::workflow
