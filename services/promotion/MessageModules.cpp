// Awaited tasks are held in named variables: GCC 12 can destroy temporaries of a co_await expression
// twice.
#include "services/promotion/MessageModules.h"

#include "foundation/injection/Factory.h"
#include "foundation/storage/IStorageProvider.h"
#include "platform/appmodel/Package.h"
#include "platform/system/Launcher.h"
#include "services/promotion/requests/Constants.h"
#include "services/promotion/requests/RequestExtensions.h"
#include "services/promotion/requests/TaskExtensions.h"

namespace tarvolin::services::promotion {

using platform::async::Task;

namespace {
std::string FamilyName() { return platform::appmodel::Package::Current()->Id().FamilyName; }
}  // namespace

// The constructor only fills in what the base class works with; no request is made until
// StartAsync.
RateMessageModule::RateMessageModule() {
  ApiAddress = Constants::LinkGetRateService;
  CacheKey = Constants::RateMessageCacheKey;
  MessageType = models::MessageType::Rate;
  // Captures the bare pointer, since a shared one stored in the module itself would keep it alive
  // for good. VoteAsync takes the shared pointer for the time it runs.
  RateTask = [this] { return VoteAsync(); };
}

std::string RateMessageModule::ReviewLink() { return "ms-windows-store:REVIEW?PFN=" + FamilyName(); }

Task<> RateMessageModule::StartAsync() {
  auto storage = foundation::Factory::CommonFactory().GetInstance<foundation::storage::IStorageProvider>();
  if (storage->ReadFromSettings<bool>(IsRatedByOldRateProvider)) {
    // This path does not enter the base class's StartAsync, so the start is marked as begun here,
    // before Finish ends the module. Finished can therefore be raised before the caller gets the
    // task back.
    BeginStart().TrySetResult();
    Finish();
    co_return;
  }
  auto starting = BaseMessageModule::StartAsync();
  co_await starting;
}

Task<bool> RateMessageModule::VoteAsync() {
  // Held in the coroutine frame, this keeps the module alive across both awaits, even if the last
  // outside owner lets go meanwhile.
  auto self = shared_from_this();
  auto launching = platform::system::Launcher::LaunchUriAsync(ReviewLink());
  bool launched = co_await launching.ConfigureAwait(false);
  // Without an opened review page no vote is sent. The result is true only when the page opened
  // and the server accepted the vote.
  if (!launched) co_return false;
  auto voting = RegisterVoteAsync();
  co_return co_await voting.ConfigureAwait(false);
}

Task<bool> RateMessageModule::RegisterVoteAsync() {
  // The answer is not read: only whether the server accepted the vote.
  requests::Request<bool> vote;
  vote.Parser = nullptr;
  auto voting = requests::RequestExtensions::ExecuteAsync(vote, Constants::LinkRegisterVote);
  auto response = co_await voting.ConfigureAwait(false);
  // A missing response counts as a refusal, just as one with an error does.
  co_return response && !response->HasError();
}

UpdateMessageModule::UpdateMessageModule() {
  ApiAddress = Constants::LinkGetUpdateService;
  CacheKey = Constants::UpdateMessageCacheKey;
  MessageType = models::MessageType::Update;
  // Runs RedirectToStore on the bare pointer; the launch it starts uses no member of the module
  // afterwards.
  UpdateAction = [this] { RedirectToStore(); };
}

std::string UpdateMessageModule::ProductLink() { return "ms-windows-store:PDP?PFN=" + FamilyName(); }

// The launcher's result is not looked at, so the caller does not learn whether the page opened.
void UpdateMessageModule::RedirectToStore() { TaskExtensions::FireAndForget(platform::system::Launcher::LaunchUriAsync(ProductLink())); }

// Sets neither a rate task nor an update action, unlike the two modules above.
SystemMessageModule::SystemMessageModule() {
  ApiAddress = Constants::LinkGetSystemService;
  CacheKey = Constants::SystemMessageCacheKey;
  MessageType = models::MessageType::System;
}

}  // namespace tarvolin::services::promotion
