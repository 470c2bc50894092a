#include "platform/ui/TextBlock.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace tarvolin::platform::ui {

namespace {
std::size_t CodePoints(const std::string& text) {
  std::size_t count = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++count;
  return count;
}
}  // namespace

const DependencyProperty* TextBlock::TextProperty() {
  static auto p = DependencyProperty::Register<std::string, TextBlock>("Text", std::string(),
                                                                       PropertyEffects::AffectsMeasure);
  return p;
}
const DependencyProperty* TextBlock::FontSizeProperty() {
  static auto p =
      DependencyProperty::Register<double, TextBlock>("FontSize", 16.0, PropertyEffects::AffectsMeasure);
  return p;
}
const DependencyProperty* TextBlock::ForegroundProperty() {
  static auto p = DependencyProperty::Register<std::shared_ptr<Brush>, TextBlock>(
      "Foreground", std::shared_ptr<Brush>(), PropertyEffects::AffectsRender);
  return p;
}
const DependencyProperty* TextBlock::TextWrappingProperty() {
  static auto p = DependencyProperty::Register<ui::TextWrapping, TextBlock>(
      "TextWrapping", ui::TextWrapping::NoWrap, PropertyEffects::AffectsMeasure);
  return p;
}
const DependencyProperty* TextBlock::PaddingProperty() {
  static auto p = DependencyProperty::Register<Thickness, TextBlock>("Padding", Thickness(),
                                                                     PropertyEffects::AffectsMeasure);
  return p;
}

double TextBlock::MeasureText(const std::string& text, double fontSize) {
  return static_cast<double>(CodePoints(text)) * fontSize / 2;
}

std::vector<std::string> TextBlock::BreakLines(const std::string& text, double fontSize, double width, bool wrap) {
  std::vector<std::string> lines;
  std::istringstream paragraphs(text);
  std::string paragraph;
  while (std::getline(paragraphs, paragraph)) {
    if (!wrap || std::isinf(width)) {
      lines.push_back(paragraph);
      continue;
    }
    std::istringstream words(paragraph);
    std::string word, line;
    while (words >> word) {
      std::string candidate = line.empty() ? word : line + " " + word;
      if (!line.empty() && MeasureText(candidate, fontSize) > width) {
        lines.push_back(line);
        line = word;
      } else {
        line = candidate;
      }
    }
    lines.push_back(line);
  }
  if (lines.empty()) lines.emplace_back();
  return lines;
}

Size TextBlock::MeasureOverride(Size available) {
  Thickness p = Padding();
  double size = FontSize();
  lines_ = BreakLines(Text(), size, available.Width - p.Horizontal(), TextWrapping() == ui::TextWrapping::Wrap);
  double width = 0;
  for (auto& line : lines_) width = std::max(width, MeasureText(line, size));
  return {width + p.Horizontal(), static_cast<double>(lines_.size()) * size + p.Vertical()};
}

}  // namespace tarvolin::platform::ui
