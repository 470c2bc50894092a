/*
 * Breaks text into lines and derives the block's size from them. MeasureOverride stores the result
 * in lines_, so Lines() reflects the last measure and not a later change of text. Properties that
 * feed the breaking or the size are registered as affecting measure; foreground, trimming and
 * alignment affect rendering alone. The static helpers without a measurer use fixed-pitch widths
 * at normal weight, while layout uses the measurer found for this element.
 */
#include "platform/ui/TextBlock.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <utility>
#include <vector>

#include "platform/ui/Window.h"

namespace tarvolin::platform::ui {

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

const DependencyProperty* TextBlock::FontWeightProperty() {
  static auto p = DependencyProperty::Register<render::FontWeight, TextBlock>("FontWeight", render::FontWeight::Normal,
                                                                           PropertyEffects::AffectsMeasure);
  return p;
}
const DependencyProperty* TextBlock::TextTrimmingProperty() {
  static auto p = DependencyProperty::Register<ui::TextTrimming, TextBlock>("TextTrimming", ui::TextTrimming::None,
                                                                         PropertyEffects::AffectsRender);
  return p;
}
const DependencyProperty* TextBlock::TextAlignmentProperty() {
  static auto p =
      DependencyProperty::Register<ui::HorizontalAlignment, TextBlock>("TextAlignment", ui::HorizontalAlignment::Left,
                                                                      PropertyEffects::AffectsRender);
  return p;
}

double TextBlock::MeasureText(const std::string& text, double fontSize) {
  return render::FixedPitchTextMeasurer::Instance()->Measure(text, fontSize, render::FontWeight::Normal).Width;
}

const render::ITextMeasurer& TextBlock::Measurer() const {
  return render::MeasurerOf(this);
}

std::vector<std::string> TextBlock::BreakLines(const std::string& text, double fontSize, double width, bool wrap) {
  return BreakLines(text, fontSize, render::FontWeight::Normal, width, wrap, *render::FixedPitchTextMeasurer::Instance());
}

namespace {
/// The length in bytes of the longest start of `word` (whole characters, one at least) within `width`.
template <typename Measure>
std::size_t FittingPrefix(const std::string& word, double width, const Measure& measure) {
  // Holds the byte offset after each character, so a cut never falls inside a multi-byte UTF-8
  // sequence.
  std::vector<std::size_t> ends;
  for (std::size_t at = 0; at < word.size();) {
    render::DecodeUtf8(word, at);
    ends.push_back(at);
  }
  std::size_t lo = 0, hi = ends.size() - 1;  // ends[lo] always kept: one character at least
  while (lo < hi) {
    // Rounding up makes lo advance whenever a prefix fits; rounding down would loop for ever once
    // hi is lo + 1. For five one-byte characters 8 wide and a width of 20, three characters (24)
    // fail and two (16) fit, so the result is 2. The search relies on longer prefixes never being
    // narrower.
    std::size_t mid = (lo + hi + 1) / 2;
    if (measure(word.substr(0, ends[mid])) <= width) lo = mid;
    else hi = mid - 1;
  }
  return ends[lo];
}
}  // namespace

std::vector<std::string> TextBlock::BreakLines(const std::string& text, double fontSize, render::FontWeight weight,
                                               double width, bool wrap, const render::ITextMeasurer& measurer) {
  auto measure = [&](const std::string& line) { return measurer.Measure(line, fontSize, weight).Width; };
  std::vector<std::string> lines;
  std::istringstream paragraphs(text);
  std::string paragraph;
  // A newline at the very end adds no line, but an empty paragraph in the middle does: "a\n\nb"
  // gives three lines.
  while (std::getline(paragraphs, paragraph)) {
    // Unwrapped paragraphs keep their whitespace as written, whereas wrapping below rejoins words
    // with single spaces.
    if (!wrap || std::isinf(width)) {
      lines.push_back(paragraph);
      continue;
    }
    std::istringstream words(paragraph);
    std::string word, line;
    while (words >> word) {
      std::string candidate = line.empty() ? word : line + " " + word;
      // At 8 per character and a width of 80, "hello big" (72) fits and "hello big world" (120)
      // does not, so "world" moves on to the next line.
      if (measure(candidate) <= width) {
        line = std::move(candidate);
        continue;
      }
      if (!line.empty()) lines.push_back(std::exchange(line, {}));
      // A word wider than the whole line (a long path, an address) is broken, after a separator
      // where one fits, else between characters: cut at the edge, its end could not be read.
      while (measure(word) > width) {
        std::size_t fits = FittingPrefix(word, width, measure);
        // The search begins at the last byte that fits. When 7 bytes of "docs/readme" fit, the
        // separator at 4 gives a cut of 5: "docs/" ends this line and "readme" goes on.
        std::size_t cut = word.find_last_of("/\\-_.", fits - 1);
        // A separator at position 0 is passed over, as it would leave a line holding nothing else.
        // The separators are single bytes, so cutting just after one stays on a character
        // boundary.
        cut = cut != std::string::npos && cut > 0 ? cut + 1 : fits;
        lines.push_back(word.substr(0, cut));
        word.erase(0, cut);
      }
      // What remains of a broken word opens the next line, and following words may still join it.
      line = word;
    }
    lines.push_back(line);
  }
  // Empty text still yields one empty line, so the block keeps the height of a line.
  if (lines.empty()) lines.emplace_back();
  return lines;
}

Size TextBlock::MeasureOverride(Size available) {
  Thickness p = Padding();
  double size = FontSize();
  auto& measurer = Measurer();
  auto weight = FontWeight();
  // Padding is taken off the available width before breaking and added back to the result.
  lines_ = BreakLines(Text(), size, weight, available.Width - p.Horizontal(), TextWrapping() == ui::TextWrapping::Wrap,
                      measurer);
  double width = 0;
  for (auto& line : lines_) width = std::max(width, measurer.Measure(line, size, weight).Width);
  // Two lines of height 16, the widest 72, with padding totalling 10 across and 4 down, give 82 x
  // 36. The width is not limited to the available one, so an unwrapped line can ask for more.
  return {width + p.Horizontal(), static_cast<double>(lines_.size()) * measurer.LineHeight(size) + p.Vertical()};
}

}  // namespace tarvolin::platform::ui
