/*
 * Exercises Factory, which maps an interface to a class and hands out either one shared object or
 * a new one per request. The small classes below are bound behind IGreeter or INameSource: the
 * text they return shows which binding served a request, and Counts shows when objects were built
 * or destroyed. Some are steered through static members, because Bind takes no constructor
 * arguments, so a test sets those before its first request. Later tests cover replaced bindings,
 * failing and nested constructors, and requests from several threads.
 */
#include "foundation/injection/Factory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <latch>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Exceptions.h"

using namespace tarvolin::foundation;
using tarvolin::platform::ArgumentNullException;
using tarvolin::platform::InvalidOperationException;

namespace {

class IGreeter {
 public:
  virtual ~IGreeter() = default;
  virtual std::string Greet() const = 0;
};

// Counts constructions and destructions to show when the factory creates and releases objects.
struct Counts {
  // Atomic because greeters can be constructed and destroyed on several threads at once in the
  // concurrent tests.
  static inline std::atomic<int> constructed{0};
  static inline std::atomic<int> destroyed{0};
  static void Reset() {
    constructed = 0;
    destroyed = 0;
  }
};

class EnglishGreeter : public IGreeter {
 public:
  EnglishGreeter() { ++Counts::constructed; }
  ~EnglishGreeter() override { ++Counts::destroyed; }
  std::string Greet() const override { return "hello"; }
};

class FrenchGreeter : public IGreeter {
 public:
  std::string Greet() const override { return "bonjour"; }
};

// Counts an attempt before it may throw, so failed constructions show up in Counts::constructed
// too.
class FlakyGreeter : public IGreeter {
 public:
  // Number of upcoming constructions that will throw; each failure lowers it by one until
  // construction succeeds.
  static inline int failuresLeft = 0;
  FlakyGreeter() {
    ++Counts::constructed;
    if (failuresLeft > 0) {
      --failuresLeft;
      throw std::runtime_error("not yet");
    }
  }
  std::string Greet() const override { return "finally"; }
};

class INameSource {
 public:
  virtual ~INameSource() = default;
  virtual std::string Name() const = 0;
};

// A service that takes another service from the factory in its constructor, as the storage provider does.
class FactoryUsingGreeter : public IGreeter {
 public:
  static inline Factory* factory = nullptr;
  // The nested GetInstance runs while the factory is still constructing this object, so a lock
  // held across construction must not block it.
  FactoryUsingGreeter() : names_(factory->GetInstance<INameSource>()) {}
  std::string Greet() const override { return "hello " + names_->Name(); }

 private:
  std::shared_ptr<INameSource> names_;
};

class WorldNames : public INameSource {
 public:
  std::string Name() const override { return "world"; }
};

// Holds its construction open until the test lets it finish, so that the other first requests are
// made while it is under way.
class SlowGreeter : public IGreeter {
 public:
  static inline std::promise<void>* constructing = nullptr;
  static inline std::shared_future<void> finish;
  SlowGreeter() {
    // Only the first construction signals and waits, since a promise accepts set_value once. A
    // mistaken second construction would pass straight through and appear as a count of 2 instead
    // of hanging the test.
    if (++Counts::constructed == 1) {
      constructing->set_value();
      finish.wait();
    }
  }
  std::string Greet() const override { return "slow"; }
};

class SelfRequestingGreeter : public IGreeter {
 public:
  static inline Factory* factory = nullptr;
  // Asks for the very object being built, a cycle that can never be satisfied.
  SelfRequestingGreeter() { factory->GetInstance<IGreeter>(); }
  std::string Greet() const override { return ""; }
};

class FactoryTests : public ::testing::Test {
 protected:
  // The counters are static and outlive the fixture, so they are cleared before each test, whereas
  // the factory is a new member each time.
  void SetUp() override { Counts::Reset(); }
  Factory factory;
};

}  // namespace

TEST_F(FactoryTests, RequestingAnUnboundTypeFailsNamingTheType) {
  try {
    factory.GetInstance<IGreeter>();
    FAIL() << "expected a failure";
  } catch (const InvalidOperationException& error) {
    // The text includes the enclosing anonymous namespace, so moving or renaming IGreeter changes
    // the expected message.
    EXPECT_STREQ(error.what(), "Type (anonymous namespace)::IGreeter was not bound to any real type. "
                               "Call Bind method for this type.");
  }
  EXPECT_FALSE(factory.IsBindingExist<IGreeter>());
}

TEST_F(FactoryTests, BindingIsReportedAndCreatesNothingUntilRequested) {
  EXPECT_FALSE(factory.IsBindingExist<IGreeter>());
  factory.Bind<IGreeter, EnglishGreeter>(LifetimeMode::Singleton);
  EXPECT_TRUE(factory.IsBindingExist<IGreeter>());
  EXPECT_FALSE(factory.IsBindingExist<INameSource>());
  // Binding records the class only; the first request below is what raises the count to 1.
  EXPECT_EQ(Counts::constructed, 0);
  EXPECT_EQ(factory.GetInstance<IGreeter>()->Greet(), "hello");
  EXPECT_EQ(Counts::constructed, 1);
}

TEST_F(FactoryTests, SingletonRequestsReturnOneObject) {
  factory.Bind<IGreeter, EnglishGreeter>(LifetimeMode::Singleton);
  auto first = factory.GetInstance<IGreeter>();
  auto second = factory.GetInstance<IGreeter>();
  EXPECT_EQ(first, second);
  EXPECT_EQ(Counts::constructed, 1);
}

TEST_F(FactoryTests, PerRequestRequestsReturnNewObjects) {
  factory.Bind<IGreeter, EnglishGreeter>(LifetimeMode::PerRequest);
  auto first = factory.GetInstance<IGreeter>();
  auto second = factory.GetInstance<IGreeter>();
  EXPECT_NE(first, second);
  EXPECT_EQ(Counts::constructed, 2);
  // The factory keeps no reference to a per-request object, so dropping its single holder destroys
  // it at once.
  first.reset();
  EXPECT_EQ(Counts::destroyed, 1);
}

TEST_F(FactoryTests, ALaterBindingReplacesTheEarlierOneWhileHandedOutObjectsStayAlive) {
  factory.Bind<IGreeter, EnglishGreeter>(LifetimeMode::Singleton);
  auto english = factory.GetInstance<IGreeter>();

  // Rebinding gives up the factory's own reference to the English greeter, which leaves the local
  // pointer as its last holder.
  factory.Bind<IGreeter, FrenchGreeter>(LifetimeMode::Singleton);
  auto french = factory.GetInstance<IGreeter>();

  EXPECT_EQ(french->Greet(), "bonjour");
  EXPECT_NE(french, english);
  // The holder of the first object still uses it; it dies with its last holder.
  EXPECT_EQ(english->Greet(), "hello");
  EXPECT_EQ(Counts::destroyed, 0);
  english.reset();
  EXPECT_EQ(Counts::destroyed, 1);
}

TEST_F(FactoryTests, RebindingTheSameClassCreatesAFreshSingleton) {
  factory.Bind<IGreeter, EnglishGreeter>(LifetimeMode::Singleton);
  auto first = factory.GetInstance<IGreeter>();
  // A repeated Bind discards the stored object even though the class is unchanged, so the next
  // request builds a second one.
  factory.Bind<IGreeter, EnglishGreeter>(LifetimeMode::Singleton);
  EXPECT_NE(factory.GetInstance<IGreeter>(), first);
  EXPECT_EQ(Counts::constructed, 2);
}

TEST_F(FactoryTests, AFailedSingletonConstructionIsRetriedOnTheNextRequest) {
  // The first request throws and stores nothing, the second constructs successfully, and the third
  // returns that stored object, which makes two constructions in total.
  FlakyGreeter::failuresLeft = 1;
  factory.Bind<IGreeter, FlakyGreeter>(LifetimeMode::Singleton);
  EXPECT_THROW(factory.GetInstance<IGreeter>(), std::runtime_error);
  auto greeter = factory.GetInstance<IGreeter>();
  EXPECT_EQ(greeter->Greet(), "finally");
  EXPECT_EQ(factory.GetInstance<IGreeter>(), greeter);
  EXPECT_EQ(Counts::constructed, 2);
}

TEST_F(FactoryTests, AServiceConstructorMayRequestOtherServices) {
  FactoryUsingGreeter::factory = &factory;
  factory.Bind<IGreeter, FactoryUsingGreeter>(LifetimeMode::Singleton);
  // Bound after the greeter that needs it; the order is free because names are looked up when the
  // greeter is requested.
  factory.Bind<INameSource, WorldNames>(LifetimeMode::Singleton);
  EXPECT_EQ(factory.GetInstance<IGreeter>()->Greet(), "hello world");
}

TEST_F(FactoryTests, AConstructorRequestingItsOwnInterfaceFailsInsteadOfHanging) {
  SelfRequestingGreeter::factory = &factory;
  factory.Bind<IGreeter, SelfRequestingGreeter>(LifetimeMode::Singleton);
  // The inner request throws inside the constructor, and that exception travels out through the
  // outer request.
  EXPECT_THROW(factory.GetInstance<IGreeter>(), InvalidOperationException);
  // The binding stays usable: the next request tries again (and fails the same way).
  EXPECT_THROW(factory.GetInstance<IGreeter>(), InvalidOperationException);
}

TEST_F(FactoryTests, ConcurrentFirstRequestsOfASingletonConstructItOnce) {
  factory.Bind<IGreeter, SlowGreeter>(LifetimeMode::Singleton);
  constexpr int kThreads = 8;
  std::promise<void> constructing, finish;
  SlowGreeter::constructing = &constructing;
  SlowGreeter::finish = finish.get_future().share();
  // Sized in advance so that each thread writes its own element and the vector never reallocates
  // under them.
  std::vector<std::shared_ptr<IGreeter>> results(kThreads);
  std::latch requesting(kThreads - 1);
  std::vector<std::thread> threads;
  threads.emplace_back([&] { results[0] = factory.GetInstance<IGreeter>(); });
  // Waits until thread 0 is inside the constructor, so the seven threads started next meet a
  // construction already under way.
  constructing.get_future().wait();
  for (int i = 1; i < kThreads; ++i)
    threads.emplace_back([&, i] {
      requesting.count_down();
      results[i] = factory.GetInstance<IGreeter>();
    });
  requesting.wait();  // every other request is on its way while the first construction is open
  // Lets the open constructor finish; the waiting requests must then receive its object instead of
  // building their own.
  finish.set_value();
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(Counts::constructed, 1);
  for (const auto& result : results) EXPECT_EQ(result, results[0]);
}

TEST_F(FactoryTests, BindingWhileOtherThreadsRequestIsSafe) {
  factory.Bind<IGreeter, EnglishGreeter>(LifetimeMode::Singleton);
  std::atomic<bool> stop{false};
  std::atomic<int> requests{0};
  std::promise<void> enoughRequests;
  std::vector<std::thread> readers;
  for (int i = 0; i < 4; ++i)
    readers.emplace_back([&] {
      while (!stop) {
        auto greeter = factory.GetInstance<IGreeter>();
        auto text = greeter->Greet();
        EXPECT_TRUE(text == "hello" || text == "bonjour");
        // The atomic increment yields the value 1000 exactly once, so a single reader fulfils the
        // promise, which would throw on a second set_value.
        if (++requests == 1000) enoughRequests.set_value();
      }
    });
  for (int i = 0; i < 200; ++i) {
    // Alternates both the class and the lifetime, so readers meet shared and per-request bindings
    // in turn. Either greeting is valid, but a request must never find the type unbound.
    if (i % 2 == 0)
      factory.Bind<IGreeter, FrenchGreeter>(LifetimeMode::Singleton);
    else
      factory.Bind<IGreeter, EnglishGreeter>(LifetimeMode::PerRequest);
  }
  // The 200 rebinds may be over before the readers have done much, so the test holds on until 1000
  // requests have been served.
  enoughRequests.get_future().wait();
  stop = true;
  for (auto& reader : readers) reader.join();
}

TEST_F(FactoryTests, InitializeRunsTheInitializerOnThisFactory) {
  // Records the factory it receives, to prove that Initialize passes itself on and not some other
  // instance.
  struct Initializer : FactoryInitializer {
    Factory* seen = nullptr;
    void SetBindings(Factory* target) override {
      seen = target;
      target->Bind<IGreeter, EnglishGreeter>(LifetimeMode::Singleton);
    }
  } initializer;
  factory.Initialize(&initializer);
  EXPECT_EQ(initializer.seen, &factory);
  EXPECT_TRUE(factory.IsBindingExist<IGreeter>());
}

TEST_F(FactoryTests, InitializeWithoutInitializerNamesTheParameter) {
  try {
    factory.Initialize(nullptr);
    FAIL() << "expected a failure";
  } catch (const ArgumentNullException& error) {
    EXPECT_EQ(error.ParamName(), "initializer");
  }
}

TEST_F(FactoryTests, TheCommonFactoryIsOneObjectForTheProcess) {
  // Compares addresses, because equality of the object itself is the point.
  EXPECT_EQ(&Factory::CommonFactory(), &Factory::CommonFactory());
}
