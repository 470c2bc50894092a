// One child of an element as listed in z-order: its position among the children (Index), its z-index
// (ZIndex) and the child itself. Compared and hashed member by member; its text form is
// "{ Index = 0, ZIndex = 5, Child = ... }". The child's text comes from its ToString() (directly or
// through a pointer), from a string conversion, or from operator<<.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>

namespace tarvolin::foundation {

template <typename TChild>
struct ZOrderedChild {
  std::int32_t Index = 0;
  std::int32_t ZIndex = 0;
  TChild Child{};

  friend bool operator==(const ZOrderedChild&, const ZOrderedChild&) = default;

  std::string ToString() const {
    return "{ Index = " + std::to_string(Index) + ", ZIndex = " + std::to_string(ZIndex) +
           ", Child = " + ChildText() + " }";
  }

 private:
  std::string ChildText() const {
    if constexpr (std::is_convertible_v<const TChild&, std::string>) {
      return std::string(Child);
    } else if constexpr (requires { Child.ToString(); }) {
      return Child.ToString();
    } else if constexpr (requires { Child->ToString(); }) {
      return Child ? Child->ToString() : std::string();
    } else {
      std::ostringstream text;
      text << Child;
      return text.str();
    }
  }
};

}  // namespace tarvolin::foundation

template <typename TChild>
struct std::hash<tarvolin::foundation::ZOrderedChild<TChild>> {
  std::size_t operator()(const tarvolin::foundation::ZOrderedChild<TChild>& record) const {
    std::size_t seed = std::hash<std::int32_t>{}(record.Index);
    auto mix = [&seed](std::size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); };
    mix(std::hash<std::int32_t>{}(record.ZIndex));
    mix(std::hash<TChild>{}(record.Child));
    return seed;
  }
};
