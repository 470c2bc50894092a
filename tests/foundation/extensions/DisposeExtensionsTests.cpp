/*
 * Checks that disposing through the helper calls Dispose once, does nothing for null pointers and
 * lets an exception from Dispose through to the caller.
 */
#include "foundation/extensions/DisposeExtensions.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

using namespace tarvolin::foundation;

namespace {
struct Resource : tarvolin::platform::IDisposable {
  int disposed = 0;
  bool fail = false;
  void Dispose() override {
    // Counted before the throw, so a failed disposal is recorded as well.
    ++disposed;
    if (fail) throw std::runtime_error("cannot release");
  }
};
}  // namespace

TEST(DisposeExtensionsTests, DisposesPresentObjectsAndIgnoresMissingOnes) {
  EXPECT_NO_THROW(DisposeExtensions::DisposeSafe(static_cast<tarvolin::platform::IDisposable*>(nullptr)));
  EXPECT_NO_THROW(DisposeExtensions::DisposeSafe(std::shared_ptr<Resource>{}));
  auto resource = std::make_shared<Resource>();
  DisposeExtensions::DisposeSafe(resource);
  EXPECT_EQ(resource->disposed, 1);
}

TEST(DisposeExtensionsTests, AFailingDisposalPassesToTheCaller) {
  auto resource = std::make_unique<Resource>();
  resource->fail = true;
  // The unique pointer is passed without being moved, so the caller still holds it after the
  // failure.
  EXPECT_THROW(DisposeExtensions::DisposeSafe(resource), std::runtime_error);
}
