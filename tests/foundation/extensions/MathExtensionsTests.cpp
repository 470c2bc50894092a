/*
 * Checks degree and radian conversion in both directions, including a negative angle and zero;
 * apart from zero, results are compared with a few units of rounding tolerance.
 */
#include "foundation/extensions/MathExtensions.h"

#include <gtest/gtest.h>

#include <numbers>

using namespace tarvolin::foundation;

TEST(MathExtensionsTests, ConvertsBetweenDegreesAndRadians) {
  EXPECT_DOUBLE_EQ(MathExtensions::DegreeToRadian(180), std::numbers::pi);
  EXPECT_DOUBLE_EQ(MathExtensions::DegreeToRadian(90), std::numbers::pi / 2);
  EXPECT_DOUBLE_EQ(MathExtensions::RadianToDegree(std::numbers::pi), 180.0);
  EXPECT_DOUBLE_EQ(MathExtensions::RadianToDegree(-std::numbers::pi / 4), -45.0);
  EXPECT_EQ(MathExtensions::DegreeToRadian(0), 0.0);
}
