/*
 * Checks that WeakEventHandler calls a method by its registered name without keeping the
 * subscriber alive. Subscriber::Register enters the methods in ReflectionExtension; a handler
 * built from a target and a name then passes the sender and event data to the matching one as a
 * vector of std::any. Registration therefore has to come before the first handler is used. The
 * subscriber records what arrives, which is how the tests tell a call from a silent no-op.
 */
#include "foundation/threading/WeakEventHandler.h"

#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/Event.h"

using namespace tarvolin::foundation;
using namespace tarvolin::platform;

namespace {

struct Raiser {};

struct NameChangedEventArgs : EventArgs {
  std::string name;
};

// A subscriber that records what its registered handler receives.
class Subscriber {
 public:
  virtual ~Subscriber() = default;
  std::vector<std::string> received;
  const void* lastSender = nullptr;
  bool failNext = false;

  static void Register() {
    // Element 0 is the sender and element 1 a pointer to the event data. std::any_cast needs the
    // exact stored type, const included, and throws std::bad_any_cast otherwise.
    ReflectionExtension::RegisterMethod<Subscriber>("OnNameChanged", [](Subscriber& self, const std::vector<std::any>& p) {
      self.lastSender = std::any_cast<Raiser*>(p.at(0));
      if (self.failNext) throw std::runtime_error("handler failed");
      self.received.push_back(std::any_cast<const NameChangedEventArgs*>(p.at(1))->name);
      return std::any();
    });
    ReflectionExtension::RegisterMethod<Subscriber>("OnChanged", [](Subscriber& self, const std::vector<std::any>& p) {
      // The result is unused; the cast matters because it throws if the second argument is not
      // exactly a const EventArgs*.
      std::any_cast<const EventArgs*>(p.at(1));
      self.received.push_back("changed");
      return std::any();
    });
  }
};

// Inherits Subscriber's methods but declares none of its own.
class DerivedSubscriber : public Subscriber {};

class WeakEventHandlerTests : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { Subscriber::Register(); }
  Raiser raiser;
  // Holds a Raiser*, the exact type that OnNameChanged casts the sender back to.
  std::any sender{&raiser};
};

}  // namespace

TEST_F(WeakEventHandlerTests, CallsTheNamedMethodWithTheSenderAndTheEventData) {
  auto subscriber = std::make_shared<Subscriber>();
  WeakEventHandler<NameChangedEventArgs> handler(subscriber, "OnNameChanged");
  NameChangedEventArgs args;
  args.name = "photos.zip";
  handler.Handler(sender, args);
  EXPECT_EQ(subscriber->received, std::vector<std::string>{"photos.zip"});
  EXPECT_EQ(subscriber->lastSender, &raiser);

  WeakEventHandler<> plain(subscriber, "OnChanged");
  plain.Handler(sender, EventArgs::Empty());
  EXPECT_EQ(subscriber->received.back(), "changed");
}

TEST_F(WeakEventHandlerTests, TheEventSourceDoesNotKeepTheSubscriberAlive) {
  Event<const std::any&, const NameChangedEventArgs&> nameChanged;
  auto subscriber = std::make_shared<Subscriber>();
  std::weak_ptr<Subscriber> watch = subscriber;
  // The WeakEventHandler is a temporary that is gone after this statement, so the delegate it
  // hands out has to work without it.
  nameChanged.Add(WeakEventHandler<NameChangedEventArgs>(subscriber, "OnNameChanged").AsEventHandler());

  NameChangedEventArgs args;
  args.name = "first";
  nameChanged.Invoke(sender, args);
  EXPECT_EQ(subscriber->received.size(), 1u);

  // This drops the sole strong reference the test holds. Had the event or its delegate kept
  // another, `watch` would not expire.
  subscriber.reset();
  EXPECT_TRUE(watch.expired());
  args.name = "after the subscriber is gone";
  EXPECT_NO_THROW(nameChanged.Invoke(sender, args));
}

TEST_F(WeakEventHandlerTests, AnUnknownOrOnlyInheritedMethodLeavesTheHandlerInert) {
  auto subscriber = std::make_shared<Subscriber>();
  WeakEventHandler<NameChangedEventArgs> unknown(subscriber, "OnSomethingElse");
  NameChangedEventArgs args;
  EXPECT_NO_THROW(unknown.Handler(sender, args));
  EXPECT_TRUE(subscriber->received.empty());

  auto derived = std::make_shared<DerivedSubscriber>();
  // The pointer's static type is Subscriber, yet the object is a DerivedSubscriber. A lookup by
  // static type would find OnNameChanged and record one entry; the empty list shows that the
  // object's real type decides.
  WeakEventHandler<NameChangedEventArgs> inherited(std::static_pointer_cast<Subscriber>(derived), "OnNameChanged");
  inherited.Handler(sender, args);
  EXPECT_TRUE(derived->received.empty());
}

TEST_F(WeakEventHandlerTests, AnEmptyTargetIsAnArgumentError) {
  try {
    WeakEventHandler<> handler(std::shared_ptr<Subscriber>(), "OnChanged");
    FAIL() << "expected ArgumentNullException";
  } catch (const ArgumentNullException& error) {
    EXPECT_EQ(error.ParamName(), "target");
  }
}

TEST_F(WeakEventHandlerTests, AFailureOfTheMethodReachesTheRaiser) {
  auto subscriber = std::make_shared<Subscriber>();
  subscriber->failNext = true;
  WeakEventHandler<NameChangedEventArgs> handler(subscriber, "OnNameChanged");
  // The exception passes through Handler unchanged, so whoever raises an event must expect a
  // subscriber's failure.
  EXPECT_THROW(handler.Handler(sender, NameChangedEventArgs{}), std::runtime_error);
}
