// The image element tells whether its picture reads, for every presenter alike.
#include "platform/ui/Image.h"

#include <gtest/gtest.h>

#include "platform/core/FileUri.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiTestSupport.h"

namespace tarvolin::platform::ui {
namespace {

// Builds only the start of a PNG, enough to state its size but with no pixel data. The explicit
// length of 16 keeps the zero bytes that would otherwise end the literal. Width and height follow
// as four bytes each, high byte first: 728 becomes 00 00 02 D8.
std::string Png(unsigned width, unsigned height) {
  std::string bytes("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
  for (unsigned value : {width, height})
    for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>((value >> shift) & 0xff);
  return bytes + std::string("\x08\x02\0\0\0", 5);
}

// Builds the start of a JPEG without image data. The frame header stores height before width, two
// bytes each with the high byte first, so a width of 300 is written as 01 2C.
std::string Jpeg(unsigned width, unsigned height) {
  std::string bytes("\xff\xd8\xff\xe0\x00\x10JFIF\0\x01\x01\0\0\x01\0\x01\0\0", 20);
  bytes += std::string("\xff\xc0\x00\x11\x08", 5);
  bytes += static_cast<char>(height >> 8);
  bytes += static_cast<char>(height & 0xff);
  bytes += static_cast<char>(width >> 8);
  bytes += static_cast<char>(width & 0xff);
  return bytes + std::string(10, '\0');
}

TEST(ImageTest, EachSourceReportsOpenedOrFailedForItself) {
  testing::UiTestScope ui;
  auto folder = testing::MakeScratchFolder("pictures");
  testing::WriteFile(folder / "a b.png", Png(728, 90));
  testing::WriteFile(folder / "c.jpg", Jpeg(300, 50));
  // GIF stores its size low byte first: 40 01 is 0x0140, or 320, and 32 00 is 50.
  testing::WriteFile(folder / "d.gif", std::string("GIF89a\x40\x01\x32\x00", 10));
  // Twenty bytes end right after the width, so the height is lost.
  testing::WriteFile(folder / "cut.png", Png(728, 90).substr(0, 20));
  testing::WriteFile(folder / "text.png", "not a picture");
  // The header is complete, but its width is zero, which must count as a failure.
  testing::WriteFile(folder / "zero.gif", std::string("GIF89a\0\0\x32\0", 10));
  struct Case {
    std::string source;
    bool opened;
    Size size;
  };
  // Failed sources expect an empty size. The JPEG is given as a plain path rather than a URI, and
  // both forms must open.
  const Case cases[] = {
      {ToFileUri(folder / "a b.png"), true, {728, 90}},
      {(folder / "c.jpg").string(), true, {300, 50}},
      {ToFileUri(folder / "d.gif"), true, {320, 50}},
      {ToFileUri(folder / "cut.png"), false, {}},
      {ToFileUri(folder / "text.png"), false, {}},
      {ToFileUri(folder / "zero.gif"), false, {}},
      {ToFileUri(folder / "none.png"), false, {}},
      {"http://example.com/a.png", false, {}},
  };
  for (const auto& c : cases) {
    auto image = std::make_shared<Image>();
    int opened = 0, failed = 0;
    image->ImageOpened.Add([&](const std::any&, const RoutedEventArgs&) { ++opened; });
    image->ImageFailed.Add([&](const std::any&, const ExceptionRoutedEventArgs&) { ++failed; });
    image->SetSource(c.source);
    EXPECT_EQ(opened + failed, 0) << "raised later, on the UI thread";
    ui.Pump();
    EXPECT_EQ(opened, c.opened ? 1 : 0) << c.source;
    EXPECT_EQ(failed, c.opened ? 0 : 1) << c.source;
    EXPECT_EQ(image->NaturalSize().Width, c.size.Width) << c.source;
    EXPECT_EQ(image->NaturalSize().Height, c.size.Height) << c.source;
  }

  // Only the newest of quick changes reports; the same file read again reports again.
  auto image = std::make_shared<Image>();
  std::vector<std::string> reported;
  // Source is read when the event fires, so the log shows which source the image held at that
  // moment.
  image->ImageOpened.Add([&](const std::any&, const RoutedEventArgs&) { reported.push_back("opened " + image->Source()); });
  image->ImageFailed.Add([&](const std::any&, const ExceptionRoutedEventArgs&) { reported.push_back("failed " + image->Source()); });
  image->SetSource(ToFileUri(folder / "text.png"));
  image->SetSource(ToFileUri(folder / "c.jpg"));
  ui.Pump();
  EXPECT_EQ(reported, std::vector<std::string>{"opened " + ToFileUri(folder / "c.jpg")});
}

}  // namespace
}  // namespace tarvolin::platform::ui
