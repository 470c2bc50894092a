// The toast layouts the application uses: one wrapped text line, or a bold heading over a wrapped line.
#pragma once

#include <string>

namespace tarvolin::platform::system {

enum class ToastTemplateType {
  ToastText01 = 0,  // one text, wrapped over up to three lines
  ToastText02 = 1,  // a heading and one text wrapped over up to two lines
};

/// The template's name as toast content names it ("ToastText01", "ToastText02").
inline std::string ToTemplateName(ToastTemplateType type) {
  return type == ToastTemplateType::ToastText01 ? "ToastText01" : "ToastText02";
}

}  // namespace tarvolin::platform::system
