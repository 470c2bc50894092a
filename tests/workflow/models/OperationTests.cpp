#include "workflow/models/Operation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tarvolin::workflow;
using tarvolin::platform::PropertyChangedEventArgs;

TEST(OperationTests, ANewOperationIsAnEmptyPackRecord) {
  Operation operation;
  EXPECT_EQ(operation.Name(), "");
  EXPECT_EQ(operation.Path(), "");
  EXPECT_EQ(operation.FileToken(), "");
  EXPECT_EQ(operation.Date(), "");
  EXPECT_EQ(operation.Size(), "");
  EXPECT_EQ(operation.Type(), OperationType::Pack);
  EXPECT_FALSE(operation.IsFileDeleted());
}

TEST(OperationTests, SizeTurnsByteCountsIntoMegabytesAndKeepsOtherTexts) {
  struct Case {
    const char* given;
    const char* stored;
  };
  const Case cases[] = {
      {"1572864", "1.5 MB"},
      {"0", "0 MB"},
      {"", "0 MB"},
      {"1048576", "1 MB"},
      {" 2097152 ", "2 MB"},
      {"+1048576", "1 MB"},
      {"5242", "0 MB"},
      {"5243", "0.01 MB"},
      {"3407872", "3.25 MB"},
      // Exact ties round to the even hundredth: 0.125 -> 0.12, 0.375 -> 0.38.
      {"131072", "0.12 MB"},
      {"393216", "0.38 MB"},
      // Sizes of 2 GiB and more are converted like smaller ones.
      {"2147483648", "2048 MB"},
      {"10737418240", "10240 MB"},
      {"9223372036854775807", "8796093022208 MB"},
      // Texts that are no whole 64-bit number stay as they are, so stored sizes survive a reload.
      {"3.25 MB", "3.25 MB"},
      {"abc", "abc"},
      {"12abc", "12abc"},
      {"1.5", "1.5"},
      {"+-5", "+-5"},
      {"9223372036854775808", "9223372036854775808"},
  };
  for (const auto& c : cases) {
    Operation operation;
    operation.SetSize(c.given);
    EXPECT_EQ(operation.Size(), c.stored) << "given \"" << c.given << "\"";
  }
}

TEST(OperationTests, OnlyIsFileDeletedNotifiesAndItAlwaysDoes) {
  Operation operation;
  std::vector<std::string> names;
  operation.PropertyChanged().Add(
      [&](const std::any&, const PropertyChangedEventArgs& args) { names.push_back(args.PropertyName); });
  operation.SetName("a.zip");
  operation.SetPath("/home/a.zip");
  operation.SetSize("1048576");
  operation.SetType(OperationType::Unpack);
  EXPECT_TRUE(names.empty());

  operation.SetIsFileDeleted(false);
  operation.SetIsFileDeleted(true);
  operation.SetIsFileDeleted(true);
  EXPECT_EQ(names, (std::vector<std::string>{"IsFileDeleted", "IsFileDeleted", "IsFileDeleted"}));
  EXPECT_TRUE(operation.IsFileDeleted());
}
