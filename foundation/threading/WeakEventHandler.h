// An event subscriber that holds its target weakly, so that a long-lived event source does not keep a
// short-lived subscriber (a page, a command item) alive. The subscriber names one of its own methods,
// registered with ReflectionExtension for its run-time class; the handler calls it with two
// parameters: the sender (std::any) and a `const TArgs*` pointing at the event data. Once the target
// is gone the handler does nothing; it stays attached to the event until the source drops it.
#pragma once

#include <any>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/extensions/ReflectionExtension.h"
#include "platform/core/EventArgs.h"
#include "platform/core/Exceptions.h"

namespace tarvolin::foundation {

template <typename TArgs = platform::EventArgs>
class WeakEventHandler {
 public:
  /// Finds `method` among the methods registered for the run-time class of `target` (methods
  /// registered only for a base class do not count); an unknown name leaves the handler inert.
  /// An empty `target` is an ArgumentNullException naming "target".
  template <typename C>
  WeakEventHandler(const std::shared_ptr<C>& target, const std::string& method) {
    if (!target) throw platform::ArgumentNullException("target");
    if (auto found = ReflectionExtension::FindMethod(target.get(), method)) {
      method_ = [found](void* object, const std::vector<std::any>& parameters) {
        found(static_cast<C*>(object), parameters);
      };
    }
    targetReference_ = std::shared_ptr<void>(target, static_cast<void*>(target.get()));
  }

  /// Calls the target's method on the raising thread when the target is still alive. A failure of the
  /// method passes to the raiser.
  void Handler(const std::any& sender, const TArgs& args) const {
    auto target = targetReference_.lock();
    if (!target || !method_) return;
    method_(target.get(), {sender, std::any(&args)});
  }

  /// A handler to attach to an event; it holds only this weak subscriber, never the target.
  std::function<void(const std::any&, const TArgs&)> AsEventHandler() const {
    return [self = *this](const std::any& sender, const TArgs& args) { self.Handler(sender, args); };
  }

 private:
  std::weak_ptr<void> targetReference_;
  std::function<void(void*, const std::vector<std::any>&)> method_;
};

}  // namespace tarvolin::foundation
