// The contract between the promotion start-up and its modules (the rate, update and system message
// modules and the teaser module): a module is started once, fetches and shows its own content, reports
// every action a person takes (a message's button, a teaser opened or closed) through OnActionOccurred
// and says Finished when nothing of it is pending any more.
//
// Senders travel as in every event of the application: an `std::any` holding the raising module as
// `IModule*`, or nothing where an action is passed on without a sender.
#pragma once

#include <any>
#include <cstdint>
#include <utility>

#include "platform/async/Task.h"
#include "platform/core/Event.h"
#include "platform/core/EventArgs.h"

namespace tarvolin::services::promotion {

/// The kind of a promotion action. The numbers are fixed; there is no 5.
enum class PromotionEventType : std::int32_t {
  Update = 0,
  Cancel = 1,
  Rate = 2,
  Close = 3,
  Later = 4,
  NavigationToUrl = 6,
  NavigationToPage = 7,
  TeaserOpening = 8,
  TeaserClosing = 9,
};

/// The arguments of every promotion action: its kind and an optional argument of any type.
class IPromotionEventArgs {
 public:
  virtual ~IPromotionEventArgs() = default;
  virtual PromotionEventType EventType() const = 0;
  /// Empty when the action carries no argument.
  virtual const std::any& Argument() const = 0;
};

/// Event arguments that carry a promotion action; the modules' own argument classes derive from it.
class PromotionEventArgs : public platform::EventArgs, public IPromotionEventArgs {
 public:
  explicit PromotionEventArgs(PromotionEventType eventType) : eventType_(eventType) {}
  PromotionEventArgs(PromotionEventType eventType, std::any argument)
      : eventType_(eventType), argument_(std::move(argument)) {}

  PromotionEventType EventType() const override { return eventType_; }
  const std::any& Argument() const override { return argument_; }

 private:
  PromotionEventType eventType_;
  std::any argument_;
};

using PromotionActionEvent = platform::Event<const std::any&, const IPromotionEventArgs&>;
using ModuleFinishedEvent = platform::Event<const std::any&, const platform::EventArgs&>;

class IModule {
 public:
  virtual ~IModule() = default;
  /// Fetches the module's content and starts showing it; completes before anything is answered.
  virtual platform::async::Task<> StartAsync() = 0;
  /// Ends the module's work and raises Finished.
  virtual void Finish() = 0;
  /// Every action taken on the module's content; raised on the thread the action happens on.
  virtual PromotionActionEvent& OnActionOccurred() = 0;
  /// Raised (with empty arguments) when the module is done.
  virtual ModuleFinishedEvent& Finished() = 0;
};

/// The rate-message module: its messages ask the person to rate the application.
class IRateMessageModule : public virtual IModule {
 public:
  /// Tells the promotion server that the person rated the application; true when it accepted.
  virtual platform::async::Task<bool> RegisterVoteAsync() = 0;
};

/// The update-message module: its messages point to a newer version of the application.
class IUpdateMessageModule : public virtual IModule {
 public:
  /// Opens the application's product page in the store; returns before the page opens.
  virtual void RedirectToStore() = 0;
};

/// The system-message module: plain notices from the maker.
class ISystemMessageModule : public virtual IModule {};

}  // namespace tarvolin::services::promotion
