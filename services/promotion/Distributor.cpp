/*
 * Starts the promotion modules for one run and passes their actions on to a single process-wide
 * event. Creating the instance fills the factory with default bindings; InitializeAsync then
 * checks for a server link, refreshes the application data, moves to the thread pool, asks for the
 * enabled services and launches the module behind each. LaunchModule subscribes to a module before
 * starting it and keeps the tokens in a shared map guarded by a mutex. When the module reports its
 * end, OnModuleFinished takes the tokens out of that map and unsubscribes.
 */
#include "services/promotion/Distributor.h"

#include <iostream>
#include <map>
#include <mutex>
#include <set>

#include "foundation/injection/Factory.h"
#include "platform/async/ThreadPool.h"
#include "platform/core/Exceptions.h"
#include "services/common/DeviceCheckerProvider.h"
#include "services/promotion/MacAddressProvider.h"
#include "services/promotion/MessageModules.h"
#include "services/promotion/PublisherProvider.h"
#include "services/promotion/requests/Constants.h"
#include "services/promotion/requests/RequestExtensions.h"
#include "services/promotion/requests/TaskExtensions.h"
#include "services/promotion/teasers/TeaserModule.h"

namespace tarvolin::services::promotion {

namespace {

template <typename Interface, typename Implementation>
void BindUnlessBound() {
  // A binding made earlier wins, so an application or test that wants its own implementation must
  // bind it before the first call of Distributor::Instance.
  auto& factory = foundation::Factory::CommonFactory();
  if (!factory.IsBindingExist<Interface>()) factory.Bind<Interface, Implementation>(foundation::LifetimeMode::Singleton);
}

/// The subscriptions the distributor holds on each started module, by module.
struct Subscriptions {
  // LaunchModule and OnModuleFinished both reach the map and may run on different threads, so each
  // access holds this mutex.
  std::mutex mutex;
  // The first token belongs to Finished, the second to OnActionOccurred. Both have the same type,
  // so the compiler would not notice a swap between the place that stores them and the place that
  // removes them.
  std::map<IModule*, std::pair<platform::EventToken, platform::EventToken>> byModule;
};
Subscriptions& TheSubscriptions() {
  static Subscriptions subscriptions;
  return subscriptions;
}

void OnModuleFinished(const std::any& sender) {
  // The pointer form of any_cast gives null for an empty sender or one of another type instead of
  // throwing, so such a call is ignored. The sender must hold exactly IModule*; a pointer to a
  // derived class would not match.
  auto module = std::any_cast<IModule*>(&sender);
  if (!module || !*module) return;
  std::pair<platform::EventToken, platform::EventToken> tokens;
  {
    auto& subscriptions = TheSubscriptions();
    std::lock_guard lock(subscriptions.mutex);
    auto found = subscriptions.byModule.find(*module);
    // A module that reports its end again has no entry left, so its handlers are removed once.
    if (found == subscriptions.byModule.end()) return;
    // The tokens are copied out so that the calls into the module below run after the lock is
    // released.
    tokens = found->second;
    subscriptions.byModule.erase(found);
  }
  (*module)->Finished().Remove(tokens.first);
  (*module)->OnActionOccurred().Remove(tokens.second);
}

}  // namespace

Distributor::Distributor() {
  BindUnlessBound<common::IDeviceCheckerProvider, common::DeviceCheckerProvider>();
  BindUnlessBound<IUpdateMessageModule, UpdateMessageModule>();
  BindUnlessBound<IRateMessageModule, RateMessageModule>();
  BindUnlessBound<ISystemMessageModule, SystemMessageModule>();
  BindUnlessBound<teasers::ITeaserModule, teasers::TeaserModule>();
}

namespace {
/// Goes on on a thread-pool thread (at once when already on one).
struct ToThreadPool {
  // True on a pool thread means the coroutine does not suspend at all and nothing is posted.
  bool await_ready() const noexcept { return platform::async::ThreadPool::IsPoolThread(); }
  void await_suspend(std::coroutine_handle<> handle) {
    platform::async::ThreadPool::Default().Post(platform::async::detail::ResumeWork(handle));
  }
  void await_resume() const noexcept {}
};
}  // namespace

Distributor& Distributor::Instance() {
  // The language makes this initialization run once even under concurrent first calls, so the
  // constructor's bindings are in place before anyone can use the instance.
  static Distributor distributor;
  return distributor;
}

PromotionActionEvent& Distributor::OnActionOccurred() {
  static PromotionActionEvent event;
  return event;
}

std::shared_ptr<IModule> Distributor::ModuleFor(Services service) {
  auto& factory = foundation::Factory::CommonFactory();
  // The interface appears only as a template argument and cannot be deduced, which is why the
  // calls below spell out operator(). An interface without a binding gives null, which
  // InitializeAsync reports and skips.
  auto resolve = [&factory]<typename Interface>() -> std::shared_ptr<IModule> {
    if (!factory.IsBindingExist<Interface>()) return nullptr;
    return factory.GetInstance<Interface>();
  };
  switch (service) {
    case Services::Update: return resolve.template operator()<IUpdateMessageModule>();
    case Services::Rate: return resolve.template operator()<IRateMessageModule>();
    case Services::System: return resolve.template operator()<ISystemMessageModule>();
    case Services::Teaser: return resolve.template operator()<teasers::ITeaserModule>();
  }
  // Reached by a number that matches no case, since a value read into the enum need not be one of
  // its names.
  throw platform::ArgumentOutOfRangeException("service");
}

platform::async::Task<> Distributor::InitializeAsync() {
  // The flag is set before the first await, so of two overlapping calls one does the work and the
  // other returns at once, without waiting for it. It stays set after an early return or an
  // exception; only ClearInitialize resets it.
  if (isInitialized_.exchange(true)) co_return;
  // Without a server to ask, nothing is refreshed, written or sent.
  auto resolving = requests::RequestExtensions::GetRightLink(Constants::LinkAvailableServices);
  auto link = co_await resolving.ConfigureAwait(false);
  if (!link) co_return;
  auto refreshing = PublisherProvider::Instance()->UpdateApplicationData();
  co_await refreshing.ConfigureAwait(false);
  // The rest runs on the thread pool, also when the refresh was done before it was awaited (a shared
  // file that already holds the id is not written): the services query must not wait for the UI
  // thread that started the client.
  ToThreadPool toPool;
  co_await toPool;
  auto asking = GetAvailableServices();
  auto services = co_await asking.ConfigureAwait(false);
  // No answer and an answer with an empty list end the start in the same way.
  if (!services || services->empty()) co_return;
  // Starting a module twice would show each of its messages twice.
  std::set<Services> started;
  for (auto service : *services) {
    // For the list Rate, System, Rate the second insert of Rate reports false, and two modules are
    // started.
    if (!started.insert(service).second) continue;
    auto module = ModuleFor(service);
    if (!module) {
      std::cerr << "tarvolin: promotion service " << static_cast<int>(service) << " is not available in this build\n";
      continue;
    }
    LaunchModule(module);
  }
}

platform::async::Task<std::optional<ServicesList>> Distributor::GetAvailableServices() {
  requests::Request<ServicesList> request;
  auto selecting = MacAddressProvider::SelectMacAddressAsync();
  auto address = co_await selecting.ConfigureAwait(false);
  // Empty or blank text finds no character outside the set and yields npos, so the request then
  // goes out without the header.
  if (address.find_first_not_of(" \t\r\n") != std::string::npos) request.Headers().Set(MacAddressHeaderKey, address);
  auto fetching = requests::RequestExtensions::GetResponseAsync(request, Constants::LinkAvailableServices,
                                                                Constants::ServicesCacheKey, std::make_shared<ServicesCacher>());
  auto response = co_await fetching.ConfigureAwait(false);
  if (!response) co_return std::nullopt;
  co_return response->Result;
}

void Distributor::LaunchModule(const std::shared_ptr<IModule>& module) {
  // Both handlers are added and their tokens stored before StartAsync, because a module may finish
  // while it is still starting, as the rate module does when the application was already rated.
  // Stored later, the tokens would be missing when OnModuleFinished looks for them.
  auto finished = module->Finished().Add([](const std::any& sender, const platform::EventArgs&) { OnModuleFinished(sender); });
  auto action = module->OnActionOccurred().Add(
      [](const std::any&, const IPromotionEventArgs& args) { OnActionOccurred().Invoke(std::any(), args); });
  {
    auto& subscriptions = TheSubscriptions();
    std::lock_guard lock(subscriptions.mutex);
    subscriptions.byModule[module.get()] = {finished, action};
  }
  TaskExtensions::FireAndForget(module->StartAsync());
}

}  // namespace tarvolin::services::promotion
