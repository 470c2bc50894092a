/*
 * Looks up the selection's text and background brushes in the light and dark palettes and requires
 * a contrast of at least 4.5 to 1 between them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/ui/Brush.h"
#include "platform/ui/ResourceDictionary.h"
#include "platform/ui/markup/XamlReader.h"
#include "tests/support/UiTestSupport.h"

namespace tarvolin::ui {
namespace {

using namespace platform::ui;

// Undoes the sRGB curve for each channel and weighs the results; the weights add up to 1, so black
// gives 0 and white gives 1.
double Luminance(Color c) {
  auto channel = [](std::uint8_t v) {
    double s = v / 255.0;
    return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(c.R) + 0.7152 * channel(c.G) + 0.0722 * channel(c.B);
}

// The lighter colour goes on top, so the order of the arguments does not matter. Equal colours
// give 1, black on white gives 1.05 / 0.05 = 21.
double Contrast(Color a, Color b) {
  double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A missing key or another kind of brush throws with the key's name, so it cannot pass as a
// colour.
Color ColorOf(const ResourceDictionary& palette, const std::string& key) {
  auto value = palette.Find(key);
  if (!value) throw std::logic_error("no " + key);
  auto brush = std::dynamic_pointer_cast<SolidColorBrush>(std::any_cast<std::shared_ptr<DependencyObject>>(*value));
  if (!brush) throw std::logic_error(key + " is not a solid brush");
  return brush->Color();
}

TEST(ThemeTests, TextOnTheSelectionReadsInBothPalettes) {
  testing::UiTestScope ui;
  auto theme = markup::XamlResources::Theme();
  for (const char* name : {"Light", "Dark"}) {
    SCOPED_TRACE(name);
    auto palette = theme->ThemeDictionaries().at(name);
    // A selected row draws all its text, secondary text too, in the selection's text colour.
    EXPECT_GE(Contrast(ColorOf(*palette, "AccentTextBrush"), ColorOf(*palette, "AccentBrush")), 4.5);
  }
}

}  // namespace
}  // namespace tarvolin::ui
