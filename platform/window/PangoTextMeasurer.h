// Measures text with Pango, in the desktop's interface font, and hands the cairo drawing context the
// very layout it measured: a run of text is shaped once, and what layout reserved for it is what the
// window shows. Metrics are not hinted, so a layout is the same at every display scale; the glyphs
// are drawn at the display's resolution all the same. Layouts of recent runs are kept, as a window
// redraws the same texts frame after frame. Used on the UI thread only.
#pragma once

#include <cstddef>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/ui/render/TextMeasurer.h"

typedef struct _PangoContext PangoContext;
typedef struct _PangoLayout PangoLayout;
typedef struct _cairo_font_options cairo_font_options_t;

namespace tarvolin::platform::window {

class PangoTextMeasurer final : public ui::render::ITextMeasurer {
 public:
  /// Text in `family` (a font family or a fontconfig alias such as "Sans"); `options` (copied, may be
  /// null) carry the desktop's antialiasing and hinting.
  explicit PangoTextMeasurer(std::string family = "Sans", const cairo_font_options_t* options = nullptr);
  ~PangoTextMeasurer() override;
  PangoTextMeasurer(const PangoTextMeasurer&) = delete;
  PangoTextMeasurer& operator=(const PangoTextMeasurer&) = delete;

  /// The desktop's interface font family (GTK's font setting), "Sans" without one.
  static std::string DesktopFontFamily();

  ui::Size Measure(std::string_view text, double fontSize, ui::render::FontWeight weight) const override;
  double LineHeight(double fontSize) const override;

  /// The laid-out line for a run; owned by the measurer and valid until the next call.
  PangoLayout* Layout(std::string_view text, double fontSize, ui::render::FontWeight weight,
                      bool underline) const;

  const std::string& Family() const { return family_; }
  /// The desktop's text scale: every size is drawn and measured this much larger (1 by default).
  /// The runs measured before are forgotten; the window lays itself out again.
  void SetTextScale(double scale);
  double TextScale() const { return scale_; }
  /// How many runs are kept laid out.
  static constexpr std::size_t CacheCapacity = 4096;

 private:
  struct Key {
    std::string text;
    double size;
    int weight;
    bool underline;
    friend bool operator==(const Key&, const Key&) = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& key) const;
  };
  struct Entry {
    PangoLayout* layout;
    std::list<Key>::iterator age;
  };

  std::string family_;
  double scale_ = 1;
  PangoContext* context_ = nullptr;
  mutable std::list<Key> ages_;  // most recently used first
  mutable std::unordered_map<Key, Entry, KeyHash> layouts_;
  mutable std::unordered_map<double, double> lineHeights_;
};

}  // namespace tarvolin::platform::window
