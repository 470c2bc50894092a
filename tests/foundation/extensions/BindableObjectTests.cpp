/*
 * Checks how a property change reaches its subscribers: a setter of the small test class raises
 * the event, and handlers receive the object and the property's name. Subscriptions belong to one
 * object, so they end with their token and do not follow a copy.
 */
#include "foundation/extensions/BindableObject.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tarvolin::foundation;
using tarvolin::platform::INotifyPropertyChanged;
using tarvolin::platform::PropertyChangedEventArgs;

namespace {
class Person : public BindableObject {
 public:
  void SetName(std::string name) {
    name_ = std::move(name);
    RaisePropertyChanged("Name");
  }

 private:
  std::string name_;
};
}  // namespace

TEST(BindableObjectTests, RaisingCallsHandlersWithTheObjectAndThePropertyName) {
  Person person;
  std::vector<std::string> names;
  INotifyPropertyChanged* sender = nullptr;
  person.PropertyChanged().Add([&](const std::any& from, const PropertyChangedEventArgs& args) {
    // any_cast needs the exact type, so the sender must be stored as a pointer to the interface; a
    // Person pointer would throw here.
    sender = std::any_cast<INotifyPropertyChanged*>(from);
    names.push_back(args.PropertyName);
  });
  person.SetName("Ada");
  EXPECT_EQ(names, std::vector<std::string>{"Name"});
  EXPECT_EQ(sender, static_cast<INotifyPropertyChanged*>(&person));
}

TEST(BindableObjectTests, RaisingWithoutHandlersDoesNothing) {
  Person person;
  EXPECT_NO_THROW(person.SetName("Ada"));
  int calls = 0;
  auto token = person.PropertyChanged().Add([&](const std::any&, const PropertyChangedEventArgs&) { ++calls; });
  person.PropertyChanged().Remove(token);
  person.SetName("Grace");
  EXPECT_EQ(calls, 0);
}

TEST(BindableObjectTests, ACopyStartsWithoutSubscribers) {
  Person person;
  int calls = 0;
  person.PropertyChanged().Add([&](const std::any&, const PropertyChangedEventArgs&) { ++calls; });
  Person copy = person;
  copy.SetName("Copy");
  EXPECT_EQ(calls, 0);
  // The original must keep its handler after being copied, so this call is the one that counts.
  person.SetName("Original");
  EXPECT_EQ(calls, 1);
}
