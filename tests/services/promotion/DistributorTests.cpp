// The promotion start-up: which modules a services answer starts, from the server or the cache.
#include <gtest/gtest.h>

#include <mutex>

#include "foundation/cache/CacheProvider.h"
#include "foundation/files/FileSystemProvider.h"
#include "foundation/storage/StorageProvider.h"
#include "foundation/threading/SynchronizationContextProvider.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Guid.h"
#include "platform/appmodel/DeviceFamily.h"
#include "services/promotion/Distributor.h"
#include "services/promotion/MacAddressProvider.h"
#include "services/promotion/requests/Constants.h"
#include "services/promotion/teasers/TeaserModule.h"
#include "tests/services/promotion/PromotionTestSupport.h"
#include "tests/support/AsyncTestSupport.h"
#include "tests/support/LoopbackHttpServer.h"

namespace tarvolin::services::promotion {
namespace {

using namespace std::chrono_literals;

/// The log of module starts the stand-in modules write.
struct StartLog {
  // Guards `started`, so modules may report their start from another thread than the one the test
  // reads from.
  std::mutex mutex;
  std::vector<std::string> started;
  void Add(const std::string& name) {
    std::lock_guard lock(mutex);
    started.push_back(name);
  }
  // Hands over the list and leaves an empty one behind, so each call shows only the starts since
  // the previous call.
  std::vector<std::string> Take() {
    std::lock_guard lock(mutex);
    return std::exchange(started, {});
  }
};
StartLog& Starts() {
  static StartLog log;
  return log;
}

/// A module that only records its start; the test raises its events.
template <typename Interface>
class RecordingModule : public Interface {
 public:
  explicit RecordingModule(std::string name) : name_(std::move(name)) {}
  platform::async::Task<> StartAsync() override {
    Starts().Add(name_);
    return platform::async::CompletedTask();
  }
  // The sender is cast to IModule first, because a receiver can take a pointer out of an any only
  // by its exact type.
  void Finish() override { finished_.Invoke(std::any(static_cast<IModule*>(this)), platform::EventArgs::Empty()); }
  PromotionActionEvent& OnActionOccurred() override { return actions_; }
  ModuleFinishedEvent& Finished() override { return finished_; }
  // These two have no override mark so that the template compiles whether or not the interface
  // declares them.
  platform::async::Task<bool> RegisterVoteAsync() { co_return true; }
  void RedirectToStore() {}

 private:
  std::string name_;
  PromotionActionEvent actions_;
  ModuleFinishedEvent finished_;
};
struct UpdateStandIn final : RecordingModule<IUpdateMessageModule> {
  UpdateStandIn() : RecordingModule("update") {}
  void RedirectToStore() override {}
};
struct RateStandIn final : RecordingModule<IRateMessageModule> {
  RateStandIn() : RecordingModule("rate") {}
  platform::async::Task<bool> RegisterVoteAsync() override { co_return true; }
};
struct SystemStandIn final : RecordingModule<ISystemMessageModule> {
  SystemStandIn() : RecordingModule("system") {}
};
struct TeaserStandIn final : RecordingModule<teasers::ITeaserModule> {
  TeaserStandIn() : RecordingModule("teaser") {}
};

const std::string kServicesPath = std::string("/") + Constants::LinkAvailableServices;

class DistributorTest : public testing::PromotionTestBase {
 protected:
  DistributorTest() {
    Settings().Insert("DeviceId", platform::Guid::Parse("0f8fad5b-d9cb-469f-a165-70867728950e"));
    using foundation::LifetimeMode;
    auto& factory = foundation::Factory::CommonFactory();
    factory.Bind<foundation::files::IFileSystemProvider, foundation::files::FileSystemProvider>(LifetimeMode::Singleton);
    factory.Bind<foundation::storage::IStorageProvider, foundation::storage::StorageProvider>(LifetimeMode::Singleton);
    factory.Bind<IUpdateMessageModule, UpdateStandIn>(LifetimeMode::Singleton);
    factory.Bind<IRateMessageModule, RateStandIn>(LifetimeMode::Singleton);
    factory.Bind<ISystemMessageModule, SystemStandIn>(LifetimeMode::Singleton);
    factory.Bind<teasers::ITeaserModule, TeaserStandIn>(LifetimeMode::Singleton);
    // The memory cache and the start log belong to the process, so whatever an earlier test left
    // in them is cleared.
    foundation::cache::CacheProvider::Instance().ClearMemoryCache();
    Starts().Take();
    server.Server().Get(R"(/v1/.*)", [this](const httplib::Request& request, httplib::Response& response) {
      // Waits before taking the mutex; otherwise a silent server would also block Answer and
      // Refuse. As `silent` is read outside the lock, it is atomic.
      if (silent) gate.Wait();
      std::lock_guard lock(mutex);
      if (refuse) {
        response.status = 503;
        return;
      }
      // Only the services path gets a body. An empty text leaves the response without content,
      // which is itself one of the cases tested.
      if (request.path == kServicesPath && !body.empty()) response.set_content(body, "application/json");
    });
    server.Start();
    // The port is known only once the server has started, so the address is stored after that.
    Settings().Insert(Constants::ServerDomainSettingKey, "localhost:" + std::to_string(server.Port()));
  }
  // Releases a handler that still waits in the gate, so the server's threads can end when the
  // members are destroyed.
  ~DistributorTest() override { gate.Open(); }

  void Answer(std::string text) {
    std::lock_guard lock(mutex);
    body = std::move(text);
    refuse = false;
  }
  void Refuse() {
    std::lock_guard lock(mutex);
    refuse = true;
  }
  /// A new run: a fresh start of the client over the same files.
  platform::async::Task<> Run() {
    foundation::cache::CacheProvider::Instance().ClearMemoryCache();
    // Without this reset InitializeAsync would do nothing on a second run. With the memory cache
    // emptied too, only what was written to storage carries over from the run before.
    Distributor::Instance().ClearInitialize();
    return Distributor::Instance().InitializeAsync();
  }
  // Counts requests for the services path alone; the comparison adds 1 or 0.
  std::size_t ServiceQueries() const {
    std::size_t count = 0;
    for (auto& request : server.Requests()) count += request.path == kServicesPath;
    return count;
  }

  testing::UiThreadScope ui;
  testing::Gate gate;
  std::atomic<bool> silent{false};
  std::mutex mutex;
  std::string body;
  bool refuse = false;
  // Declared last and so destroyed first, while the gate, the mutex and the body that its handler
  // uses still exist.
  testing::LoopbackHttpServer server;
};

// The numbers select modules: 0 update, 1 rate, 2 system, 3 teaser. "[3,0]" starts teaser and then
// update, and "[0,0]" starts update once. In "[1,7]" rate has already started when the unknown 7
// raises the fault.
TEST_F(DistributorTest, EachAnswerStartsItsModulesOnceInItsOrder) {
  struct Case {
    const char* answer;
    std::vector<std::string> started;
    bool faults;
  };
  // The order of the rows matters: unreadable answers have to come before "[3,0]", since after it
  // there would be a kept list to start from.
  const Case cases[] = {
      // Answers that do not read serve the kept list: none yet.
      {"[\"x\"]", {}, false},
      {"{}", {}, false},
      {"[]", {}, false},
      {"[3,0]", {"teaser", "update"}, false},
      {"[0,0]", {"update"}, false},
      {"", {}, false},
      {"[1,7]", {"rate"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    Answer(c.answer);
    auto starting = Run();
    if (c.faults) {
      try {
        starting.Get();
        ADD_FAILURE() << "no fault";
      } catch (const platform::ArgumentOutOfRangeException& e) {
        EXPECT_EQ(e.ParamName(), "service");
      }
    } else {
      EXPECT_NO_THROW(starting.Get());
    }
    // Also read after a fault, to show that modules listed before the bad number stay started.
    EXPECT_EQ(Starts().Take(), c.started);
  }
  // One query for each of the seven runs, including those whose answer could not be used.
  EXPECT_EQ(ServiceQueries(), std::size(cases));
  // Called directly, not through Run, so the initialized state is kept and the count stays at
  // seven.
  auto again = Distributor::Instance().InitializeAsync();
  again.Get();
  EXPECT_EQ(ServiceQueries(), std::size(cases)) << "a second start in the same run asks nothing";
}

TEST_F(DistributorTest, TheServicesQueryCarriesTheMachinesMacAddressWhenThereIsOne) {
  // A machine with one wired adapter, and one with only a bridge (no physical adapter).
  auto wired = testing::MakeScratchFolder("sys-wired");
  // The device folder marks this adapter as a physical one; the bridge below has none, so its
  // address must not be sent.
  std::filesystem::create_directories(wired / "class/net/enp3s0/device");
  // The file holds lower-case hex with colons and a line break; the header has to carry it as
  // 3C-52-82-0A-1B-2C.
  testing::WriteFile(wired / "class/net/enp3s0/address", "3c:52:82:0a:1b:2c\n");
  auto bridged = testing::MakeScratchFolder("sys-bridged");
  std::filesystem::create_directories(bridged / "class/net/br0/bridge");
  testing::WriteFile(bridged / "class/net/br0/address", "02:42:ac:11:00:02\n");
  platform::appmodel::DeviceFamilyScope desktop(platform::appmodel::DeviceFamily::Desktop);
  Answer("[]");
  struct Case {
    std::filesystem::path root;
    bool sent;
    const char* header;
  };
  for (const auto& c : {Case{wired, true, "3C-52-82-0A-1B-2C"}, Case{bridged, false, ""}}) {
    SCOPED_TRACE(c.root.string());
    MacAddressProvider::SysRootScope machine(c.root);
    // The server's list keeps growing over both runs, so the loop below starts at this position
    // and looks only at requests of the current run.
    auto before = server.Requests().size();
    Run().Get();
    auto requests = server.Requests();
    std::size_t queries = 0;
    for (auto request = requests.begin() + static_cast<std::ptrdiff_t>(before); request != requests.end(); ++request) {
      if (request->path != kServicesPath) continue;
      ++queries;
      // Counting the header tells a missing one from an empty one, which the comparison of its
      // value alone could not.
      EXPECT_EQ(request->headers.count("X-Mac-Address"), c.sent ? 1u : 0u);
      EXPECT_EQ(request->Header("X-Mac-Address"), c.header);
    }
    // Without this check the header checks would pass unnoticed if no query had been made.
    EXPECT_EQ(queries, 1u);
  }
}

// Follows the kept list through five runs: nothing, then "[2]" from the server, the same list from
// the cache, an empty answer, and the cache again.
TEST_F(DistributorTest, ARefusingServerStartsTheKeptListAndAnEmptyAnswerIsKeptToo) {
  Refuse();
  Run().Get();
  EXPECT_TRUE(Starts().Take().empty()) << "nothing kept yet";
  Answer("[2]");
  Run().Get();
  EXPECT_EQ(Starts().Take(), (std::vector<std::string>{"system"}));
  Refuse();
  Run().Get();
  EXPECT_EQ(Starts().Take(), (std::vector<std::string>{"system"})) << "from the cache";
  Answer("");  // an empty answer is the empty list, kept whole
  Run().Get();
  // The log is read only after this last run. Had the empty answer not replaced "[2]", the refusal
  // would start the system module once more.
  Refuse();
  Run().Get();
  EXPECT_TRUE(Starts().Take().empty());
}

TEST_F(DistributorTest, ModuleActionsReachTheProcessEventWithoutASenderAndFinishedModulesAreLeft) {
  Answer("[3]");
  Run().Get();
  // Bound as a singleton, so this is the same object the Distributor started and listens to.
  auto module = foundation::Factory::CommonFactory().GetInstance<teasers::ITeaserModule>();
  std::vector<std::pair<bool, PromotionEventType>> seen;
  auto token = Distributor::OnActionOccurred().Add([&](const std::any& sender, const IPromotionEventArgs& args) {
    seen.emplace_back(sender.has_value(), args.EventType());
  });
  // The module names itself as sender, yet the process event is expected to arrive without one,
  // hence false in the result.
  module->OnActionOccurred().Invoke(std::any(static_cast<IModule*>(module.get())),
                                    teasers::TeaserEventArgs(PromotionEventType::TeaserOpening));
  // After this the Distributor no longer listens to the module, so the closing event raised next
  // must not appear.
  module->Finish();
  module->OnActionOccurred().Invoke(std::any(), teasers::TeaserEventArgs(PromotionEventType::TeaserClosing));
  // The handler writes to a local variable of this test, so it has to be removed from the
  // process-wide event before the test ends.
  Distributor::OnActionOccurred().Remove(token);
  EXPECT_EQ(seen, (std::vector<std::pair<bool, PromotionEventType>>{{false, PromotionEventType::TeaserOpening}}));
}

TEST_F(DistributorTest, WithoutAnAddressNothingIsAskedAndASilentServerEndsAtTheTimeOut) {
  Settings().Remove(Constants::ServerDomainSettingKey);
  // This list would start the update module if it were fetched, so an empty log shows that the
  // server was not asked.
  Answer("[0]");
  Run().Get();
  EXPECT_EQ(server.RequestCount(), 0u);
  EXPECT_TRUE(Starts().Take().empty());

  Settings().Insert(Constants::ServerDomainSettingKey, "localhost:" + std::to_string(server.Port()));
  silent = true;
  auto starting = Run();
  // Makes sure the request has reached the server and is held there. Only then does moving the
  // clock test the time-out of a running request.
  ASSERT_TRUE(gate.WaitForEntered(1));
  ui.dispatcher->RunPending();  // the UI thread runs on meanwhile
  EXPECT_FALSE(starting.IsCompleted());
  // The test clock jumps a minute ahead, so the time-out is reached without real waiting.
  ui.clock->Advance(60s);
  // The gate is still closed here, so the start ends through the time-out alone. It finishes
  // without an exception and, with no list kept, starts nothing.
  starting.Get();
  EXPECT_TRUE(Starts().Take().empty());
}

}  // namespace
}  // namespace tarvolin::services::promotion
