#include <gtest/gtest.h>

#include <algorithm>

#include "platform/system/Clipboard.h"
#include "platform/system/DesktopIntegration.h"
#include "platform/system/ToastNotificationManager.h"

using namespace tarvolin::platform::system;

namespace {

struct CountingPresenter final : IToastPresenter {
  int shown = 0;
  void Show(const std::shared_ptr<const ToastNotification>&) override { ++shown; }
};

struct CountingClipboard final : IClipboard {
  int set = 0;
  void SetContent(const DataPackage&) override { ++set; }
};

// Compares pointers, so it finds this very presenter and not just one of the same type.
bool IsPresenter(const std::shared_ptr<IToastPresenter>& presenter) {
  auto all = ToastNotificationManager::Presenters();
  return std::find(all.begin(), all.end(), presenter) != all.end();
}

}  // namespace

TEST(DesktopIntegrationTests, TheWindowsNotificationsAndClipboardReplaceTheEarlierOnes) {
  auto first = std::make_shared<CountingPresenter>();
  auto second = std::make_shared<CountingPresenter>();
  auto firstClipboard = std::make_shared<CountingClipboard>();
  auto secondClipboard = std::make_shared<CountingClipboard>();
  UseWindowIntegration(first, firstClipboard);
  EXPECT_TRUE(IsPresenter(first));

  UseWindowIntegration(second, secondClipboard);
  EXPECT_FALSE(IsPresenter(first));
  EXPECT_TRUE(IsPresenter(second));
  DataPackage package;
  package.SetText("copied");
  Clipboard::SetContent(package);
  // A count of zero here shows that the first clipboard was taken out, not merely joined by the
  // second.
  EXPECT_EQ(firstClipboard->set, 0);
  EXPECT_EQ(secondClipboard->set, 1);

  // Null leaves that side as it is.
  UseWindowIntegration(nullptr, nullptr);
  EXPECT_TRUE(IsPresenter(second));

  // The managers outlive the test, so its presenter, clipboard and copied text are removed; a
  // later test may expect empty content.
  ToastNotificationManager::RemovePresenter(second);
  Clipboard::RemoveClipboard(secondClipboard);
  Clipboard::Clear();
}
