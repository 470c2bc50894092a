// The toast layouts the application uses: one wrapped text line, a bold heading over a wrapped line,
// or an image beside a heading and a wrapped line.
#pragma once

#include <string>

namespace tarvolin::platform::system {

enum class ToastTemplateType {
  ToastText01 = 0,          // one text, wrapped over up to three lines
  ToastText02 = 1,          // a heading and one text wrapped over up to two lines
  ToastImageAndText02 = 2,  // an image beside a heading and one wrapped text
};

/// The template's name as toast content names it ("ToastText01", "ToastText02", ...).
inline std::string ToTemplateName(ToastTemplateType type) {
  switch (type) {
    case ToastTemplateType::ToastText01:
      return "ToastText01";
    case ToastTemplateType::ToastText02:
      return "ToastText02";
    case ToastTemplateType::ToastImageAndText02:
      return "ToastImageAndText02";
  }
  return "ToastText01";
}

}  // namespace tarvolin::platform::system
