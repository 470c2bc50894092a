// Turns a bound source value into the value a target property shows, and back for two-way bindings.
#pragma once

#include <any>
#include <string>
#include <typeindex>

namespace tarvolin::platform::ui {

class IValueConverter {
 public:
  virtual ~IValueConverter() = default;
  virtual std::any Convert(const std::any& value, std::type_index targetType, const std::any& parameter,
                           const std::string& language) = 0;
  virtual std::any ConvertBack(const std::any& value, std::type_index targetType, const std::any& parameter,
                               const std::string& language) = 0;
};

}  // namespace tarvolin::platform::ui
