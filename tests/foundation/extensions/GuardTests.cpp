/*
 * Checks that CheckIsNotNull throws for empty values, carrying the parameter name it was given,
 * and accepts values that hold something.
 */
#include "foundation/extensions/Guard.h"

#include <gtest/gtest.h>

#include <any>
#include <functional>
#include <memory>

using namespace tarvolin::foundation;
using tarvolin::platform::ArgumentNullException;

TEST(GuardTests, MissingValuesFailNamingTheParameter) {
  // A generic lambda, because the guard must accept four unrelated types; ADD_FAILURE is reached
  // when the guard returns without throwing.
  auto expectFailure = [](auto value) {
    try {
      Guard::CheckIsNotNull(value, "writer");
      ADD_FAILURE() << "expected a failure";
    } catch (const ArgumentNullException& error) {
      EXPECT_EQ(error.ParamName(), "writer");
    }
  };
  expectFailure(static_cast<int*>(nullptr));
  expectFailure(std::shared_ptr<int>{});
  expectFailure(std::function<void()>{});
  expectFailure(std::any{});
}

TEST(GuardTests, PresentValuesPass) {
  int value = 0;
  EXPECT_NO_THROW(Guard::CheckIsNotNull(&value, "obj"));
  EXPECT_NO_THROW(Guard::CheckIsNotNull(std::make_shared<int>(0), "obj"));
  EXPECT_NO_THROW(Guard::CheckIsNotNull(std::any(0), "obj"));
}
