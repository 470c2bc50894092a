/*
 * Walks a window's visual tree and turns it into fills, strokes, text and images on a
 * DrawingContext. Render paints the background, then the content, then the open popups on top.
 * Each goes through Draw, which sets transform and opacity, has DrawSelf paint the element's own
 * look and has DrawChildren call Draw again for the subtree. DrawSelf chooses the look by a chain
 * of type tests, the plain control look last, and may change the Inherited copy that the children
 * then receive. Whatever a method pushes on the context it pops again before it returns. Elements
 * that move by themselves are noted in the mutable animation members while they are drawn.
 */
#include "platform/ui/render/Renderer.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "platform/ui/Border.h"
#include "platform/ui/Button.h"
#include "platform/ui/CheckBox.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/FontIcon.h"
#include "platform/ui/Image.h"
#include "platform/ui/ListViewItem.h"
#include "platform/ui/Panel.h"
#include "platform/ui/PasswordBox.h"
#include "platform/ui/Popup.h"
#include "platform/ui/ProgressBar.h"
#include "platform/ui/ScrollViewer.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/TextBlock.h"
#include "platform/ui/TextBox.h"
#include "platform/ui/Transform.h"
#include "platform/ui/VisualTreeHelper.h"
#include "platform/ui/Window.h"
#include "platform/ui/detail/TextEditing.h"
#include "platform/ui/render/TextMeasurer.h"

namespace tarvolin::platform::ui::render {

// Handed down by value: Draw copies it for each element, so what DrawSelf changes reaches that
// element's subtree but not its siblings.
struct Renderer::Inherited {
  Color Foreground;
  // DrawSelf clears this and nothing sets it back, so an enabled control inside a disabled one is
  // still drawn as disabled.
  bool Enabled = true;
  PointerState Pointer;
  // Inside a selected row: all its text takes the selection's text colour, whatever colour it has
  // elsewhere (grey secondary text on the selection's blue could not be read).
  bool OnSelection = false;
};

namespace {
// The width of the box; its height is 16, written out in DrawSelf, where the mark's x of 8 also
// goes with this width.
constexpr double kCheckBoxSize = 24;

// Gives false and leaves `color` as it was when the brush is null or not solid. Many callers rely
// on that: they put the theme's colour in first and ignore the result. Opacity scales the alpha,
// so alpha 200 at opacity 0.5 becomes 100.
bool BrushColor(const std::shared_ptr<Brush>& brush, Color& color) {
  auto solid = std::dynamic_pointer_cast<SolidColorBrush>(brush);
  if (!solid) return false;
  color = solid->Color();
  double opacity = solid->Opacity();
  if (opacity < 1) color.A = static_cast<std::uint8_t>(std::lround(color.A * std::clamp(opacity, 0.0, 1.0)));
  return true;
}

// A rectangle is stroked with one thickness, so four differing sides are reduced to the largest:
// 1, 2, 1, 0 gives 2.
double Widest(const Thickness& t) { return std::max({t.Left, t.Top, t.Right, t.Bottom}); }

// The left factor applies first: the render transform turns or scales about its origin, and only
// then does the layout offset move the result into the parent. Swapping the two would transform
// the offset as well.
Matrix LocalTransform(const UIElement& element) {
  Matrix local;
  if (auto transform = element.RenderTransform()) {
    Point origin = element.RenderTransformOrigin();
    Size size = element.RenderSize();
    // The origin is a fraction of the size: 0.5, 0.5 on an element of 100 by 40 is the point 50,
    // 20.
    double ox = origin.X * size.Width, oy = origin.Y * size.Height;
    local = Matrix::Translation(-ox, -oy) * transform->Value() * Matrix::Translation(ox, oy);
  }
  Point offset = element.LayoutOffset();
  return local * Matrix::Translation(offset.X, offset.Y);
}

/// `text` cut with "…" to fit `width`: at the end, or in the middle (`middle`), keeping as much of
/// the end as of the start.
std::string Trimmed(const std::string& text, double width, double fontSize, FontWeight weight,
                    const ITextMeasurer& measurer, bool middle) {
  if (measurer.Measure(text, fontSize, weight).Width <= width) return text;
  // Byte offset of each character, so that a cut never falls inside a UTF-8 sequence: a one-byte
  // character followed by a two-byte one gives 0, 1, 3, the 3 being the end added after the loop.
  std::vector<std::size_t> starts;
  for (std::size_t at = 0; at < text.size();) {
    starts.push_back(at);
    DecodeUtf8(text, at);
  }
  // The end offset lets `candidate` take a tail of 0 characters: substr at text.size() is empty,
  // not out of range.
  starts.push_back(text.size());
  std::size_t characters = starts.size() - 1;
  // Whole characters kept, the fewest first found by halving: `kept` of them around the "…".
  auto candidate = [&](std::size_t kept) {
    // In the middle form an odd count gives the extra character to the start: 5 kept are 3 before
    // the ellipsis and 2 after it.
    std::size_t head = middle ? (kept + 1) / 2 : kept, tail = middle ? kept / 2 : 0;
    return text.substr(0, starts[head]) + "\u2026" + text.substr(starts[characters - tail]);
  };
  auto fits = [&](std::size_t kept) { return measurer.Measure(candidate(kept), fontSize, weight).Width <= width; };
  // Where not even the ellipsis fits, nothing is shown. A negative width, which padding wider than
  // the element can cause, ends here too.
  if (!fits(0)) return {};
  // Keeping 0 characters is known to fit and keeping all is ruled out by the first test. The
  // search keeps `lo` at a count that fits, and expects the width to grow with the count.
  std::size_t lo = 0, hi = characters - 1;
  while (lo < hi) {
    // Rounded up so that the range shrinks at each step: with lo 3 and hi 4, rounding down would
    // try 3 again and never end.
    std::size_t mid = (lo + hi + 1) / 2;
    if (fits(mid)) lo = mid;
    else hi = mid - 1;
  }
  return candidate(lo);
}

// Gives at least one line, so the caret has a row to stand on. getline reports no empty line after
// a final newline, hence the extra one: "a\n" becomes "a" and "". Callers add 1 for the newline to
// get from one line's byte offset to the next.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  if (lines.empty() || (!text.empty() && text.back() == '\n')) lines.emplace_back();
  return lines;
}
}  // namespace

// Must agree with the branches of DrawSelf that read `hovered` or `pressed`: RepaintTracker uses
// it to find the controls around the pointer to repaint, so a look missing here could stay stale
// on screen. A templated button is left out because DrawSelf gives it no hover or pressed look.
bool Renderer::ShowsPointer(const UIElement& element) {
  if (dynamic_cast<const CheckBox*>(&element) || dynamic_cast<const ComboBox*>(&element) ||
      dynamic_cast<const ListViewItem*>(&element))
    return true;
  auto button = dynamic_cast<const Button*>(&element);
  return button && !button->TemplateRoot();
}

void Renderer::Render(const Window& window, DrawingContext& context, PointerState pointer) const {
  // Cleared for each frame; DrawSelf fills both again as it meets moving elements.
  animated_ = false;
  animatedElements_.clear();
  Rect bounds = window.Bounds();
  context.FillRectangle(bounds, theme_.WindowBackground);
  // Popups start from these same root values, so they take no foreground or disabled state from
  // the element that opened them.
  Inherited inherited{theme_.Text, true, pointer};
  if (auto content = window.Content()) Draw(*content, context, inherited);
  if (window.OpenPopupCount() == 0) return;
  for (auto& popup : VisualTreeHelper::GetOpenPopups(window)) {
    auto child = popup->Child();
    if (!child || !child->IsLive()) continue;
    // The child's own placement is part of its transform to the root; Draw adds it again.
    Matrix toRoot = child->TransformToRoot();
    Matrix local = LocalTransform(*child);
    // toRoot is local times parent, so multiplying by the inverse of local on the left leaves the
    // parent part. Without this step the child's offset would count twice. A transform with no
    // inverse, such as a scale of 0, leaves toRoot as it is.
    Matrix parent = local.HasInverse() ? local.Inverse() * toRoot : toRoot;
    context.PushTransform(parent);
    Draw(*child, context, inherited);
    context.PopTransform();
  }
}

// Starts from the theme's root values, not from those of the element's real ancestors: a disabled
// parent does not grey it here. Its own layout offset is still applied on top of the context's
// transform.
void Renderer::RenderElement(const UIElement& element, DrawingContext& context, PointerState pointer) const {
  Inherited inherited{theme_.Text, true, pointer};
  Draw(element, context, inherited);
}

void Renderer::Draw(const UIElement& element, DrawingContext& context, const Inherited& outer) const {
  // Leaving here or at zero opacity skips the whole subtree, and comes before any push, so there
  // is nothing to pop.
  if (element.Visibility() == Visibility::Collapsed) return;
  double opacity = element.Opacity();
  if (opacity <= 0) return;
  // Pushed before the clip test, because the rectangle tested is in the element's own coordinates.
  context.PushTransform(LocalTransform(element));
  Size size = element.RenderSize();
  bool hasArea = size.Width > 0 && size.Height > 0;
  // The test uses the element's own bounds but decides for its whole subtree. An element without
  // area is walked regardless, since its children may have area.
  if (!hasArea || !context.IsClippedOut({0, 0, size.Width, size.Height})) {
    // Covers the element, its children and the focus outline together.
    if (opacity < 1) context.PushOpacity(opacity);
    Inherited inherited = outer;
    // Must come before the children: it paints beneath them and fills in what they inherit.
    DrawSelf(element, context, inherited);
    DrawChildren(element, context, inherited);
    auto control = dynamic_cast<const Control*>(&element);
    // Text and password boxes show focus by their caret and border colour instead of the outline.
    bool drawsCaret = dynamic_cast<const TextBox*>(&element) || dynamic_cast<const PasswordBox*>(&element);
    bool outlined = element.FocusState() == FocusState::Keyboard ||
                    (theme_.OutlineEveryFocus && element.FocusState() != FocusState::Unfocused);
    // After the children, so that they cannot cover the outline.
    if (control && !drawsCaret && outlined && hasArea)
      context.DrawFocusRectangle({0, 0, size.Width, size.Height}, theme_.Focus);
    if (opacity < 1) context.PopOpacity();
  }
  context.PopTransform();
}

void Renderer::DrawChildren(const UIElement& element, DrawingContext& context, const Inherited& inherited) const {
  // A closed combo box shows its selection as text from DrawSelf, so its children are not drawn
  // until it opens.
  if (auto combo = dynamic_cast<const ComboBox*>(&element); combo && !combo->IsDropDownOpen()) return;
  auto viewer = dynamic_cast<const ScrollViewer*>(&element);
  Size size = element.RenderSize();
  // Keeps scrolled content inside the viewer. The clip is popped before the bars are drawn, which
  // lie over the content.
  if (viewer) context.PushClip({0, 0, size.Width, size.Height});
  for (std::size_t i = 0; i < element.VisualChildrenCount(); ++i) Draw(*element.VisualChild(i), context, inherited);
  if (!viewer) return;
  context.PopClip();
  auto bar = [&](bool vertical) {
    auto geometry = viewer->Bar(vertical);
    if (!geometry.Shown) return;
    context.FillRectangle(geometry.Track, theme_.Track);
    context.FillRectangle(geometry.Thumb, theme_.InputBorder);
  };
  bar(true);
  bar(false);
}

// Each branch returns once it has drawn its kind. Elements that are not controls come first and
// leave `inherited` alone; the control part below may change it for the children.
void Renderer::DrawSelf(const UIElement& element, DrawingContext& context, Inherited& inherited) const {
  Size size = element.RenderSize();
  Rect bounds{0, 0, size.Width, size.Height};
  Color color;

  if (auto text = dynamic_cast<const TextBlock*>(&element)) {
    // Disabled grey wins over everything, then the selection's colour, then the block's own brush,
    // then the inherited colour.
    Color foreground = inherited.Enabled ? inherited.Foreground : theme_.DisabledText;
    if (inherited.Enabled && !inherited.OnSelection && BrushColor(text->Foreground(), color)) foreground = color;
    auto& measurer = MeasurerOf(text);
    Thickness padding = text->Padding();
    double fontSize = text->FontSize();
    TextRunStyle style{fontSize, text->FontWeight(), foreground, false};
    double lineHeight = measurer.LineHeight(fontSize);
    double room = size.Width - padding.Horizontal();
    context.PushClip(bounds);
    double y = padding.Top;
    for (auto& line : text->Lines()) {
      auto trimming = text->TextTrimming();
      auto shown = trimming == TextTrimming::None
                       ? line
                       : Trimmed(line, room, fontSize, style.FontWeight, measurer, trimming == TextTrimming::MiddleEllipsis);
      double width = measurer.Measure(shown, fontSize, style.FontWeight).Width;
      double x = padding.Left;
      if (text->TextAlignment() == HorizontalAlignment::Center) x += std::max(0.0, (room - width) / 2);
      else if (text->TextAlignment() == HorizontalAlignment::Right) x += std::max(0.0, room - width);
      context.DrawText({x, y}, shown, style);
      y += lineHeight;
    }
    context.PopClip();
    return;
  }
  if (auto border = dynamic_cast<const Border*>(&element)) {
    if (BrushColor(border->Background(), color)) context.FillRectangle(bounds, color);
    double thickness = Widest(border->BorderThickness());
    if (thickness > 0 && BrushColor(border->BorderBrush(), color)) context.StrokeRectangle(bounds, color, thickness);
    return;
  }
  if (auto panel = dynamic_cast<const Panel*>(&element)) {
    if (BrushColor(panel->Background(), color)) context.FillRectangle(bounds, color);
    return;
  }
  if (auto image = dynamic_cast<const Image*>(&element)) {
    if (!image->Source().empty()) context.DrawImage(bounds, image->Source());
    return;
  }
  if (auto icon = dynamic_cast<const FontIcon*>(&element)) {
    auto& measurer = MeasurerOf(icon);
    double fontSize = icon->FontSize();
    Size glyph = measurer.Measure(icon->Glyph(), fontSize, FontWeight::Normal);
    // The glyph takes the inherited colour, so it follows disabled and selected states like text.
    Color foreground = inherited.Enabled ? inherited.Foreground : theme_.DisabledText;
    context.DrawText({std::max(0.0, (size.Width - glyph.Width) / 2), std::max(0.0, (size.Height - glyph.Height) / 2)},
                     icon->Glyph(), {fontSize, FontWeight::Normal, foreground, false});
    return;
  }

  if (auto shape = dynamic_cast<const Shape*>(&element)) {
    Color fill, stroke;
    bool fills = BrushColor(shape->Fill(), fill);
    double thickness = shape->StrokeThickness();
    bool strokes = thickness > 0 && BrushColor(shape->Stroke(), stroke);
    if (auto rectangle = dynamic_cast<const Rectangle*>(&element)) {
      // The context takes one corner radius, so the larger of the two is used for both directions.
      double radius = std::max(rectangle->RadiusX(), rectangle->RadiusY());
      if (fills) context.FillRectangle(bounds, fill, radius);
      if (strokes) context.StrokeRectangle(bounds, stroke, thickness, radius);
      return;
    }
    PathGeometry outline;
    if (dynamic_cast<const Ellipse*>(&element)) {
      // Four cubic quarters: the control points lie 0.5523 of the radius along the tangents.
      double rx = size.Width / 2, ry = size.Height / 2, kx = rx * 0.5523, ky = ry * 0.5523;
      // Runs from the top middle through right, bottom and left. For a width of 100, rx is 50 and
      // kx about 27.6, so the first control point is at 77.6, 0.
      outline.MoveTo({rx, 0})
          .CubicTo({rx + kx, 0}, {2 * rx, ry - ky}, {2 * rx, ry})
          .CubicTo({2 * rx, ry + ky}, {rx + kx, 2 * ry}, {rx, 2 * ry})
          .CubicTo({rx - kx, 2 * ry}, {0, ry + ky}, {0, ry})
          .CubicTo({0, ry - ky}, {rx - kx, 0}, {rx, 0})
          .Close();
    } else if (auto path = dynamic_cast<const Path*>(&element); path && path->Data()) {
      // Parsed again at each draw. Parse stops at markup it cannot read and keeps what came
      // before, so a broken path shows its beginning. The coordinates are used as written, not
      // fitted to the element's size.
      outline = PathGeometry::Parse(path->Data()->Data());
    }
    // Also where a path without data ends, and a shape that is none of the kinds above.
    if (outline.IsEmpty()) return;
    if (fills) context.FillPath(outline, fill);
    if (strokes) context.StrokePath(outline, stroke, thickness);
    return;
  }

  auto control = dynamic_cast<const Control*>(&element);
  if (!control) return;
  // From here on changes to `inherited` also reach the children, which is how a control passes on
  // its disabled state and text colour.
  if (!control->IsEnabled()) inherited.Enabled = false;
  if (!inherited.OnSelection && BrushColor(control->Foreground(), color)) inherited.Foreground = color;
  Color foreground = inherited.Enabled ? inherited.Foreground : theme_.DisabledText;
  bool templated = control->TemplateRoot() != nullptr;
  bool hovered = inherited.Pointer.Hovered && inherited.Enabled;
  bool pressed = inherited.Pointer.Pressed && inherited.Enabled;
  // The pointer is over (or pressing) this control when the element it is over lies inside it.
  auto within = [&](const UIElement* e) {
    for (; e; e = e->VisualParent())
      if (e == &element) return true;
    return false;
  };
  hovered = hovered && within(inherited.Pointer.Hovered);
  pressed = pressed && within(inherited.Pointer.Pressed);
  Thickness borderThickness = control->BorderThickness();
  // Without a solid BorderBrush the border appears in `fallback`, and then only if `always` is
  // set.
  auto drawBorder = [&](Color fallback, bool always) {
    double thickness = Widest(borderThickness);
    Color stroke = fallback;
    bool has = BrushColor(control->BorderBrush(), stroke);
    if (thickness > 0 && (has || always)) context.StrokeRectangle(bounds, stroke, thickness);
  };

  if (auto progress = dynamic_cast<const ProgressBar*>(&element)) {
    // The control's own foreground is used here, not the inherited one, so a bar in coloured
    // surroundings keeps the accent.
    Color fill = theme_.Accent;
    BrushColor(control->Foreground(), fill);
    Color track = theme_.Track;
    BrushColor(control->Background(), track);
    context.FillRectangle(bounds, track);
    if (progress->IsIndeterminate()) {
      animated_ = true;
      animatedElements_.push_back(&element);
      double segment = std::max(8.0, size.Width / 5);
      double travel = size.Width + segment;
      // A bar 200 wide has a segment of 40 and a travel of 240. Frame 0 puts it at -40, just out
      // of sight; each frame moves it 8, and at frame 30 it has left on the right and starts over.
      double at = std::fmod(frame_ * 8.0, travel) - segment;
      context.PushClip(bounds);
      context.FillRectangle({at, 0, segment, size.Height}, fill);
      context.PopClip();
    } else {
      double filled = std::round(size.Width * progress->Fraction());
      if (filled > 0) context.FillRectangle({0, 0, filled, size.Height}, fill);
    }
    return;
  }
  if (auto ring = dynamic_cast<const ProgressRing*>(&element)) {
    // An idle ring draws nothing and is not noted as moving, so it asks for no further frames.
    if (!ring->IsActive()) return;
    animated_ = true;
    animatedElements_.push_back(&element);
    static const char* const kFrames[] = {"\u25D0", "\u25D3", "\u25D1", "\u25D2"};
    Color fill = theme_.Accent;
    BrushColor(control->Foreground(), fill);
    double fontSize = std::max(16.0, std::min(size.Width, size.Height));
    auto glyph = kFrames[frame_ % 4];
    Size glyphSize = MeasurerOf(ring).Measure(glyph, fontSize, FontWeight::Normal);
    // Unlike the icon's, this offset may be negative: a glyph larger than the ring stays centred
    // and spills over on all sides.
    context.DrawText({(size.Width - glyphSize.Width) / 2, (size.Height - glyphSize.Height) / 2}, glyph,
                     {fontSize, FontWeight::Normal, fill, false});
    return;
  }
  if (auto check = dynamic_cast<const CheckBox*>(&element)) {
    if (BrushColor(control->Background(), color)) context.FillRectangle(bounds, color);
    // Centres the 16 high box: a height of 40 gives 12, and anything below 16 starts at 0.
    double top = std::max(0.0, (size.Height - 16) / 2);
    Color box = inherited.Enabled ? (hovered ? theme_.Text : theme_.InputBorder) : theme_.DisabledText;
    context.StrokeRectangle({0, top, kCheckBoxSize, 16}, box, 1, 2);
    auto state = check->IsChecked();
    // No value is the undetermined state and shows a dash; false shows no mark.
    const char* mark = !state.has_value() ? "-" : *state ? "x" : nullptr;
    if (mark) context.DrawText({8, top}, mark, {16, FontWeight::Bold, inherited.Enabled ? theme_.Accent : box, false});
    return;
  }
  // `box` is null for a password box, so everything below that reads the content asks `password`
  // first.
  if (auto box = dynamic_cast<const TextBox*>(&element); box || dynamic_cast<const PasswordBox*>(&element)) {
    auto password = dynamic_cast<const PasswordBox*>(&element);
    Color background = theme_.InputBackground;
    BrushColor(control->Background(), background);
    // A template's elements draw the background and border themselves; text, selection and caret
    // are drawn here either way.
    if (!templated) {
      context.FillRectangle(bounds, background);
      Thickness widths = borderThickness;
      bool focused = element.FocusState() != FocusState::Unfocused;
      if (Widest(widths) > 0) {
        Color stroke = focused ? theme_.Accent : theme_.InputBorder;
        // While focused the accent colour wins over the control's own BorderBrush.
        if (!focused) BrushColor(control->BorderBrush(), stroke);
        context.StrokeRectangle(bounds, stroke, Widest(widths));
      }
    }
    Thickness padding = control->Padding();
    // A width of 200 with padding 8 and border 1 on each side leaves 182. The clip below is this
    // same area.
    Rect inner{padding.Left + borderThickness.Left, padding.Top + borderThickness.Top,
               std::max(0.0, size.Width - padding.Horizontal() - borderThickness.Horizontal()),
               std::max(0.0, size.Height - padding.Vertical() - borderThickness.Vertical())};
    // The mask stands in for the password from here on, so both measuring and drawing see only the
    // mask.
    std::string value = password ? password->MaskedText() : box->Text();
    std::string placeholder = password ? password->PlaceholderText() : box->PlaceholderText();
    auto& measurer = MeasurerOf(&element);
    double fontSize = control->FontSize();
    double lineHeight = measurer.LineHeight(fontSize);
    bool focused = element.FocusState() != FocusState::Unfocused;
    auto width = [&](std::string_view text) { return measurer.Measure(std::string(text), fontSize, FontWeight::Normal).Width; };
    context.PushClip(inner);
    // The placeholder stays while the empty box has focus, with the caret at its start.
    if (value.empty()) {
      context.DrawText({inner.X, inner.Y}, placeholder, {fontSize, FontWeight::Normal, theme_.PlaceholderText, false});
      if (focused) context.DrawCaret({inner.X, inner.Y}, lineHeight, foreground);
    } else {
      // Byte offsets of the caret and the selection in what the box shows (a password's mask has one
      // character per character).
      std::size_t caret = detail::ByteOffset(value, static_cast<std::size_t>(password ? password->CaretIndex() : box->CaretIndex()));
      int selectionStart = password ? password->SelectionStart() : box->SelectionStart();
      int selectionLength = password ? password->SelectionLength() : box->SelectionLength();
      std::size_t selectedFrom = detail::ByteOffset(value, static_cast<std::size_t>(selectionStart));
      std::size_t selectedTo = detail::ByteOffset(value, static_cast<std::size_t>(selectionStart + selectionLength));
      auto lines = SplitLines(value);
      std::size_t caretLine = 0, caretInLine = caret;
      for (std::size_t i = 0, at = 0; i < lines.size(); at += lines[i].size() + 1, ++i) {
        if (caret >= at && caret <= at + lines[i].size()) {
          caretLine = i;
          caretInLine = caret - at;
          break;
        }
      }
      // The rows shown keep the caret's row in sight, the last rows when it is at the end.
      std::size_t rows = static_cast<std::size_t>(std::max(1.0, std::floor(inner.Height / lineHeight)));
      std::size_t first = caretLine + 1 > rows ? caretLine + 1 - rows : 0;
      // Half a font size is kept free at the right so that a caret at the end of a long row is
      // inside the clip.
      double room = std::max(0.0, inner.Width - fontSize / 2);
      double y = inner.Y;
      // Rows above the first shown are skipped inside the loop, not by starting later, because
      // `at` must count their bytes.
      for (std::size_t i = 0, at = 0; i < lines.size(); at += lines[i].size() + 1, ++i) {
        if (i < first) continue;
        if (i >= first + rows) break;
        const std::string& line = lines[i];
        // A row longer than the box is shown from where the caret stays in sight.
        std::size_t from = 0;
        // Only the caret's row is shifted, a whole character at a time, until the text from `from`
        // to the caret fits the room.
        if (i == caretLine && width(line) > inner.Width)
          while (from < caretInLine && width(std::string_view(line).substr(from, caretInLine - from)) > room) DecodeUtf8(line, from);
        std::size_t lineStart = at + from;
        std::string_view shown = std::string_view(line).substr(from);
        // Cuts the selection to what this row shows. In "abc\ndef" a selection of 2 to 5 gives 2
        // to 3 in the first row and 4 to 5 in the second; a row it does not touch ends with
        // selFrom not below selTo.
        std::size_t selFrom = std::max(selectedFrom, lineStart), selTo = std::min(selectedTo, at + line.size());
        if (focused && selFrom < selTo) {
          double left = inner.X + width(shown.substr(0, selFrom - lineStart));
          double right = inner.X + width(shown.substr(0, selTo - lineStart));
          // Before the text, which would otherwise be covered.
          context.FillRectangle({left, y, right - left, lineHeight}, theme_.Accent);
        }
        context.DrawText({inner.X, y}, shown, {fontSize, FontWeight::Normal, foreground, false});
        if (focused && i == caretLine)
          context.DrawCaret({inner.X + width(shown.substr(0, caretInLine - from)), y}, lineHeight, foreground);
        y += lineHeight;
      }
    }
    context.PopClip();
    return;
  }
  if (auto combo = dynamic_cast<const ComboBox*>(&element)) {
    Color background = hovered ? theme_.ControlHover : theme_.ControlBackground;
    BrushColor(control->Background(), background);
    auto& measurer = MeasurerOf(&element);
    double fontSize = control->FontSize();
    double lineHeight = measurer.LineHeight(fontSize);
    // One line of text plus padding and border: 20, 10 and 2 give 32. An open combo box may be
    // taller, and the rest is left to its children.
    Rect head{0, 0, size.Width, std::min(size.Height, lineHeight + control->Padding().Vertical() + borderThickness.Vertical())};
    context.FillRectangle(head, background);
    drawBorder(theme_.InputBorder, false);
    std::string shown = combo->PlaceholderText();
    bool placeholder = true;
    if (combo->SelectedIndex() >= 0) {
      // If the selected item has no container of this kind, the placeholder stays, in its own
      // colour.
      if (auto container = std::dynamic_pointer_cast<ContentControl>(combo->ContainerFromIndex(static_cast<std::size_t>(combo->SelectedIndex())))) {
        shown = container->ContentText();
        placeholder = false;
      }
    }
    Thickness padding = control->Padding();
    double arrowWidth = measurer.Measure("\u25BE", fontSize, FontWeight::Normal).Width;
    // Room for the arrow and a gap of half a font size: 200 less 16 padding, 2 border, 10 arrow
    // and 8 gap leaves 164.
    double room = std::max(0.0, size.Width - padding.Horizontal() - borderThickness.Horizontal() - arrowWidth - fontSize / 2);
    TextRunStyle style{fontSize, FontWeight::Normal, placeholder ? theme_.PlaceholderText : foreground, false};
    context.PushClip(head);
    context.DrawText({padding.Left + borderThickness.Left, padding.Top + borderThickness.Top},
                     Trimmed(shown, room, fontSize, FontWeight::Normal, measurer, false), style);
    context.DrawText({size.Width - borderThickness.Right - padding.Right - arrowWidth, padding.Top + borderThickness.Top},
                     combo->IsDropDownOpen() ? "\u25B4" : "\u25BE", {fontSize, FontWeight::Normal, foreground, false});
    context.PopClip();
    return;
  }
  if (auto item = dynamic_cast<const ListViewItem*>(&element)) {
    // Selected wins over hovered, and hovered over the item's own background.
    if (item->IsSelected()) {
      context.FillRectangle(bounds, theme_.Accent);
      inherited.Foreground = theme_.AccentText;
      // Needed besides the colour: it stops text and controls in the row from putting their own
      // foreground back.
      inherited.OnSelection = true;
    } else if (hovered) {
      context.FillRectangle(bounds, theme_.ControlHover);
    } else if (BrushColor(control->Background(), color)) {
      context.FillRectangle(bounds, color);
    }
    return;
  }
  if (dynamic_cast<const Button*>(&element) && !templated) {
    Color background = pressed ? theme_.ControlPressed : hovered ? theme_.ControlHover : theme_.ControlBackground;
    // The button's own background shows only at rest; otherwise it would hide the hover and
    // pressed colours.
    if (!pressed && !hovered) BrushColor(control->Background(), background);
    context.FillRectangle(bounds, background);
    drawBorder(theme_.InputBorder, false);
    return;
  }
  // Other controls, templated buttons among them, get just the background and border they set
  // themselves.
  if (BrushColor(control->Background(), color)) context.FillRectangle(bounds, color);
  drawBorder(theme_.InputBorder, false);
}

}  // namespace tarvolin::platform::ui::render
