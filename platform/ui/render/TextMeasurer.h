// How wide and high text is, as the person will see it. Layout asks the measurer of the element's
// window; a back end sets its own (the terminal counts cells, the desktop window asks Pango). The
// fixed-pitch measurer is the default, and what tests lay out with: each character is FontSize / 2
// wide (two for wide characters) and each line FontSize high, so 16-pixel text is one 8 x 16 cell.
#pragma once

#include <memory>
#include <string_view>

#include "platform/ui/Size.h"
#include "platform/ui/render/DrawingContext.h"

namespace tarvolin::platform::ui {
class UIElement;
}

namespace tarvolin::platform::ui::render {

class ITextMeasurer {
 public:
  virtual ~ITextMeasurer() = default;
  /// The size of one line of `text` (no line breaks) in view pixels.
  virtual Size Measure(std::string_view text, double fontSize, FontWeight weight) const = 0;
  /// The height of one line at `fontSize`.
  virtual double LineHeight(double fontSize) const = 0;
};

class FixedPitchTextMeasurer final : public ITextMeasurer {
 public:
  Size Measure(std::string_view text, double fontSize, FontWeight weight) const override;
  double LineHeight(double fontSize) const override { return fontSize; }
  /// The process-wide instance.
  static const std::shared_ptr<const ITextMeasurer>& Instance();
};

/// The measurer of `element`'s window, the fixed-pitch one while it is in none.
const ITextMeasurer& MeasurerOf(const UIElement* element);

/// How many terminal columns `text` takes: wide characters two, combining marks none, others one.
std::size_t ColumnWidth(std::string_view text);
/// The columns one code point takes (0, 1 or 2).
int CodePointColumns(char32_t codePoint);
/// Decodes one UTF-8 code point at `at`, moving `at` past it; bad bytes decode as U+FFFD.
char32_t DecodeUtf8(std::string_view text, std::size_t& at);

}  // namespace tarvolin::platform::ui::render
