// The pages the application navigates between, as the view models name them; the navigation
// provider maps each to a page type. Stored by name in the navigation history.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "foundation/serialization/Contract.h"

namespace tarvolin::workflow {

enum class NavigationSource : std::int32_t {
  MainPage = 0,
  PackingPage = 1,
  UnpackingPage = 2,
  AboutPage = 3,
};

/// The value's name ("MainPage", ...); the number as text for a value outside the list.
inline std::string ToString(NavigationSource source) {
  switch (source) {
    case NavigationSource::MainPage: return "MainPage";
    case NavigationSource::PackingPage: return "PackingPage";
    case NavigationSource::UnpackingPage: return "UnpackingPage";
    case NavigationSource::AboutPage: return "AboutPage";
  }
  return std::to_string(static_cast<std::int32_t>(source));
}

/// The value named `name` (exact member name), or nothing.
inline std::optional<NavigationSource> ParseNavigationSource(const std::string& name) {
  for (auto source : {NavigationSource::MainPage, NavigationSource::PackingPage, NavigationSource::UnpackingPage,
                      NavigationSource::AboutPage})
    if (ToString(source) == name) return source;
  return std::nullopt;
}

inline void DescribeContract(foundation::serialization::Contract<NavigationSource>& c) {
  c.Name("NavigationSource", "Tarvolin.ViewModels.Navigation")
      .Value(NavigationSource::MainPage, "MainPage")
      .Value(NavigationSource::PackingPage, "PackingPage")
      .Value(NavigationSource::UnpackingPage, "UnpackingPage")
      .Value(NavigationSource::AboutPage, "AboutPage");
}

}  // namespace tarvolin::workflow
