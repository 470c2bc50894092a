/*
 * Drives a CellFrame through a series of window changes and compares its grid with a separate full
 * rendering after each one. The frame lives through the whole sequence, so its grid carries cells
 * drawn in earlier steps, and a cell wrongly left alone shows up as a difference. A step changes a
 * control or the pointer state, pumps the window, draws, and then compares text, cells and caret.
 * Some steps also limit how many cells may be drawn. Since the steps share one window, each starts
 * from the state the one before it left.
 */
#include "platform/ui/render/CellFrame.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/ListViewBase.h"
#include "platform/ui/Popup.h"
#include "platform/ui/ProgressBar.h"
#include "platform/ui/ScrollViewer.h"
#include "platform/ui/StackPanel.h"
#include "platform/ui/TextBlock.h"
#include "platform/ui/TextBox.h"
#include "tests/support/UiTestSupport.h"

namespace tarvolin::platform::ui::render {
namespace {

constexpr int kColumns = 40;
constexpr int kRows = 12;

// One window changed step by step; after each step the frame draws only what changed, and what it
// then shows must be exactly what drawing the whole window afresh shows.
class CellFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto root = std::make_shared<StackPanel>();
    progress->SetHeight(16);
    // At 8 x 16 pixels a cell, 160 x 16 is one row of 20 cells; the limits of 20 in the progress
    // steps are this whole bar.
    progress->SetWidth(160);
    progress->SetHorizontalAlignment(HorizontalAlignment::Left);
    progress->SetMaximum(100);
    root->Children().Append(progress);
    root->Children().Append(label);
    button->SetHorizontalAlignment(HorizontalAlignment::Left);
    root->Children().Append(button);
    box->SetWidth(120);
    box->SetHorizontalAlignment(HorizontalAlignment::Left);
    root->Children().Append(box);
    list->SetHeight(64);
    // Twenty items are more than 64 pixels can show, which leaves the list something to scroll in
    // a later step.
    for (int i = 0; i < 20; ++i) list->Items().Append(std::any("item-" + std::to_string(i)));
    root->Children().Append(list);
    ring->SetHorizontalAlignment(HorizontalAlignment::Center);
    root->Children().Append(ring);
    auto popupText = std::make_shared<TextBlock>("popup!");
    popup->SetChild(popupText);
    // 200 and 32 pixels put the popup at column 25, row 2, inside the 40 x 12 grid.
    popup->SetHorizontalOffset(200);
    popup->SetVerticalOffset(32);
    root->Children().Append(popup);
    ui.window->SetContent(root);
    ui.Pump();
    frame.Resize(kColumns, kRows);
  }

  /// What drawing the whole window afresh shows.
  CellGrid Fresh() {
    ui.window->UpdateLayout();
    CellGrid grid(kColumns, kRows);
    CellGridDrawingContext context(grid);
    Renderer renderer;
    // The new renderer must stand at the same animation step as the frame, or a turning ring or
    // moving bar would differ without any drawing mistake.
    renderer.SetAnimationFrame(frame.AnimationFrame());
    renderer.Render(*ui.window, context, pointer);
    return grid;
  }

  static int Differences(const CellGrid& a, const CellGrid& b) {
    int count = 0;
    for (int r = 0; r < kRows; ++r)
      for (int c = 0; c < kColumns; ++c) count += a.At(c, r) == b.At(c, r) ? 0 : 1;
    return count;
  }

  testing::UiTestScope ui{{kColumns * CellGrid::kCellWidth, kRows * CellGrid::kCellHeight}};
  CellFrame frame;
  // Filled from get(), so it owns nothing; the button held by the fixture keeps the hovered
  // element alive.
  PointerState pointer;
  std::shared_ptr<ProgressBar> progress = std::make_shared<ProgressBar>();
  std::shared_ptr<TextBlock> label = std::make_shared<TextBlock>("Packing");
  std::shared_ptr<Button> button = std::make_shared<Button>("Go");
  std::shared_ptr<TextBox> box = std::make_shared<TextBox>();
  std::shared_ptr<ListViewBase> list = std::make_shared<ListViewBase>();
  std::shared_ptr<Popup> popup = std::make_shared<Popup>();
  std::shared_ptr<ProgressRing> ring = std::make_shared<ProgressRing>();
};

TEST_F(CellFrameTest, DrawsOnlyWhatChangedAndShowsWhatAFullRedrawShows) {
  struct Step {
    const char* name;
    std::function<void()> change;
    /// The most cells the frame may draw for it (-1: any).
    int mostCells;
  };
  // The order matters: pressing copies Hovered from the step before, closing needs the popup open,
  // and both animations must be stopped by the end.
  std::vector<Step> steps = {
      {"the first frame draws everything", [] {}, kColumns * kRows},
      {"nothing changed", [] {}, 0},
      {"one progress step", [&] { progress->SetValue(40); }, 20},
      {"a longer label", [&] { label->SetText("Packing archive.zip"); }, -1},
      {"the pointer over the button", [&] { pointer.Hovered = button->TemplateRoot() ? button->TemplateRoot().get() : button.get(); }, -1},
      {"the button pressed", [&] { pointer.Pressed = pointer.Hovered; }, -1},
      {"the pointer gone", [&] { pointer = {}; }, -1},
      {"focus into the text box and typing", [&] {
         box->Focus(FocusState::Keyboard);
         box->InsertText("abc");
       }, -1},
      {"focus back to the button", [&] { button->Focus(FocusState::Keyboard); }, -1},
      {"an item selected", [&] { list->SetSelectedIndex(2); }, -1},
      {"the list scrolled", [&] {
         // Brings the layout up to date first, because the scroll offset is limited by the extent
         // that layout has measured.
         ui.window->UpdateLayout();
         list->ScrollViewer()->ChangeView(std::nullopt, 48.0);
       }, -1},
      {"the button collapsed moves what follows", [&] { button->SetVisibility(Visibility::Collapsed); }, -1},
      {"a popup opened", [&] {
         popup->SetIsOpen(true);
         EXPECT_EQ(ui.window->OpenPopupCount(), 1u);
       }, -1},
      {"the popup closed", [&] {
         popup->SetIsOpen(false);
         EXPECT_EQ(ui.window->OpenPopupCount(), 0u);
       }, -1},
      {"progress without an end", [&] { progress->SetIsIndeterminate(true); }, 20},
      {"an animation step draws only what moves", [&] { frame.AdvanceAnimation(); }, 20},
      {"progress with an end again", [&] { progress->SetIsIndeterminate(false); }, 20},
      {"a busy ring starts", [&] { ring->SetIsActive(true); }, 4},
      {"the ring turns", [&] { frame.AdvanceAnimation(); }, 4},
      {"the ring stops and leaves nothing behind", [&] { ring->SetIsActive(false); }, 4},
  };
  for (auto& step : steps) {
    SCOPED_TRACE(step.name);
    step.change();
    ui.Pump();
    // Drawing comes after the pump, so the frame sees the change already settled, and before
    // Fresh, which draws into its own grid and leaves the frame's cells alone.
    auto drawn = frame.Draw(*ui.window, pointer);
    if (step.mostCells >= 0) {
      EXPECT_LE(drawn.Count(), step.mostCells);
    }
    auto fresh = Fresh();
    EXPECT_EQ(frame.Grid().Text(), fresh.Text());
    // Hovering or pressing need not change a character, so equal text is not enough and each cell
    // is compared too.
    EXPECT_EQ(Differences(frame.Grid(), fresh), 0);
    // The grid reports the caret apart from its text, so a stale caret needs a check of its own.
    EXPECT_EQ(frame.Grid().CaretColumn(), fresh.CaretColumn());
    EXPECT_EQ(frame.Grid().CaretRow(), fresh.CaretRow());
  }
  // The last steps end both the endless progress and the ring, so nothing may still ask for
  // animation steps.
  EXPECT_FALSE(frame.Animating());
}

}  // namespace
}  // namespace tarvolin::platform::ui::render
