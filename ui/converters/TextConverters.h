// Converters to display text: a fraction as a percentage, seconds as a time, a byte count as a size,
// and letter case.
#pragma once

#include "ui/converters/Converter.h"

namespace tarvolin::ui {

/// 0.256 → "26%"; null → "".
class DoubleToPercentConverte : public Converter {
 public:
  std::any Convert(const std::any& value, std::type_index, const std::any&, const std::string&) override;
};

/// Seconds (a number or its text) → "m:ss" or "h:mm:ss"; null → "00:00". A day or more shows its
/// total hours.
class StringToTimeConverter : public Converter {
 public:
  std::any Convert(const std::any& value, std::type_index, const std::any&, const std::string&) override;
};

/// A byte count → its size in decimal units ("353 bytes", "300.0 MB": FormatByteSize).
class UlongToSizeConverter : public Converter {
 public:
  std::any Convert(const std::any& value, std::type_index, const std::any&, const std::string&) override;
};

/// The value's text, lower-cased with "LowerCase", upper-cased with "UpperCase"; null → "".
class StringCaseConverter : public Converter {
 public:
  std::any Convert(const std::any& value, std::type_index, const std::any& parameter,
                   const std::string&) override;
};

/// The value's text lower-cased; null → "".
class StringToLowerCaseConverter : public Converter {
 public:
  std::any Convert(const std::any& value, std::type_index, const std::any&, const std::string&) override;
};

/// The text form of a value as converters show it (numbers without trailing zeros); "" for null.
std::string TextOf(const std::any& value);

}  // namespace tarvolin::ui
