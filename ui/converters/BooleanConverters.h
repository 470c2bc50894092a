// Converters from booleans: negation, visibility, scroll mode, opacity and orientation. The word
// "invert" as parameter swaps the result where a converter allows it.
#pragma once

#include <functional>

#include "ui/converters/Converter.h"

namespace tarvolin::ui {

/// A bool gives its negation; anything else (null included) gives true. Both directions.
class BooleanNegationConverter : public Converter {
 public:
  std::any Convert(const std::any& value, std::type_index, const std::any&, const std::string&) override;
  std::any ConvertBack(const std::any& value, std::type_index t, const std::any& p,
                       const std::string& l) override {
    return Convert(value, t, p, l);
  }
};

/// true → Visible, false → Collapsed ("invert" swaps).
class BooleanToVisibilityConverter : public Converter {
 public:
  std::any Convert(const std::any& value, std::type_index, const std::any& parameter,
                   const std::string&) override;
};

/// true → Enabled, false → Disabled ("invert" swaps).
class BooleanToScrollModeConverter : public Converter {
 public:
  std::any Convert(const std::any& value, std::type_index, const std::any& parameter,
                   const std::string&) override;
};

/// true → 1.0, false → 0.5 ("invert" swaps).
class BooleanToOpacityConverter : public Converter {
 public:
  std::any Convert(const std::any& value, std::type_index, const std::any& parameter,
                   const std::string&) override;
};

/// true → Horizontal, false → Vertical on a phone; swapped elsewhere, and swapped by "invert" (then the
/// device does not matter).
class BooleanToOrientationConverter : public Converter {
 public:
  std::any Convert(const std::any& value, std::type_index, const std::any& parameter,
                   const std::string&) override;
  /// Whether the application runs on a phone; the application's shared state answers by default.
  static std::function<bool()>& IsMobileDevice();
};

}  // namespace tarvolin::ui
