// Turns the text of a template's value into a value of a type named by its full name: the
// "System" scope's text, boolean, 32-bit integer and double types directly, any other type by reading
// a small markup text that holds one element of that type with the value as its text. The value is
// escaped as markup text, so it never adds elements of its own; a scope or type name that is not a
// plain dotted name gives no value.
#pragma once

#include <any>
#include <string>

namespace tarvolin::services::promotion::behaviors {

class TypeConverterHelper {
 public:
  /// The markup read for a type outside "System": {0} the scope, {1} the type's name, {2} the value.
  static constexpr const char* ContentControlFormatString =
      "<ContentControl xmlns=\"http://schemas.microsoft.com/winfx/2006/xaml/presentation\" "
      "xmlns:c=\"using:{0}\"><c:{1}>{2}</c:{1}></ContentControl>";

  /// The value, or an empty value when the markup gives none. An empty name:
  /// ArgumentNullException("destinationTypeFullName"); a name without a period: ArgumentException;
  /// "System" text that does not parse: FormatException.
  static std::any Convert(const std::string& value, const std::string& destinationTypeFullName);
  static std::string GetScope(const std::string& name);
  static std::string GetType(const std::string& name);
};

}  // namespace tarvolin::services::promotion::behaviors
