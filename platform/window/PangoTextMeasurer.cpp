/*
 * Shapes runs of text with Pango and keeps the layouts in a cache that measuring and drawing
 * share. Layout finds or makes the entry for a text, size, weight and underline; Measure takes its
 * extents from that entry and uses LineHeight as the least height. A map finds entries by key
 * while a list orders them by last use, so both must change together. Sizes passed in are
 * unscaled, and the text scale is applied when a font description is made.
 */
#include "platform/window/PangoTextMeasurer.h"

#include <gtk/gtk.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <functional>

namespace tarvolin::platform::window {

namespace {

PangoWeight WeightOf(ui::render::FontWeight weight) {
  switch (weight) {
    case ui::render::FontWeight::Normal:
      return PANGO_WEIGHT_NORMAL;
    case ui::render::FontWeight::SemiBold:
      return PANGO_WEIGHT_SEMIBOLD;
    case ui::render::FontWeight::Bold:
      return PANGO_WEIGHT_BOLD;
  }
  // A weight outside the named ones passes through as its number, as Pango weights are numeric.
  return static_cast<PangoWeight>(static_cast<int>(weight));
}

// The caller owns the description and frees it. A size below 1 is raised to 1 pixel, so a zero or
// negative size still gives a usable font.
PangoFontDescription* DescriptionOf(const std::string& family, double fontSize,
                                    ui::render::FontWeight weight) {
  PangoFontDescription* description = pango_font_description_new();
  pango_font_description_set_family(description, family.c_str());
  // Sizes are view pixels, as everything in the object model, not points.
  pango_font_description_set_absolute_size(description, std::max(1.0, fontSize) * PANGO_SCALE);
  pango_font_description_set_weight(description, WeightOf(weight));
  return description;
}

}  // namespace

// Covers the four fields that equality compares, so equal keys hash alike.
std::size_t PangoTextMeasurer::KeyHash::operator()(const Key& key) const {
  std::size_t hash = std::hash<std::string>()(key.text);
  hash ^= std::hash<double>()(key.size) + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2);
  hash ^= static_cast<std::size_t>(key.weight) * 31 + (key.underline ? 7 : 0);
  return hash;
}

PangoTextMeasurer::PangoTextMeasurer(std::string family, const cairo_font_options_t* options)
    : family_(std::move(family)) {
  context_ = pango_font_map_create_context(pango_cairo_font_map_get_default());
  cairo_font_options_t* own = options ? cairo_font_options_copy(options) : cairo_font_options_create();
  // Unhinted metrics: a run measures the same at scale 1 and 2, so layout does not depend on the
  // monitor the window is on.
  cairo_font_options_set_hint_metrics(own, CAIRO_HINT_METRICS_OFF);
  pango_cairo_context_set_font_options(context_, own);
  cairo_font_options_destroy(own);
  pango_context_set_round_glyph_positions(context_, FALSE);
}

PangoTextMeasurer::~PangoTextMeasurer() {
  for (auto& [key, entry] : layouts_) g_object_unref(entry.layout);
  g_object_unref(context_);
}

std::string PangoTextMeasurer::DesktopFontFamily() {
  std::string family = "Sans";
  GtkSettings* settings = gtk_settings_get_default();
  if (!settings) return family;
  char* name = nullptr;
  g_object_get(settings, "gtk-font-name", &name, nullptr);
  if (name) {
    PangoFontDescription* description = pango_font_description_from_string(name);
    // The family string belongs to the description, so it is copied before the description is
    // freed.
    if (const char* found = pango_font_description_get_family(description); found && *found) family = found;
    pango_font_description_free(description);
    g_free(name);
  }
  return family;
}

// Cached layouts and line heights are keyed by the unscaled size, so entries made at the old scale
// would still match and give wrong sizes if they stayed.
void PangoTextMeasurer::SetTextScale(double scale) {
  if (scale == scale_) return;
  scale_ = scale;
  for (auto& [key, entry] : layouts_) g_object_unref(entry.layout);
  layouts_.clear();
  ages_.clear();
  lineHeights_.clear();
}

PangoLayout* PangoTextMeasurer::Layout(std::string_view text, double fontSize, ui::render::FontWeight weight,
                                       bool underline) const {
  Key key{std::string(text), fontSize, static_cast<int>(weight), underline};
  if (auto found = layouts_.find(key); found != layouts_.end()) {
    // A hit moves the entry's node to the front; splice keeps the iterator stored in the map
    // valid.
    ages_.splice(ages_.begin(), ages_, found->second.age);
    return found->second.layout;
  }
  // At 4096 entries the least recently used layout is released before the new one is made. The map
  // entry goes before the list node, whose key is needed to find it.
  if (layouts_.size() >= CacheCapacity) {
    auto oldest = layouts_.find(ages_.back());
    g_object_unref(oldest->second.layout);
    layouts_.erase(oldest);
    ages_.pop_back();
  }
  PangoLayout* layout = pango_layout_new(context_);
  PangoFontDescription* description = DescriptionOf(family_, fontSize * scale_, weight);
  pango_layout_set_font_description(layout, description);
  pango_font_description_free(description);
  // Line breaks in the text don't start a new line, so a run stays one line high.
  pango_layout_set_single_paragraph_mode(layout, TRUE);
  if (underline) {
    PangoAttrList* attributes = pango_attr_list_new();
    pango_attr_list_insert(attributes, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    pango_layout_set_attributes(layout, attributes);
    pango_attr_list_unref(attributes);
  }
  pango_layout_set_text(layout, key.text.data(), static_cast<int>(key.text.size()));
  // The list takes its copy first, as the next line moves the key away.
  ages_.push_front(key);
  layouts_.emplace(std::move(key), Entry{layout, ages_.begin()});
  return layout;
}

ui::Size PangoTextMeasurer::Measure(std::string_view text, double fontSize,
                                    ui::render::FontWeight weight) const {
  PangoRectangle logical;
  // Extents are in 1/1024 pixels: a logical width of 10752 is 10.5 pixels and is returned as 11.
  pango_layout_get_extents(Layout(text, fontSize, weight, false), nullptr, &logical);
  // Whole pixels up: a box sized to the measure never clips the last glyph.
  double width = std::ceil(static_cast<double>(logical.width) / PANGO_SCALE);
  double height = static_cast<double>(logical.height) / PANGO_SCALE;
  // An empty or low run still takes a full line of the normal weight.
  return {width, std::max(height, LineHeight(fontSize))};
}

double PangoTextMeasurer::LineHeight(double fontSize) const {
  if (auto found = lineHeights_.find(fontSize); found != lineHeights_.end()) return found->second;
  PangoFontDescription* description = DescriptionOf(family_, fontSize * scale_, ui::render::FontWeight::Normal);
  PangoFontMetrics* metrics = pango_context_get_metrics(context_, description, nullptr);
  double height =
      static_cast<double>(pango_font_metrics_get_ascent(metrics) + pango_font_metrics_get_descent(metrics)) /
      PANGO_SCALE;
  pango_font_metrics_unref(metrics);
  pango_font_description_free(description);
  lineHeights_.emplace(fontSize, height);
  return height;
}

}  // namespace tarvolin::platform::window
