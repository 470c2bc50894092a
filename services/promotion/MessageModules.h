// The three message modules: each names its server path, cache key and kind of message. The rate
// module opens the store's review page for Rate and reports the vote to the promotion server; the update
// module opens the application's product page for Update; the system module shows plain notices.
//
// Store links name the running package's family name. On this platform the launcher opens them as the
// store's web pages under the local setting "StoreWebAddress", and refuses them without it: a Rate
// press then leaves the message active, and an Update press opens nothing.
#pragma once

#include <string>

#include "platform/async/Task.h"
#include "services/promotion/BaseMessageModule.h"

namespace tarvolin::services::promotion {

class RateMessageModule final : public BaseMessageModule, public IRateMessageModule {
 public:
  /// The bool application setting that says the application was rated before; the module then stays idle.
  static constexpr const char* IsRatedByOldRateProvider = "isRated";

  RateMessageModule();
  /// Skips everything, without a request, when "isRated" is set.
  platform::async::Task<> StartAsync() override;
  platform::async::Task<bool> RegisterVoteAsync() override;
  /// "ms-windows-store:REVIEW?PFN=" and the package family name.
  static std::string ReviewLink();

 private:
  platform::async::Task<bool> VoteAsync();
};

class UpdateMessageModule final : public BaseMessageModule, public IUpdateMessageModule {
 public:
  UpdateMessageModule();
  void RedirectToStore() override;
  /// "ms-windows-store:PDP?PFN=" and the package family name.
  static std::string ProductLink();
};

class SystemMessageModule final : public BaseMessageModule, public ISystemMessageModule {
 public:
  SystemMessageModule();
};

}  // namespace tarvolin::services::promotion
