// Calls a single handler when one is set; nothing happens otherwise. A handler's failure passes on.
#pragma once

#include <utility>

namespace tarvolin::workflow {

class EventsExt {
 public:
  template <typename Handler, typename Sender, typename Args>
  static void SafeInvoke(const Handler& handler, Sender&& sender, Args&& args) {
    if (handler) handler(std::forward<Sender>(sender), std::forward<Args>(args));
  }
};

}  // namespace tarvolin::workflow
