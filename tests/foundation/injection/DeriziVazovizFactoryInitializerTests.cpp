/*
 * Checks that SetBindings rejects a null factory by parameter name and that Factory::Initialize
 * runs this initializer without throwing.
 */
#include "foundation/injection/DeriziVazovizFactoryInitializer.h"

#include <gtest/gtest.h>

#include "foundation/injection/Factory.h"
#include "platform/core/Exceptions.h"

using namespace tarvolin::foundation;

TEST(DeriziVazovizFactoryInitializerTests, SettingBindingsWithoutFactoryNamesTheParameter) {
  DeriziVazovizFactoryInitializer initializer;
  try {
    initializer.SetBindings(nullptr);
    FAIL() << "expected a failure";
  } catch (const tarvolin::platform::ArgumentNullException& error) {
    EXPECT_EQ(error.ParamName(), "factory");
  }
}

TEST(DeriziVazovizFactoryInitializerTests, RunsThroughTheFactory) {
  Factory factory;
  // The temporary lives until the full call has ended, which is long enough for its bindings to be
  // set.
  EXPECT_NO_THROW(factory.Initialize(DeriziVazovizFactoryInitializer()));
}
