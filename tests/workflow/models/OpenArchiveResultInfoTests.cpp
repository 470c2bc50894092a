/*
 * Checks that a result of opening an archive derives its error kind from the engine code alone,
 * and carries a directory tree only once one is set.
 */
#include "workflow/models/OpenArchiveResultInfo.h"

#include <gtest/gtest.h>

using namespace tarvolin::workflow;
using tarvolin::platform::AsyncStatus;

TEST(OpenArchiveResultInfoTests, EngineCodesMapToErrorKindsWhateverTheStatus) {
  struct Case {
    std::int32_t code;
    ErrorType expected;
  };
  const Case cases[] = {
      {0, ErrorType::Unknown},
      {1, ErrorType::CancelEnteringPassword},
      {2, ErrorType::BadEnteredPassword},
      {3, ErrorType::None},
      {-1, ErrorType::None},
  };
  // Running each code under three statuses shows that the status is kept but has no part in the
  // mapping.
  for (auto status : {AsyncStatus::Completed, AsyncStatus::Canceled, AsyncStatus::Error}) {
    for (const auto& c : cases) {
      OpenArchiveResultInfo result(status, c.code);
      EXPECT_EQ(result.Status(), status);
      EXPECT_EQ(result.Error(), c.expected) << "code " << c.code;
      // The directory stays null until it is set, even for a completed status.
      EXPECT_EQ(result.ResultDirectory(), nullptr);
    }
  }
}

TEST(OpenArchiveResultInfoTests, CarriesTheTreeOfAReadArchive) {
  OpenArchiveResultInfo result(AsyncStatus::Completed, 0);
  auto root = std::make_shared<Directory>("a.zip", "", 0);
  result.SetResultDirectory(root);
  EXPECT_EQ(result.ResultDirectory(), root);
}
