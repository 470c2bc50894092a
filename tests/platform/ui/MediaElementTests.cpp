/*
 * Drives a media element and two picture elements through their public calls and checks what they
 * report. The playback test needs no window, because its handlers record state changes while the
 * calls run. The layout test needs a window scope with content set and one pump before widths and
 * offsets can be read.
 */
#include "platform/ui/MediaElement.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/FontIcon.h"
#include "platform/ui/Grid.h"
#include "platform/ui/Image.h"
#include "tests/support/UiTestSupport.h"

namespace tarvolin::platform::ui {
namespace {

TEST(MediaElementTest, ASourceOpensAndAutoPlaysAndTheStateFollowsTheCalls) {
  auto media = std::make_shared<MediaElement>();
  std::vector<MediaElementState> states;
  int opened = 0;
  media->MediaOpened.Add([&](const std::any&, const EventArgs&) { ++opened; });
  media->CurrentStateChanged.Add([&](const std::any&, const EventArgs&) { states.push_back(media->CurrentState()); });
  media->Play();  // nothing to play yet
  // Setting a source reports Stopped and then Playing without a Play call, so the expected list
  // starts with two states; the earlier Play adds none.
  media->SetSource("custom-bg-task:silence");
  media->Pause();
  media->Play();
  media->Stop();
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(states, (std::vector<MediaElementState>{MediaElementState::Stopped, MediaElementState::Playing,
                                                    MediaElementState::Paused, MediaElementState::Playing,
                                                    MediaElementState::Stopped}));
}

TEST(MediaElementTest, PicturesTakeTheirExplicitSizeAndIconsTheirFontSize) {
  testing::UiTestScope ui{{200, 100}};
  auto root = std::make_shared<Grid>();
  auto image = std::make_shared<Image>();
  image->SetSource("ms-appx:///Assets/Logo.png");
  image->SetWidth(30);
  image->SetHeight(20);
  image->SetHorizontalAlignment(HorizontalAlignment::Left);
  image->SetVerticalAlignment(VerticalAlignment::Top);
  auto icon = std::make_shared<FontIcon>();
  icon->SetGlyph("\xEE\x9C\x8B");
  icon->SetHorizontalAlignment(HorizontalAlignment::Right);
  icon->SetVerticalAlignment(VerticalAlignment::Top);
  root->Children().Append(image);
  root->Children().Append(icon);
  ui.window->SetContent(root);
  ui.Pump();
  EXPECT_EQ(image->ActualWidth(), 30);
  EXPECT_EQ(icon->ActualWidth(), 16);
  // The icon has no explicit width and measures 16, so right alignment in the 200 wide window puts
  // its left edge at 200 - 16 = 184.
  EXPECT_EQ(icon->LayoutOffset().X, 184);
}

}  // namespace
}  // namespace tarvolin::platform::ui
