// Collections that announce their changes (list views follow them, behaviors and listeners watch them).
#pragma once

#include <any>

#include "platform/core/Event.h"
#include "platform/ui/NotifyCollectionChangedEventArgs.h"

namespace tarvolin::platform::ui {

/// Raised with the collection (as INotifyCollectionChanged*) as sender.
using CollectionChangedEvent = Event<const std::any&, const NotifyCollectionChangedEventArgs&>;

class INotifyCollectionChanged {
 public:
  virtual ~INotifyCollectionChanged() = default;
  /// Raised on the thread that changed the collection.
  virtual CollectionChangedEvent& CollectionChanged() = 0;
};

}  // namespace tarvolin::platform::ui
