// The base of the application's value converters: Convert and ConvertBack hand the value back unchanged
// unless a converter says otherwise. Converters are stateless resources declared in markup
// ("using:Tarvolin.Converters"); none of them looks at the target type or the language.
#pragma once

#include <any>
#include <string>
#include <typeindex>

#include "platform/ui/IValueConverter.h"

namespace tarvolin::ui {

class Converter : public platform::ui::IValueConverter {
 public:
  std::any Convert(const std::any& value, std::type_index targetType, const std::any& parameter,
                   const std::string& language) override {
    return value;
  }
  std::any ConvertBack(const std::any& value, std::type_index targetType, const std::any& parameter,
                       const std::string& language) override {
    return value;
  }

 protected:
  /// A parameter read as text: empty for none; a parameter that is not text is a failed conversion.
  static std::string ParameterText(const std::any& parameter);
  /// Whether the parameter, read as text, is exactly "invert".
  static bool IsInvert(const std::any& parameter) { return ParameterText(parameter) == "invert"; }
  /// A bool value; anything else is a failed conversion.
  static bool BoolOf(const std::any& value);
};

}  // namespace tarvolin::ui
