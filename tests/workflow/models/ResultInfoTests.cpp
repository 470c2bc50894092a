/*
 * Checks how a result derives its error kind from the stored exception and message. The table
 * keeps the status at Error throughout, so only the failure and the message decide the expected
 * kind.
 */
#include "workflow/models/ResultInfo.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/core/Exceptions.h"

using namespace tarvolin::workflow;
using tarvolin::platform::AsyncStatus;
using tarvolin::platform::Exception;

namespace {
std::exception_ptr Failure(std::int32_t hresult) { return std::make_exception_ptr(Exception("engine failure", hresult)); }
}  // namespace

TEST(ResultInfoTests, AnEmptyResultHasNoStatusAndNoError) {
  ResultInfo result;
  EXPECT_EQ(result.Status(), AsyncStatus::Started);
  EXPECT_EQ(result.Error(), ErrorType::None);
}

TEST(ResultInfoTests, ErrorKindFollowsTheFailuresCodeAndMessage) {
  // Hex literals above 0x7FFFFFFF are unsigned, so the casts turn them into the negative 32-bit
  // codes that Failure takes.
  const std::int32_t diskFull = static_cast<std::int32_t>(0x80070070);
  const std::int32_t password = static_cast<std::int32_t>(0x80004005);
  struct Case {
    const char* name;
    std::exception_ptr error;
    const char* message;
    ErrorType expected;
  };
  // Without a failure the message is ignored, and the disk code wins over any message. The
  // password kinds need an exact, case-sensitive match, so BAD_PASSWORD! gives Unknown. A
  // std::runtime_error still maps through its message, whereas code 0x80070005 with BAD_PASSWORD
  // does not.
  const Case cases[] = {
      {"no failure", nullptr, "BAD_PASSWORD", ErrorType::None},
      {"full disk", Failure(diskFull), "", ErrorType::NotEnoughSpaceOnDisk},
      {"full disk whatever the message", Failure(diskFull), "BAD_PASSWORD", ErrorType::NotEnoughSpaceOnDisk},
      {"bad password", Failure(password), "BAD_PASSWORD", ErrorType::BadEnteredPassword},
      {"missing password", Failure(password), "MISSING_PASSWORD", ErrorType::CancelEnteringPassword},
      {"longer message", Failure(password), "BAD_PASSWORD!", ErrorType::Unknown},
      {"other letter case", Failure(password), "bad_password", ErrorType::Unknown},
      {"password code without message", Failure(password), "", ErrorType::Unknown},
      {"password message with another code", Failure(static_cast<std::int32_t>(0x80070005)), "BAD_PASSWORD",
       ErrorType::Unknown},
      {"foreign exception", std::make_exception_ptr(std::runtime_error("x")), "MISSING_PASSWORD",
       ErrorType::CancelEnteringPassword},
  };
  for (const auto& c : cases) {
    ResultInfo result(AsyncStatus::Error, c.error, c.message);
    EXPECT_EQ(result.Error(), c.expected) << c.name;
    EXPECT_EQ(result.Status(), AsyncStatus::Error) << c.name;
  }
}

// This constructor takes no message, so the code that gives BadEnteredPassword with BAD_PASSWORD
// in the table above gives Unknown here.
TEST(ResultInfoTests, TheTwoArgumentFormNeverReportsAPasswordError) {
  ResultInfo result(AsyncStatus::Error, Failure(static_cast<std::int32_t>(0x80004005)));
  EXPECT_EQ(result.Error(), ErrorType::Unknown);
  EXPECT_EQ(ResultInfo(AsyncStatus::Completed, nullptr).Error(), ErrorType::None);
  EXPECT_EQ(ResultInfo(AsyncStatus::Canceled, nullptr).Status(), AsyncStatus::Canceled);
}
