/*
 * Turns UTF-8 text into column counts, and column counts into sizes. ColumnWidth walks the text
 * with DecodeUtf8, which moves the position on, and asks CodePointColumns about each result; that
 * in turn searches two constant range tables. The fixed-pitch measurer scales the sum by the font
 * size, and MeasurerOf falls back to its shared instance. The bounding box of a path is worked out
 * here too, independently of text.
 */
#include "platform/ui/render/TextMeasurer.h"

#include <algorithm>

#include "platform/ui/UIElement.h"
#include "platform/ui/Window.h"

namespace tarvolin::platform::ui::render {

namespace {
struct Range {
  char32_t first, last;
};

// Combining marks and other code points that take no column of their own.
constexpr Range kZeroWidth[] = {
    {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x0610, 0x061A}, {0x064B, 0x065F}, {0x0670, 0x0670},
    {0x06D6, 0x06DC}, {0x0E31, 0x0E31}, {0x0E34, 0x0E3A}, {0x0E47, 0x0E4E}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF},
    {0x200B, 0x200F}, {0x202A, 0x202E}, {0x2060, 0x2064}, {0x20D0, 0x20FF}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F},
    {0xFEFF, 0xFEFF}, {0xE0100, 0xE01EF}};

// East Asian wide and full-width characters and emoji, two columns each.
constexpr Range kWide[] = {
    {0x1100, 0x115F}, {0x231A, 0x231B}, {0x2329, 0x232A}, {0x23E9, 0x23EC}, {0x23F0, 0x23F0}, {0x23F3, 0x23F3},
    {0x25FD, 0x25FE}, {0x2614, 0x2615}, {0x2648, 0x2653}, {0x267F, 0x267F}, {0x2693, 0x2693}, {0x26A1, 0x26A1},
    {0x26AA, 0x26AB}, {0x26BD, 0x26BE}, {0x26C4, 0x26C5}, {0x26CE, 0x26CE}, {0x26D4, 0x26D4}, {0x26EA, 0x26EA},
    {0x26F2, 0x26F3}, {0x26F5, 0x26F5}, {0x26FA, 0x26FA}, {0x26FD, 0x26FD}, {0x2705, 0x2705}, {0x270A, 0x270B},
    {0x2728, 0x2728}, {0x274C, 0x274C}, {0x274E, 0x274E}, {0x2753, 0x2755}, {0x2757, 0x2757}, {0x2795, 0x2797},
    {0x27B0, 0x27B0}, {0x27BF, 0x27BF}, {0x2B1B, 0x2B1C}, {0x2B50, 0x2B50}, {0x2B55, 0x2B55}, {0x2E80, 0x303E},
    {0x3041, 0x33FF}, {0x3400, 0x4DBF}, {0x4E00, 0x9FFF}, {0xA000, 0xA4CF}, {0xA960, 0xA97F}, {0xAC00, 0xD7A3},
    {0xF900, 0xFAFF}, {0xFE10, 0xFE19}, {0xFE30, 0xFE6F}, {0xFF00, 0xFF60}, {0xFFE0, 0xFFE6}, {0x1F300, 0x1F64F},
    {0x1F900, 0x1F9FF}, {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD}};

template <std::size_t N>
bool InRanges(const Range (&ranges)[N], char32_t c) {
  // Binary search over the half-open span from lo to hi. It needs the table sorted ascending
  // without overlaps, so a new range must go in its place or lookups can miss it.
  std::size_t lo = 0, hi = N;
  while (lo < hi) {
    std::size_t mid = (lo + hi) / 2;
    if (c < ranges[mid].first) hi = mid;
    else if (c > ranges[mid].last) lo = mid + 1;
    else return true;
  }
  return false;
}
}  // namespace

// The position must lie inside the text, since the lead byte is read unchecked. Each call consumes
// at least one byte, so a loop over the text ends.
char32_t DecodeUtf8(std::string_view text, std::size_t& at) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(at++);
  if (lead < 0x80) return lead;
  int extra = (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : (lead & 0xF8) == 0xF0 ? 3 : 0;
  if (extra == 0) return U'\uFFFD';
  // Keeps the lead byte's payload bits: with two further bytes the mask is 0x0F, so E2 82 AC
  // starts as 2, becomes 0x82, then 0x20AC.
  char32_t c = lead & (0x3F >> extra);
  for (int i = 0; i < extra; ++i) {
    // The offending byte is not consumed, so the next call starts with it and a valid character
    // after a cut-off sequence survives.
    if (at >= text.size() || (byte(at) & 0xC0) != 0x80) return U'\uFFFD';
    c = (c << 6) | (byte(at++) & 0x3F);
  }
  return c;
}

int CodePointColumns(char32_t c) {
  if (c == 0) return 0;
  if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return 0;
  if (InRanges(kZeroWidth, c)) return 0;
  if (InRanges(kWide, c)) return 2;
  return 1;
}

std::size_t ColumnWidth(std::string_view text) {
  std::size_t columns = 0;
  for (std::size_t at = 0; at < text.size();) columns += static_cast<std::size_t>(CodePointColumns(DecodeUtf8(text, at)));
  return columns;
}

Size FixedPitchTextMeasurer::Measure(std::string_view text, double fontSize, FontWeight) const {
  // Three columns at size 16 give 24 by 16; empty text has no width but keeps the line's height.
  return {static_cast<double>(ColumnWidth(text)) * fontSize / 2, fontSize};
}

const std::shared_ptr<const ITextMeasurer>& FixedPitchTextMeasurer::Instance() {
  static const std::shared_ptr<const ITextMeasurer> instance = std::make_shared<FixedPitchTextMeasurer>();
  return instance;
}

const ITextMeasurer& MeasurerOf(const UIElement* element) {
  if (element)
    if (auto window = element->OwningWindow()) return window->TextMeasurer();
  return *FixedPitchTextMeasurer::Instance();
}

Rect PathGeometry::Bounds() const {
  if (segments_.empty()) return Rect::Empty();
  double left = 1e300, top = 1e300, right = -1e300, bottom = -1e300;
  for (auto& segment : segments_) {
    // A cubic counts its two control points too, so the box encloses the curve but can be larger
    // than it.
    int count = segment.Kind == Verb::CubicTo ? 3 : segment.Kind == Verb::Close ? 0 : 1;
    for (int i = 0; i < count; ++i) {
      left = std::min(left, segment.Points[i].X);
      top = std::min(top, segment.Points[i].Y);
      right = std::max(right, segment.Points[i].X);
      bottom = std::max(bottom, segment.Points[i].Y);
    }
  }
  // True only if no point was seen, as with nothing but Close segments; a single point gives a
  // zero-sized rectangle at its place instead.
  if (left > right) return Rect::Empty();
  return {left, top, right - left, bottom - top};
}

}  // namespace tarvolin::platform::ui::render
