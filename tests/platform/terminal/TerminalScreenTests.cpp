/*
 * Runs one table of ARGB colours through TerminalColor at four colour depths, so each row shows
 * how the same colour degrades as the palette shrinks.
 */
#include "platform/terminal/TerminalScreen.h"

#include <gtest/gtest.h>

#include <vector>

namespace tarvolin::platform::terminal {
namespace {

TEST(TerminalColorTest, ColoursMapToTrueColourOrTheNearestPaletteEntry) {
  struct Case {
    const char* name;
    ui::Color color;
    int direct, palette256, palette16, palette8;
  };
  // With 256 colours the accent blue (0, 120, 215) takes cube steps 0, 2 and 4, giving 16 + 0 * 36
  // + 2 * 6 + 4 = 32, while grey 58 is matched exactly on the grey ramp at 232 + (58 - 8) / 10 =
  // 237.
  std::vector<Case> cases = {
      {"transparent is the terminal's own", {0, 10, 20, 30}, -1, -1, -1, -1},
      {"red", {255, 255, 0, 0}, 0xFF0000, 196, 1, 1},
      {"white", {255, 255, 255, 255}, 0xFFFFFF, 231, 15, 7},
      {"black", {255, 0, 0, 0}, 0x000000, 16, 0, 0},
      {"the accent blue", {255, 0, 120, 215}, 0x0078D7, 32, 4, 4},
      {"a control's dark grey is on the grey ramp", {255, 58, 58, 58}, 0x3A3A3A, 237, 0, 0},
      {"a light grey", {255, 120, 120, 120}, 0x787878, 243, 8, 0},
      {"light text", {255, 230, 230, 230}, 0xE6E6E6, 254, 15, 7},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TerminalColor(c.color, 1 << 24, true), c.direct);
    EXPECT_EQ(TerminalColor(c.color, 256, false), c.palette256);
    EXPECT_EQ(TerminalColor(c.color, 16, false), c.palette16);
    EXPECT_EQ(TerminalColor(c.color, 8, false), c.palette8);
  }
}

}  // namespace
}  // namespace tarvolin::platform::terminal
