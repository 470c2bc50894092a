/*
 * Checks how property changes are announced: BindableBase stores and announces a value when it
 * differs from the old one, while Proxy announces each assignment, which a binding then follows to
 * its target. Listeners collect names or count calls, so both missing and surplus announcements
 * show.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/Binding.h"
#include "platform/ui/TextBlock.h"
#include "ui/controls/BindableBase.h"
#include "ui/controls/Proxy.h"

namespace tarvolin::ui {
namespace {

class Sample : public BindableBase {
 public:
  bool SetName(const std::string& value) { return SetProperty(name_, value, "Name"); }
  bool SetItems(const std::shared_ptr<int>& value) { return SetProperty(items_, value, "Items"); }

 private:
  std::string name_;
  std::shared_ptr<int> items_;
};

TEST(BindableBaseTest, SetPropertyStoresAndAnnouncesOnlyRealChanges) {
  Sample sample;
  EXPECT_TRUE(sample.SetName("a"));  // nobody listens: stored silently
  std::vector<std::string> names;
  sample.PropertyChanged().Add([&](const std::any& sender, const platform::PropertyChangedEventArgs& e) {
    // The sender must be stored as an INotifyPropertyChanged pointer; any_cast throws for another
    // pointer type, even one to the same object.
    EXPECT_EQ(std::any_cast<platform::INotifyPropertyChanged*>(sender), &sample);
    names.push_back(e.PropertyName);
  });
  EXPECT_FALSE(sample.SetName("a"));
  EXPECT_TRUE(sample.SetName("b"));
  EXPECT_FALSE(sample.SetItems(nullptr));  // both empty count as equal
  auto items = std::make_shared<int>(1);
  EXPECT_TRUE(sample.SetItems(items));
  EXPECT_FALSE(sample.SetItems(items));
  EXPECT_TRUE(sample.SetItems(std::make_shared<int>(1)));  // another object, even with the same number
  // The first "a" came before the listener, and the three refused calls left no entry: "b" gives
  // Name, the two new pointers give Items twice.
  EXPECT_EQ(names, (std::vector<std::string>{"Name", "Items", "Items"}));
}

TEST(ProxyTest, SettingTheValueAlwaysAnnouncesItAndBindingsFollowIt) {
  auto proxy = std::make_shared<Proxy>();
  EXPECT_EQ(proxy->Value(), 0.0);
  int raised = 0;
  proxy->PropertyChanged().Add([&](const std::any&, const platform::PropertyChangedEventArgs& e) {
    EXPECT_EQ(e.PropertyName, "Value");
    ++raised;
  });
  proxy->SetValue(2.5);
  // The same number again still counts, unlike with SetProperty.
  proxy->SetValue(2.5);
  EXPECT_EQ(raised, 2);

  auto target = std::make_shared<platform::ui::TextBlock>();
  platform::ui::Binding binding("Value");
  binding.Source = proxy;
  target->SetBinding(platform::ui::TextBlock::FontSizeProperty(), binding);
  EXPECT_EQ(target->FontSize(), 2.5);
  proxy->SetValue(12);
  EXPECT_EQ(target->FontSize(), 12);
}

}  // namespace
}  // namespace tarvolin::ui
