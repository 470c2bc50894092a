/*
 * Checks the path of a share: ShowShareUI raises DataRequested, the handlers fill in or refuse the
 * request, and the share target receives the result. The manager is one object shared by the
 * process, so each test removes its handler again; one left behind would also run in later tests.
 */
#include "platform/system/DataTransferManager.h"

#include <gtest/gtest.h>

#include "platform/core/Exceptions.h"
#include "tests/support/system/RecordingShareTarget.h"

namespace platform = tarvolin::platform;
namespace support = tarvolin::testing;
using namespace tarvolin::platform::system;

TEST(DataTransferManagerTests, ShareAsksTheHandlersForDataAndHandsItToTheTarget) {
  support::RecordingShareTarget target;
  auto& manager = DataTransferManager::GetForCurrentView();
  EXPECT_EQ(&manager, &DataTransferManager::GetForCurrentView());
  auto token = manager.DataRequested.Add([](DataTransferManager&, const DataRequestedEventArgs& e) {
    e.Request().Data().Properties().Title = "Tarvolin";
    e.Request().Data().SetText("Look");
    e.Request().Data().SetStorageItems({"/out/a.zip"});
  });
  // The handlers run inside this call, so the handler can be removed and the target read right
  // after it without waiting.
  manager.ShowShareUI();
  manager.DataRequested.Remove(token);

  auto requests = target.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_FALSE(requests[0].IsFailed());
  EXPECT_EQ(requests[0].Data().Properties().Title, "Tarvolin");
  EXPECT_EQ(requests[0].Data().GetText(), "Look");
  EXPECT_EQ(requests[0].Data().StorageItems(), std::vector<std::filesystem::path>{"/out/a.zip"});
}

// The two failures differ: a refused request still reaches the target, marked with its failure
// text, while an exception from a handler leaves ShowShareUI and nothing reaches the target. That
// is why the count stays at one.
TEST(DataTransferManagerTests, ARefusedOrFailedRequestSharesNothing) {
  support::RecordingShareTarget target;
  auto& manager = DataTransferManager::GetForCurrentView();
  auto refuse = manager.DataRequested.Add(
      [](DataTransferManager&, const DataRequestedEventArgs& e) { e.Request().FailWithDisplayText("Nothing yet"); });
  manager.ShowShareUI();
  manager.DataRequested.Remove(refuse);
  ASSERT_EQ(target.Requests().size(), 1u);
  EXPECT_EQ(target.Requests()[0].FailureText(), std::optional<std::string>("Nothing yet"));

  auto fail = manager.DataRequested.Add(
      [](DataTransferManager&, const DataRequestedEventArgs&) { throw platform::IOException("broken"); });
  EXPECT_THROW(manager.ShowShareUI(), platform::IOException);
  manager.DataRequested.Remove(fail);
  EXPECT_EQ(target.Requests().size(), 1u);
}
