// A set of property values applied to an element together: through its Style property (above the
// default style, below local values) or as a control's default style (the lowest layer above the
// defaults). A style may build on another (BasedOn); its own setters win over the base's.
#pragma once

#include <any>
#include <memory>
#include <string>
#include <vector>

namespace tarvolin::platform::ui {

class DependencyProperty;

struct Setter {
  const DependencyProperty* Property = nullptr;
  std::any Value;
};

class Style {
 public:
  Style() = default;
  explicit Style(std::string targetType) : TargetType(std::move(targetType)) {}

  Style& Add(const DependencyProperty* property, std::any value) {
    Setters.push_back({property, std::move(value)});
    return *this;
  }
  /// The setters in the order they apply: the base style's first.
  std::vector<Setter> EffectiveSetters() const {
    std::vector<Setter> all = BasedOn ? BasedOn->EffectiveSetters() : std::vector<Setter>{};
    all.insert(all.end(), Setters.begin(), Setters.end());
    return all;
  }

  /// Default styles registered by key (a control's DefaultStyleKey); null when none is.
  static std::shared_ptr<Style> DefaultStyleFor(const std::string& key);
  static void RegisterDefaultStyle(const std::string& key, std::shared_ptr<Style> style);

  std::string TargetType;
  std::shared_ptr<Style> BasedOn;
  std::vector<Setter> Setters;
};

}  // namespace tarvolin::platform::ui
