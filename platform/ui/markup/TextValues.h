// Conversions from attribute text to the object model's value types: numbers, booleans, enumerations,
// thicknesses, grid lengths, colours and brushes, points, times and durations. Numbers use the
// invariant form ("1.5"), whatever the process locale.
#pragma once

#include <string>
#include <string_view>

#include "platform/ui/Color.h"

namespace tarvolin::platform::ui::markup {

/// Registers the standard converters once (called by every conversion).
void EnsureStandardTextConverters();

std::string Trim(std::string_view text);
bool EqualsIgnoringCase(std::string_view a, std::string_view b);
/// A number in the invariant form; throws FormatException.
double ParseNumber(std::string_view text);
/// "#AARRGGBB", "#RRGGBB", "#ARGB", "#RGB" or a colour name; throws FormatException.
Color ParseColor(std::string_view text);

}  // namespace tarvolin::platform::ui::markup
