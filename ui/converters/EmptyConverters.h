// Converters that ask whether a value is empty: an empty collection, a zero number, an empty text, the
// default date, a zero duration, or nothing at all. Everything else is not empty.
#pragma once

#include "ui/converters/Converter.h"

namespace tarvolin::ui {

/// Whether `value` is empty by the rule above.
bool IsEmptyValue(const std::any& value);

/// not empty → true ("invert" negates).
class EmptyToBooleanConverter : public Converter {
 public:
  std::any Convert(const std::any& value, std::type_index, const std::any& parameter,
                   const std::string&) override;
};

/// not empty → Visible, empty → Collapsed ("invert" swaps).
class EmptyToVisibilityConverter : public Converter {
 public:
  std::any Convert(const std::any& value, std::type_index, const std::any& parameter,
                   const std::string&) override;
};

/// The value unchanged, both ways.
class EmptyConverter : public Converter {};

/// 1, 2 or 3 → Visible; any other number → Collapsed.
class RatingValueToVisibilityConverter : public Converter {
 public:
  std::any Convert(const std::any& value, std::type_index, const std::any&, const std::string&) override;
};

/// Selection mode None → Collapsed; any other → Visible.
class SelectionModeToVisibilityConverter : public Converter {
 public:
  std::any Convert(const std::any& value, std::type_index, const std::any&, const std::string&) override;
};

}  // namespace tarvolin::ui
