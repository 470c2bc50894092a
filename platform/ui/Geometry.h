// A shape given as path markup ("M0,0 L10,10 Z"), as icons of buttons are: kept as the text it was
// written in; markup converts an attribute's text into one.
#pragma once

#include <string>
#include <utility>

namespace tarvolin::platform::ui {

class Geometry {
 public:
  explicit Geometry(std::string data) : data_(std::move(data)) {}
  const std::string& Data() const { return data_; }

 private:
  std::string data_;
};

}  // namespace tarvolin::platform::ui
