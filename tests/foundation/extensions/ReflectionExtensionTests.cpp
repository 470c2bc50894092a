/*
 * Checks lookup of properties and methods by name in a registry that the suite fills before its
 * first test. Registered lambdas do the actual access, and the run-time class of the object
 * selects which registrations apply. Failed lookups and mismatched types surface as distinct
 * exceptions.
 */
#include "foundation/extensions/ReflectionExtension.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace tarvolin::foundation;

namespace {

class Shape {
 public:
  virtual ~Shape() = default;
  std::string label = "shape";
};

class Circle : public Shape {
 public:
  double radius = 2.0;
  double Scale(double factor) { return radius *= factor; }
};

class Square : public Shape {};

class ReflectionExtensionTests : public ::testing::Test {
 protected:
  // Runs once for the whole suite, so the registrations are shared by its tests. Square gets none,
  // which the error cases below depend on.
  static void SetUpTestSuite() {
    ReflectionExtension::RegisterProperty<Shape>("Label", [](const Shape& s) { return s.label; });
    ReflectionExtension::RegisterProperty<Circle>("Radius", [](const Circle& c) { return c.radius; });
    ReflectionExtension::RegisterMethod<Circle>("Scale", [](Circle& c, const std::vector<std::any>& p) {
      return std::any(c.Scale(std::any_cast<double>(p.at(0))));
    });
  }
};

}  // namespace

TEST_F(ReflectionExtensionTests, ReadsPropertiesAndCallsMethodsOfTheRunTimeClass) {
  Circle circle;
  // The static type is Shape, yet "Radius" is registered for Circle, so the lookup must use the
  // object's dynamic type. Scaling 2.0 by 1.5 then changes the circle itself to 3.0.
  const Shape* shape = &circle;
  EXPECT_EQ(ReflectionExtension::GetPropertyValue<double>(shape, "Radius"), 2.0);
  auto result = ReflectionExtension::InvokeMethod(static_cast<Shape*>(&circle), "Scale", {std::any(1.5)});
  EXPECT_EQ(std::any_cast<double>(result), 3.0);
  EXPECT_EQ(circle.radius, 3.0);
}

TEST_F(ReflectionExtensionTests, MembersOfTheBaseClassAreNotFoundThroughADerivedObject) {
  Circle circle;
  Shape shape;
  EXPECT_EQ(ReflectionExtension::GetPropertyValue<std::string>(&shape, "Label"), "shape");
  EXPECT_THROW(ReflectionExtension::GetPropertyValue<std::string>(&circle, "Label"),
               tarvolin::platform::ArgumentException);
}

TEST_F(ReflectionExtensionTests, MissingObjectsNamesAndWrongTypesAreErrors) {
  Square square;
  EXPECT_THROW(ReflectionExtension::GetPropertyValue<double>(static_cast<Circle*>(nullptr), "Radius"),
               tarvolin::platform::ArgumentNullException);
  EXPECT_THROW(ReflectionExtension::GetPropertyValue<double>(&square, "Radius"),
               tarvolin::platform::ArgumentException);
  EXPECT_THROW(ReflectionExtension::InvokeMethod(&square, "Scale", {}), tarvolin::platform::ArgumentException);
  Circle circle;
  // The name is found here but holds a double; asking for int is an invalid operation, not an
  // argument error.
  EXPECT_THROW(ReflectionExtension::GetPropertyValue<int>(&circle, "Radius"),
               tarvolin::platform::InvalidOperationException);
}
