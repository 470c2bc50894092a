// The pages the application navigates between, as the view models name them; the navigation
// provider maps each to a page type.
#pragma once

#include <cstdint>
#include <string>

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

}  // namespace tarvolin::workflow
