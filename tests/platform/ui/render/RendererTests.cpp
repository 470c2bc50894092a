/*
 * Builds small element trees, lays each out in a window of its own, renders it into a cell grid
 * and compares the result with expected text, colour masks and attributes. Most tests hand a table
 * of cases to the fixture's Run, which builds, pumps, prepares, pumps again and draws. Renderer,
 * pointer state and the prepare hook belong to the fixture and carry over between Run calls within
 * a test, so a later call has to replace what no longer fits. The last test needs no window and
 * checks path markup parsing by its segments and bounds.
 */
#include "platform/ui/render/Renderer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/Binding.h"
#include "platform/ui/Border.h"
#include "platform/ui/Button.h"
#include "platform/ui/CheckBox.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/DataTemplate.h"
#include "platform/ui/FontIcon.h"
#include "platform/ui/Grid.h"
#include "platform/ui/Image.h"
#include "platform/ui/ListViewBase.h"
#include "platform/ui/PasswordBox.h"
#include "platform/ui/Popup.h"
#include "platform/ui/ProgressBar.h"
#include "platform/ui/ScrollViewer.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/StackPanel.h"
#include "platform/ui/TextBlock.h"
#include "platform/ui/TextBox.h"
#include "platform/ui/render/CellGrid.h"
#include "tests/support/UiTestSupport.h"

namespace tarvolin::platform::ui::render {
namespace {

// Grids of 20 x 4 cells: 160 x 64 view pixels.
constexpr int kScreenColumns = 20;
constexpr int kScreenRows = 4;

// One element to draw and what the grid must then hold. In the expected text rows are joined by
// line breaks, with blank cells at the end of a row and blank rows at the end left out, so "Hello"
// stands for a full 20 x 4 grid. The masks used in the checks are cut the same way: '#' marks a
// matching cell, '.' one that does not match but has a match after it.
struct Case {
  const char* name;
  std::function<std::shared_ptr<UIElement>()> build;
  std::string text;
  /// Optional checks on the drawn grid after the text.
  std::function<void(const CellGrid&, const RenderTheme&)> check = nullptr;
};

// Pins the element to the top left corner at its own size, so that expected text starts at column
// 0 instead of depending on how the element fills the window. NAN means that a dimension stays
// unset and layout decides it; the test has to be isnan, since NaN equals nothing, itself
// included.
template <typename T>
std::shared_ptr<T> Placed(std::shared_ptr<T> element, double width = NAN, double height = NAN) {
  element->SetHorizontalAlignment(HorizontalAlignment::Left);
  element->SetVerticalAlignment(VerticalAlignment::Top);
  if (!std::isnan(width)) element->SetWidth(width);
  if (!std::isnan(height)) element->SetHeight(height);
  return element;
}

std::shared_ptr<TextBlock> Text(const std::string& text, double width = NAN) {
  return Placed(std::make_shared<TextBlock>(text), width);
}

// Colours are written alpha first: {160, 0, 0, 0} is a partly see-through black, {255, 255, 0, 0}
// a solid red.
std::shared_ptr<SolidColorBrush> Brush(Color color) { return std::make_shared<SolidColorBrush>(color); }

class RendererTest : public ::testing::Test {
 protected:
  // Each case gets a new window and a new tree, so focus, selection and open popups cannot leak
  // from one case into the next. The renderer and pointer state are not renewed.
  void Run(const std::vector<Case>& cases) {
    for (auto& c : cases) {
      SCOPED_TRACE(c.name);
      testing::UiTestScope ui{{kScreenColumns * CellGrid::kCellWidth, kScreenRows * CellGrid::kCellHeight}};
      auto content = c.build();
      ui.window->SetContent(content);
      // Lays the content out before prepare runs, which needs the finished tree: one hook reaches
      // into the button's visual children, others move focus.
      ui.Pump();
      if (prepare) prepare(*content);
      // Lets the window settle again after prepare, so that the drawing shows its effect.
      ui.Pump();
      CellGrid grid(kScreenColumns, kScreenRows);
      CellGridDrawingContext context(grid);
      renderer.Render(*ui.window, context, pointer);
      EXPECT_EQ(grid.Text(), c.text);
      if (c.check) c.check(grid, renderer.Theme());
    }
  }
  Renderer renderer;
  // Holds plain pointers into the tree of the current case, which is gone once that case ends. A
  // later Run must therefore set both again in prepare, before Render reads them.
  PointerState pointer;
  // Called with each case's content between the two pumps; stays in force for later Run calls
  // until replaced, and is skipped while empty.
  std::function<void(UIElement&)> prepare;
};

TEST_F(RendererTest, TextBlocksWrapTrimAlignAndKeepWideAndCombiningCharacters) {
  Run({
      {"plain", [] { return Text("Hello"); }, "Hello"},
      {"wrapped to five cells",
       [] {
         // 40 pixels are five cells: "one two" would need seven, so it breaks at the space, while
         // "three" just fits.
         auto t = Text("one two three", 40);
         t->SetTextWrapping(TextWrapping::Wrap);
         return t;
       },
       "one\ntwo\nthree"},
      {"trimmed with an ellipsis",
       [] {
         // 48 pixels are six cells, of which the ellipsis takes one, leaving five letters. The
         // case after this one has the same width without trimming and so shows six.
         auto t = Text("archive.zip", 48);
         t->SetTextTrimming(TextTrimming::CharacterEllipsis);
         return t;
       },
       "archi\u2026"},
      {"cut at its width without trimming", [] { return Text("archive.zip", 48); }, "archiv"},
      // A long path keeps its start and its file name.
      {"a path trimmed in the middle",
       [] {
         // 120 pixels are 15 cells: seven characters from the start, the ellipsis, and seven from
         // the end.
         auto t = Text("/home/anna/Documents/report.zip", 120);
         t->SetTextTrimming(TextTrimming::MiddleEllipsis);
         return t;
       },
       "/home/a\u2026ort.zip"},
      {"a path that fits is left whole",
       [] {
         auto t = Text("/tmp/a.zip", 120);
         t->SetTextTrimming(TextTrimming::MiddleEllipsis);
         return t;
       },
       "/tmp/a.zip"},
      {"centred",
       [] {
         // Ten cells less two letters leave eight, four on either side.
         auto t = Text("ab", 80);
         t->SetTextAlignment(HorizontalAlignment::Center);
         return t;
       },
       "    ab"},
      {"padding and bold",
       [] {
         auto t = Text("Title");
         // 16 pixels are two columns across but one row down, hence one empty row and two blanks.
         // The bold mask starts at the third column, so padding cells must not carry the
         // attribute.
         t->SetPadding({16, 16, 0, 0});
         t->SetFontWeight(FontWeight::Bold);
         return t;
       },
       "\n  Title",
       [](const CellGrid& grid, const RenderTheme&) { EXPECT_EQ(grid.AttributeMask(CellBold), "\n..#####"); }},
      {"wide characters take two cells", [] { return Text("\u65e5\u672c|x"); }, "\u65e5\u672c|x"},
      {"combining marks stay with their letter", [] { return Text("e\u0301t\u00e9"); }, "e\u0301t\u00e9"},
      {"a coloured brush",
       [] {
         auto t = Text("red");
         t->SetForeground(Brush({255, 255, 0, 0}));
         return t;
       },
       "red",
       [](const CellGrid& grid, const RenderTheme&) { EXPECT_EQ(grid.At(0, 0).Foreground, (Color{255, 255, 0, 0})); }},
  });
}

TEST_F(RendererTest, BordersAndPanelsDrawTheirBackgroundsAndOutlines) {
  Run({
      {"border with a child",
       [] {
         // 80 x 48 pixels are 10 x 3 cells, the outline taking the outer ring.
         auto b = Placed(std::make_shared<Border>(), 80, 48);
         b->SetBorderBrush(Brush({255, 200, 200, 200}));
         b->SetBorderThickness({1, 1, 1, 1});
         // The 1 pixel border and this padding add up to 8 across and 16 down, exactly one cell
         // each way, so the child starts just inside the outline at column 1, row 1.
         b->SetPadding({7, 15, 0, 0});
         b->SetChild(std::make_shared<TextBlock>("Hi"));
         return b;
       },
       "\u250c\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2510\n\u2502Hi      \u2502\n"
       "\u2514\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2518"},
      {"one-row border brackets its content",
       [] {
         // A single row has no room for a top and a bottom line, so the sides are drawn as
         // brackets around the four cells left of six.
         auto b = Placed(std::make_shared<Border>(), 48, 16);
         b->SetBorderBrush(Brush({255, 200, 200, 200}));
         b->SetBorderThickness({1, 1, 1, 1});
         return b;
       },
       "[    ]"},
      {"panel background",
       [] {
         auto g = Placed(std::make_shared<Grid>(), 32, 32);
         g->SetBackground(Brush({255, 1, 2, 3}));
         return g;
       },
       "",
       [](const CellGrid& grid, const RenderTheme&) { EXPECT_EQ(grid.BackgroundMask({255, 1, 2, 3}), "####\n####"); }},
      {"children clipped by nothing but drawn in order",
       [] {
         // Both texts share one grid cell and so the same origin. The later "ov" replaces the
         // first two characters, and "der" remains of the earlier one.
         auto g = Placed(std::make_shared<Grid>());
         g->Children().Append(Text("under"));
         g->Children().Append(Text("ov"));
         return g;
       },
       "ovder"},
      {"a collapsed or transparent child draws nothing",
       [] {
         auto s = Placed(std::make_shared<StackPanel>());
         // The two kinds of hidden differ in layout: the collapsed text takes no space, while the
         // one with opacity 0 keeps its row. That row is the empty first line of the expected
         // text.
         auto hidden = Text("hidden");
         hidden->SetVisibility(Visibility::Collapsed);
         auto clear = Text("clear");
         clear->SetOpacity(0);
         s->Children().Append(hidden);
         s->Children().Append(clear);
         s->Children().Append(Text("shown"));
         return s;
       },
       "\nshown"},
  });
}

TEST_F(RendererTest, ButtonsShowTheirStates) {
  // Returns a builder rather than a button, since Run calls it only once the case's window exists.
  // At 48 x 16 pixels the button is six cells in one row, hence the masks of six.
  auto button = [](bool enabled) {
    return [enabled] {
      auto b = Placed(std::make_shared<Button>("Ok"), 48, 16);
      b->SetIsEnabled(enabled);
      return b;
    };
  };
  Run({
      {"normal", button(true), "Ok",
       [](const CellGrid& grid, const RenderTheme& theme) {
         EXPECT_EQ(grid.BackgroundMask(theme.ControlBackground), "######");
         EXPECT_EQ(grid.At(0, 0).Foreground, theme.Text);
         EXPECT_EQ(grid.AttributeMask(CellReverse), "");
       }},
      {"disabled", button(false), "Ok",
       [](const CellGrid& grid, const RenderTheme& theme) { EXPECT_EQ(grid.At(0, 0).Foreground, theme.DisabledText); }},
  });
  // Focus given by keyboard is shown by reversing the whole button; focus given by pointer, in the
  // next Run, must leave the cells as they are.
  prepare = [](UIElement& e) { e.Focus(FocusState::Keyboard); };
  Run({{"keyboard focus", button(true), "Ok",
        [](const CellGrid& grid, const RenderTheme&) { EXPECT_EQ(grid.AttributeMask(CellReverse), "######"); }}});
  prepare = [](UIElement& e) { e.Focus(FocusState::Pointer); };
  Run({{"pointer focus shows no outline", button(true), "Ok",
        [](const CellGrid& grid, const RenderTheme&) { EXPECT_EQ(grid.AttributeMask(CellReverse), ""); }}});
  // Both pointers name the part inside the button, not the button itself, yet all six cells must
  // look pressed. As both are set, this also checks that pressed wins over hovered.
  prepare = [this](UIElement& e) { pointer.Hovered = pointer.Pressed = e.VisualChild(0).get(); };
  Run({{"pressed", button(true), "Ok",
        [](const CellGrid& grid, const RenderTheme& theme) {
          EXPECT_EQ(grid.BackgroundMask(theme.ControlPressed), "######");
        }}});
  prepare = [this](UIElement& e) {
    // The pointer state still holds what the pressed case put there; left in place, it would name
    // an element that no longer exists.
    pointer.Pressed = nullptr;
    pointer.Hovered = &e;
  };
  Run({{"hovered", button(true), "Ok",
        [](const CellGrid& grid, const RenderTheme& theme) {
          EXPECT_EQ(grid.BackgroundMask(theme.ControlHover), "######");
        }}});
}

TEST_F(RendererTest, TextInputsShowTextPlaceholderMaskAndCaret) {
  // 64 pixels give eight cells. Of the 13 characters in the long case the last seven are shown,
  // and the eighth cell stays free. Without focus there is no caret, which the grid reports as
  // column -1.
  auto box = [](const std::string& text, const std::string& placeholder) {
    return [=] {
      auto b = Placed(std::make_shared<TextBox>(), 64);
      b->SetText(text);
      b->SetPlaceholderText(placeholder);
      return b;
    };
  };
  Run({
      {"text", box("abc", "Name"), "abc",
       [](const CellGrid& grid, const RenderTheme& theme) {
         EXPECT_EQ(grid.BackgroundMask(theme.InputBackground), "########");
         EXPECT_EQ(grid.CaretColumn(), -1);
       }},
      {"placeholder", box("", "Name"), "Name",
       [](const CellGrid& grid, const RenderTheme& theme) { EXPECT_EQ(grid.At(0, 0).Foreground, theme.PlaceholderText); }},
      {"longer than the box shows its end", box("0123456789abc", ""), "6789abc"},
      {"password masked",
       [] {
         // One dot is drawn for each character of the password, six here.
         auto b = Placed(std::make_shared<PasswordBox>(), 64);
         b->SetPassword("secret");
         return b;
       },
       "\u25cf\u25cf\u25cf\u25cf\u25cf\u25cf"},
  });
  // A focused input shows its caret instead of a reversed outline, so the reverse mask has to stay
  // empty. An empty box keeps its placeholder while focused, with the caret at column 0.
  prepare = [](UIElement& e) { e.Focus(FocusState::Keyboard); };
  Run({
      {"focused: caret after the text", box("abc", ""), "abc",
       [](const CellGrid& grid, const RenderTheme&) {
         EXPECT_EQ(grid.CaretColumn(), 3);
         EXPECT_EQ(grid.CaretRow(), 0);
         EXPECT_EQ(grid.AttributeMask(CellReverse), "");
       }},
      {"focused and empty: caret at the start", box("", "Name"), "Name",
       [](const CellGrid& grid, const RenderTheme&) { EXPECT_EQ(grid.CaretColumn(), 0); }},
  });
  prepare = [](UIElement& e) {
    e.Focus(FocusState::Keyboard);
    // Focus leaves the caret after the text, at 6. Two Shift+Left presses move it to 4 and select
    // the characters at 4 and 5, which gives the mask "....##". The caret belongs at the moving
    // end of the selection, not after it.
    for (int i = 0; i < 2; ++i) {
      KeyRoutedEventArgs left(&e, VirtualKey::Left);
      left.Modifiers = VirtualKeyModifiers::Shift;
      e.RaiseKeyDown(left);
    }
  };
  Run({{"a selection made backwards: highlighted, the caret at its start", box("abcdef", ""), "abcdef",
        [](const CellGrid& grid, const RenderTheme& theme) {
          EXPECT_EQ(grid.BackgroundMask(theme.Accent), "....##");
          EXPECT_EQ(grid.CaretColumn(), 4);
        }}});
}

TEST_F(RendererTest, ChoiceControlsShowTheirState) {
  // No value stands for the third state, drawn as "[-]", so three-state is turned on before the
  // state is set. The disabled case looks at column 4 because the mark and its blank take columns
  // 0 to 3 and the label starts there.
  auto check = [](std::optional<bool> state, bool enabled) {
    return [=] {
      auto c = Placed(std::make_shared<CheckBox>("Save"));
      c->SetIsThreeState(true);
      c->SetIsChecked(state);
      c->SetIsEnabled(enabled);
      return c;
    };
  };
  // 96 pixels are 12 cells, with the arrow in the last one. An index of -1 means no choice and
  // shows the placeholder. The items are added before the index is set, so that it has something
  // to point at. When open, the arrow turns and the items follow from row 1, the chosen one
  // highlighted across all 12 cells.
  auto combo = [](int selected, bool open) {
    return [=] {
      auto c = Placed(std::make_shared<ComboBox>(), 96);
      c->Items().Append(std::string("Zip"));
      c->Items().Append(std::string("7z"));
      c->SetPlaceholderText("Format");
      c->SetSelectedIndex(selected);
      c->SetIsDropDownOpen(open);
      return c;
    };
  };
  Run({
      {"unchecked", check(false, true), "[ ] Save"},
      {"checked", check(true, true), "[x] Save"},
      {"indeterminate", check(std::nullopt, true), "[-] Save"},
      {"disabled", check(true, false), "[x] Save",
       [](const CellGrid& grid, const RenderTheme& theme) { EXPECT_EQ(grid.At(4, 0).Foreground, theme.DisabledText); }},
      {"combo box without a choice", combo(-1, false), "Format     \u25be"},
      {"combo box with a choice", combo(1, false), "7z         \u25be"},
      {"open combo box lists the items", combo(0, true), "Zip        \u25b4\nZip\n7z",
       [](const CellGrid& grid, const RenderTheme& theme) {
         EXPECT_EQ(grid.BackgroundMask(theme.Accent), "\n############");
       }},
  });
}

TEST_F(RendererTest, ListsShowSelectionAndScrollViewersTheirPartAndBar) {
  Run({
      {"list with a selected item",
       [] {
         // The list is eight cells wide and its names five, so the mask of eight shows that the
         // highlight covers the row and not just the text.
         auto list = Placed(std::make_shared<ListViewBase>(), 64);
         for (auto name : {"a.zip", "b.zip", "c.zip"}) list->Items().Append(std::string(name));
         list->SetSelectedIndex(1);
         return list;
       },
       "a.zip\nb.zip\nc.zip",
       [](const CellGrid& grid, const RenderTheme& theme) {
         EXPECT_EQ(grid.BackgroundMask(theme.Accent), "\n########");
         EXPECT_EQ(grid.At(0, 1).Foreground, theme.AccentText);
       }},
      {"a selected row's secondary text takes the selection's text colour",
       [] {
         auto list = Placed(std::make_shared<ListViewBase>(), 64);
         // The template gives its text a colour of its own. The unselected row must keep it, while
         // in the selected row the theme's colour wins, or grey text would stand on the accent
         // background.
         list->SetItemTemplate(std::make_shared<DataTemplate>([] {
           auto text = std::make_shared<TextBlock>();
           text->SetBinding(TextBlock::TextProperty(), Binding(""));
           text->SetForeground(Brush({255, 154, 165, 177}));  // grey, for what matters less
           return text;
         }));
         for (auto name : {"a.zip", "b.zip"}) list->Items().Append(std::string(name));
         list->SetSelectedIndex(1);
         return list;
       },
       "a.zip\nb.zip",
       [](const CellGrid& grid, const RenderTheme& theme) {
         EXPECT_EQ(grid.At(0, 0).Foreground, (Color{255, 154, 165, 177}));
         EXPECT_EQ(grid.At(0, 1).Foreground, theme.AccentText);
       }},
      {"scrolled viewer",
       [] {
         auto viewer = Placed(std::make_shared<ScrollViewer>(), 80, 48);
         auto stack = std::make_shared<StackPanel>();
         for (int i = 0; i < 10; ++i) stack->Children().Append(std::make_shared<TextBlock>("line " + std::to_string(i)));
         viewer->SetContent(std::static_pointer_cast<UIElement>(stack));
         // Scrolled once laid out: an offset beyond the (still unknown) extent would be cut to 0.
         viewer->Loaded.Add([v = viewer.get()](const std::any&, const RoutedEventArgs&) { v->ChangeView(std::nullopt, 32); });
         return viewer;
       },
       "line 2\nline 3\nline 4",
       [](const CellGrid& grid, const RenderTheme& theme) {
         // Two lines scrolled of seven that can be: the thumb is in the middle row.
         EXPECT_EQ(grid.BackgroundMask(theme.InputBorder), "\n.........#");
         // The track shows only above and below the thumb, so its middle row is empty.
         EXPECT_EQ(grid.BackgroundMask(theme.Track), ".........#\n\n.........#");
       }},
  });
}

TEST_F(RendererTest, ProgressImagesIconsAndPopups) {
  Run({
      {"progress half way",
       [] {
         // Ten cells wide; a value of 50 fills five and leaves five as track, which rests on the
         // default maximum being 100.
         auto bar = Placed(std::make_shared<ProgressBar>(), 80, 16);
         bar->SetValue(50);
         return bar;
       },
       "",
       [](const CellGrid& grid, const RenderTheme& theme) {
         EXPECT_EQ(grid.BackgroundMask(theme.Accent), "#####");
         EXPECT_EQ(grid.BackgroundMask(theme.Track), ".....#####");
       }},
      {"a bar given only a width is one text line high",
       [] {
         // Same bar without a height: it must come out as one row, not vanish or grow.
         auto bar = Placed(std::make_shared<ProgressBar>(), 80);
         bar->SetValue(50);
         return bar;
       },
       "",
       [](const CellGrid& grid, const RenderTheme& theme) {
         EXPECT_EQ(grid.BackgroundMask(theme.Accent), "#####");
         EXPECT_EQ(grid.BackgroundMask(theme.Track), ".....#####");
       }},
      {"active ring",
       [] {
         // The ring has two cells for a glyph of one, and the glyph lands in the second.
         auto ring = Placed(std::make_shared<ProgressRing>(), 16, 16);
         ring->SetIsActive(true);
         return ring;
       },
       " \u25d0"},
      {"image area",
       [] {
         // Images are drawn as a shaded area of their size, 3 x 2 cells here, whatever the source.
         auto image = Placed(std::make_shared<Image>(), 24, 32);
         image->SetSource("ms-appx:///Assets/Logo.png");
         return image;
       },
       "\u2591\u2591\u2591\n\u2591\u2591\u2591"},
      {"icon centred in its square",
       [] {
         // Four cells wide, so the middle lies at pixel 16, where the third cell begins and the
         // glyph is expected.
         auto icon = Placed(std::make_shared<FontIcon>(), 32, 16);
         icon->SetGlyph("\u25b6");
         return icon;
       },
       "  \u25b6"},
      {"open popup drawn above the content",
       [] {
         auto grid = Placed(std::make_shared<Grid>());
         grid->Children().Append(Text("underneath"));
         auto popup = std::make_shared<Popup>();
         // 16 pixels are two columns, so "pop" covers the "der" of "underneath" and the text on
         // both sides remains.
         popup->SetHorizontalOffset(16);
         popup->SetChild(std::make_shared<TextBlock>("pop"));
         grid->Children().Append(popup);
         popup->SetIsOpen(true);
         return grid;
       },
       "unpopneath"},
  });
}

TEST_F(RendererTest, AShadeOverThePageDimsItsTextAndAnOpaqueFillCoversIt) {
  // What a dialog's backdrop leaves of the page behind it.
  auto over = [](Color fill) {
    return [fill] {
      auto grid = std::make_shared<Grid>();
      auto behind = Text("Recent");
      behind->SetForeground(Brush({255, 230, 230, 230}));
      grid->Children().Append(behind);
      auto shade = std::make_shared<Border>();
      shade->SetBackground(Brush(fill));
      grid->Children().Append(shade);
      return grid;
    };
  };
  // An alpha of 160 lets 95/255 of what is behind through, so plain blending takes 230 down to
  // about 86, well under 120. The lighter shade would leave 138, which is why that case checks
  // only its text. Red equal to green means the grey has not taken on a tint.
  auto dimmed = [](const CellGrid& grid, const RenderTheme&) {
    EXPECT_LT(grid.At(0, 0).Foreground.R, 120);
    EXPECT_EQ(grid.At(0, 0).Foreground.R, grid.At(0, 0).Foreground.G);
  };
  Run({
      {"a dark shade", over({160, 0, 0, 0}), "Recent", dimmed},
      {"a light shade", over({102, 0, 0, 0}), "Recent"},
      {"an opaque fill", over({255, 0, 0, 0}), ""},
  });
}

TEST_F(RendererTest, ShapesAndPathsFillAndOutline) {
  const Color red{255, 200, 0, 0};
  // The returned builder copies its captures, since it runs long after this call has ended. The
  // shape itself is made with the table, not by the builder, so a case hands out the same element
  // however often it is built.
  auto shape = [&](std::shared_ptr<Shape> element, double width, double height, bool fill, bool stroke) {
    return [=]() -> std::shared_ptr<UIElement> {
      auto placed = Placed(element, width, height);
      if (fill) placed->SetFill(Brush(red));
      if (stroke) placed->SetStroke(Brush(red));
      return placed;
    };
  };
  auto path = [](const char* data) {
    auto element = std::make_shared<Path>();
    element->SetData(std::make_shared<Geometry>(data));
    return element;
  };
  // The expected masks agree with filling a cell when its centre lies inside the shape. For the
  // triangle with 64 pixel sides, the first row's centre is at y = 8, where x must stay under 56:
  // the centres 4 to 52 qualify, seven cells. The rows below have 5, 3 and 1.
  auto filled = [red](const char* mask) {
    return [=](const CellGrid& grid, const RenderTheme&) { EXPECT_EQ(grid.BackgroundMask(red), mask); };
  };
  // The outlined path runs from x = 0 to 40 at y = 8, the middle of the first row. It marks six
  // cells, not five, because the cell in which the end point lies counts too.
  Run({
      {"filled rectangle", shape(std::make_shared<Rectangle>(), 32, 32, true, false), "", filled("####\n####")},
      {"outlined rectangle", shape(std::make_shared<Rectangle>(), 40, 48, false, true), "┌───┐\n│   │\n└───┘"},
      {"rounded corners", [&] {
         auto rounded = std::make_shared<Rectangle>();
         rounded->SetRadiusX(4);
         // Called at once, because this lambda is itself the builder and must return the element.
         return shape(rounded, 24, 48, false, true)();
       },
       "╭─╮\n│ │\n╰─╯"},
      {"filled ellipse leaves its corners", shape(std::make_shared<Ellipse>(), 80, 64, true, false), "",
       filled("..######\n##########\n##########\n..######")},
      {"filled path, relative and absolute, a triangle", shape(path("M0,0 h64 L0,64 z"), NAN, NAN, true, false), "",
       filled("#######\n#####\n###\n#")},
      {"outlined path", shape(path("M0,8 H40"), NAN, NAN, false, true), "······"},
      {"a path without a brush draws nothing", shape(path("M0,0 L64,64"), NAN, NAN, false, false), ""},
  });
}

TEST(PathMarkupTest, ReadsEveryCommandAbsoluteAndRelative) {
  struct Case {
    const char* markup;
    std::vector<PathGeometry::Verb> verbs;
    // Position and size, not two corners: the line from 1,2 to 3,4 has a size of 2 x 2.
    Rect bounds;
  };
  using V = PathGeometry::Verb;
  // Further pairs after M count as lines. Bounds take in control points, so the C and S case
  // reaches 4 and -4 although its curves do not. Q and T become cubics, their controls two thirds
  // of the way to the quadratic one: 3 turns into 2, and the mirrored -3 into -2. An arc becomes a
  // straight line to its end point, and a leading F1 adds no segment. At an unreadable word, what
  // was read before it is kept.
  std::vector<Case> cases = {
      {"M1,2 L3,4", {V::MoveTo, V::LineTo}, {1, 2, 2, 2}},
      {"m1 2 l3 4 z", {V::MoveTo, V::LineTo, V::Close}, {1, 2, 3, 4}},
      {"M0,0 10,0 10,10", {V::MoveTo, V::LineTo, V::LineTo}, {0, 0, 10, 10}},
      {"M0,0 H8 V6 h-2 v-2", {V::MoveTo, V::LineTo, V::LineTo, V::LineTo, V::LineTo}, {0, 0, 8, 6}},
      {"M0,0 C0,4 4,4 4,0 S8,-4 8,0", {V::MoveTo, V::CubicTo, V::CubicTo}, {0, -4, 8, 8}},
      {"M0,0 Q3,3 6,0 T12,0", {V::MoveTo, V::CubicTo, V::CubicTo}, {0, -2, 12, 4}},
      {"F1 M0,0 A5,5 0 0 1 10,0", {V::MoveTo, V::LineTo}, {0, 0, 10, 0}},
      {"M0,0 L5,5 nonsense", {V::MoveTo, V::LineTo}, {0, 0, 5, 5}},
      {"M1e1,-.5", {V::MoveTo}, {10, -0.5, 0, 0}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.markup);
    auto path = PathGeometry::Parse(c.markup);
    std::vector<PathGeometry::Verb> verbs;
    for (auto& segment : path.Segments()) verbs.push_back(segment.Kind);
    EXPECT_EQ(verbs, c.verbs);
    auto bounds = path.Bounds();
    // Compared with a tolerance because turning a quadratic curve into a cubic multiplies by
    // thirds, which doubles cannot hold exactly.
    EXPECT_NEAR(bounds.X, c.bounds.X, 1e-9);
    EXPECT_NEAR(bounds.Y, c.bounds.Y, 1e-9);
    EXPECT_NEAR(bounds.Width, c.bounds.Width, 1e-9);
    EXPECT_NEAR(bounds.Height, c.bounds.Height, 1e-9);
  }
}

}  // namespace
}  // namespace tarvolin::platform::ui::render
