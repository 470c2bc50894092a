// The promotion module contract: action arguments keep their kind and argument, the action numbers
// stay what other components store and compare, and a module reached through any of its interfaces
// is one object.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "services/promotion/IModule.h"

namespace tarvolin::services::promotion {
namespace {

// The smallest concrete module: it owns one event of each kind and hands out references to them,
// so handlers added through the base interface land on the same objects that the concrete type
// raises.
class StubRateModule : public IRateMessageModule {
 public:
  platform::async::Task<> StartAsync() override { co_return; }
  // The cast comes before the wrapping because std::any_cast matches the exact stored type: a
  // handler asking for IModule* would throw if a StubRateModule* were stored.
  void Finish() override { finished_.Invoke(std::any(static_cast<IModule*>(this)), platform::EventArgs::Empty()); }
  PromotionActionEvent& OnActionOccurred() override { return actions_; }
  ModuleFinishedEvent& Finished() override { return finished_; }
  platform::async::Task<bool> RegisterVoteAsync() override { co_return true; }

 private:
  PromotionActionEvent actions_;
  ModuleFinishedEvent finished_;
};

TEST(PromotionModuleContract, ActionsCarryTheirKindArgumentAndSender) {
  EXPECT_EQ(static_cast<int>(PromotionEventType::Later), 4);
  EXPECT_EQ(static_cast<int>(PromotionEventType::NavigationToUrl), 6);
  EXPECT_EQ(static_cast<int>(PromotionEventType::TeaserClosing), 9);

  auto module = std::make_shared<StubRateModule>();
  std::shared_ptr<IModule> asModule = module;
  const IModule* sender = nullptr;
  std::string argument;
  // Starts at another kind than the one raised below, so the later comparison also proves that the
  // handler ran.
  PromotionEventType seen = PromotionEventType::Update;
  asModule->OnActionOccurred().Add([&](const std::any& s, const IPromotionEventArgs& args) {
    sender = std::any_cast<IModule*>(s);
    seen = args.EventType();
    argument = std::any_cast<std::string>(args.Argument());
  });
  // Raised through the concrete pointer while the handler was added through IModule. The argument
  // is wrapped as a std::string, since a bare literal would be stored as const char* and fail the
  // handler's cast.
  module->OnActionOccurred().Invoke(std::any(static_cast<IModule*>(module.get())),
                                    PromotionEventArgs(PromotionEventType::NavigationToPage, std::string("MainPage")));
  EXPECT_EQ(sender, asModule.get());
  EXPECT_EQ(seen, PromotionEventType::NavigationToPage);
  EXPECT_EQ(argument, "MainPage");
  EXPECT_FALSE(PromotionEventArgs(PromotionEventType::Close).Argument().has_value());

  int finished = 0;
  asModule->Finished().Add([&](const std::any&, const platform::EventArgs&) { ++finished; });
  asModule->Finish();
  EXPECT_EQ(finished, 1);
}

}  // namespace
}  // namespace tarvolin::services::promotion
