/*
 * Checks what a LoggedError holds after construction and which bytes it is stored as. Its
 * constructors take name and version from the application information bound in the common factory,
 * and the stack trace from a text or an exception. That factory is shared by the whole process, so
 * a binding made here outlives its test; the storage test therefore sets or resets name and
 * version itself.
 */
#include "foundation/logging/LoggedError.h"

#include <gtest/gtest.h>

#include "foundation/injection/Factory.h"
#include "foundation/serialization/BinarySerializer.h"
#include "platform/core/Exceptions.h"
#include "platform/io/MemoryStream.h"
#include "tests/foundation/logging/TestApplicationInfo.h"

namespace tarvolin::foundation::logging {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Serialized(const LoggedError& error) {
  platform::io::MemoryStream stream;
  serialization::ObjectBinaryWriter writer(stream);
  serialization::BinarySerializer().Serialize(writer, error);
  writer.Flush();
  return stream.ToArray();
}

TEST(LoggedErrorTests, IsStoredAsThePresenceByteAndThreeNullableStrings) {
  LoggedError error;
  error.ProductName = "A";
  error.Version = "1";
  // Presence byte 01, then 01 01 41 for "A" (present, length 1, the character), 01 01 31 for "1",
  // and 00 for the unset stack trace.
  EXPECT_EQ(Serialized(error), (Bytes{0x01, 0x01, 0x01, 0x41, 0x01, 0x01, 0x31, 0x00}));
  LoggedError empty;
  empty.ProductName.reset();
  empty.Version.reset();
  EXPECT_EQ(Serialized(empty), (Bytes{0x01, 0x00, 0x00, 0x00}));

  error.StackTrace = "boom";
  platform::io::MemoryStream stream(Serialized(error));
  serialization::ObjectBinaryReader reader(stream);
  EXPECT_EQ(serialization::BinarySerializer().Deserialize<LoggedError>(reader), error);
}

TEST(LoggedErrorTests, DescribesAFailureWithItsTypeMessageAndNestedCauses) {
  std::exception_ptr failure;
  try {
    try {
      throw platform::IOException("disk gone");
    } catch (...) {
      // std::throw_with_nested picks up the exception being handled, so it has to run inside the
      // catch block for the IOException to become the cause.
      std::throw_with_nested(platform::InvalidOperationException("saving failed"));
    }
  } catch (...) {
    failure = std::current_exception();
  }
  LoggedError error(failure);
  ASSERT_TRUE(error.StackTrace.has_value());
  EXPECT_NE(error.StackTrace->find("InvalidOperationException"), std::string::npos) << *error.StackTrace;
  EXPECT_NE(error.StackTrace->find("saving failed"), std::string::npos);
  EXPECT_NE(error.StackTrace->find("---> tarvolin::platform::IOException: disk gone"), std::string::npos)
      << *error.StackTrace;

  EXPECT_EQ(LoggedError(std::string("text")).StackTrace, "text");
  try {
    LoggedError missing{std::exception_ptr()};
    FAIL() << "no exception";
  } catch (const platform::ArgumentNullException& error) {
    EXPECT_EQ(error.ParamName(), "ex");
  }
}

struct BrokenApplicationInfo : testing::TestApplicationInfo {
  BrokenApplicationInfo() { throw platform::IOException("no package identity"); }
};

TEST(LoggedErrorTests, TakesNameAndVersionFromTheBoundApplicationInformation) {
  auto& factory = Factory::CommonFactory();
  // Another test in the process may have bound the information already, so the unbound case is
  // checked just when it can occur.
  if (!factory.IsBindingExist<application::IApplicationInfo>()) {
    LoggedError early("before start-up finished");
    EXPECT_FALSE(early.ProductName.has_value());
    EXPECT_FALSE(early.Version.has_value());
  }
  // The constructor throws when the factory builds the object, and the error record must still
  // come out, without a name but with its trace.
  factory.Bind<application::IApplicationInfo, BrokenApplicationInfo>(LifetimeMode::Singleton);
  LoggedError withoutInfo(std::string("the information could not be built"));
  EXPECT_FALSE(withoutInfo.ProductName.has_value());
  EXPECT_EQ(withoutInfo.StackTrace, "the information could not be built");

  factory.Bind<application::IApplicationInfo, testing::TestApplicationInfo>(LifetimeMode::Singleton);
  for (const auto& error : {LoggedError(), LoggedError(std::string("trace")),
                            LoggedError(std::make_exception_ptr(platform::IOException("x")))}) {
    EXPECT_EQ(error.ProductName, "TarvolinInternal");
    EXPECT_EQ(error.Version, "1.2.3.4");
  }
}

}  // namespace
}  // namespace tarvolin::foundation::logging
