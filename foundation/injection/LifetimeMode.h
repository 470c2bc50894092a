// How long the object of a factory binding lives: one object for the binding's whole life, or a new one
// on every request.
#pragma once

#include <cstdint>

namespace tarvolin::foundation {

enum class LifetimeMode : std::int32_t {
  Singleton = 0,
  PerRequest = 1,
};

}  // namespace tarvolin::foundation
