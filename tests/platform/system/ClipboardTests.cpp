/*
 * Checks how copied text travels from the static Clipboard functions to the clipboards behind
 * them, and how two of those pass it on. TerminalClipboard wraps it in a terminal escape sequence,
 * DesktopClipboard feeds it to a helper program. Clipboard keeps its content for the whole
 * process, so these tests depend on what earlier ones leave there.
 */
#include "platform/system/Clipboard.h"

#include <gtest/gtest.h>

#include "platform/core/Exceptions.h"
#include "platform/system/DesktopClipboard.h"
#include "platform/system/TerminalClipboard.h"
#include "tests/platform/system/SystemTestSupport.h"
#include "tests/support/system/RecordingClipboard.h"

namespace platform = tarvolin::platform;
namespace support = tarvolin::testing;
using namespace tarvolin::platform::system;

namespace {

DataPackage WithText(std::string text) {
  DataPackage package;
  package.SetText(std::move(text));
  return package;
}

}  // namespace

// The payload is Base64, so an ESC or BEL in the text cannot end the sequence early. One byte is
// padded with "==", two with "=", three need none; bytes that are not valid UTF-8 are encoded as
// they are.
TEST(TerminalClipboardTests, EncodesTheTextSoNothingInItReachesTheTerminal) {
  struct Case {
    std::string text;
    std::string payload;
  };
  const Case cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"/home/u/Out dir", "L2hvbWUvdS9PdXQgZGly"},
      {"\x1b]0;evil\x07", "G10wO2V2aWwH"},
      {"\xff\xfe", "//4="},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.payload);
    EXPECT_EQ(TerminalClipboard::EscapeSequence(c.text), "\x1b]52;c;" + c.payload + "\x07");
  }

  std::string written;
  TerminalClipboard clipboard([&](std::string_view bytes) { written += bytes; });
  // A package without text writes nothing at all, whereas EscapeSequence("") still gives a
  // sequence with an empty payload.
  clipboard.SetContent(DataPackage{});
  EXPECT_EQ(written, "");
  clipboard.SetContent(WithText("foo"));
  EXPECT_EQ(written, "\x1b]52;c;Zm9v\x07");
}

TEST(ClipboardTests, KeepsTheLastContentAndHandsItToEveryClipboard) {
  support::RecordingClipboard first;
  support::RecordingClipboard second;
  EXPECT_FALSE(Clipboard::GetContent().has_value());
  Clipboard::SetContent(WithText("/out/a"));
  Clipboard::SetContent(WithText("/out/b"));
  ASSERT_EQ(first.Contents().size(), 2u);
  EXPECT_EQ(second.Contents().at(1).GetText(), "/out/b");
  EXPECT_EQ(Clipboard::GetContent()->GetText(), "/out/b");
}

// The call throws, yet the working clipboard holds the text, so a refusal must not cut short the
// round through the others.
TEST(ClipboardTests, ARefusingClipboardFailsTheCallButTheOthersStillGetTheText) {
  support::RecordingClipboard refusing;
  support::RecordingClipboard working;
  refusing.SetRefusing(true);
  EXPECT_THROW(Clipboard::SetContent(WithText("/out")), platform::UnauthorizedAccessException);
  EXPECT_TRUE(refusing.Contents().empty());
  ASSERT_EQ(working.Contents().size(), 1u);
  EXPECT_EQ(working.Contents()[0].GetText(), "/out");
}

TEST(DesktopClipboardTests, FeedsTheTextToTheClipboardProgramExactly) {
  auto folder = support::MakeScratchFolder("bin");
  auto program = support::WriteRecordingProgram(folder, "xclip");
  DesktopClipboard clipboard({program.string(), "-selection", "clipboard", "-in"});
  // The non-ASCII letters, line break and trailing "-n" must arrive unchanged on standard input,
  // with no newline added; the arguments hold only the configured options.
  const std::string text = "/home/u/Ünïcode folder\nsecond line -n";
  EXPECT_EQ(clipboard.CopyAsync(text).Get(), 0);
  EXPECT_EQ(support::ReadFile(folder / "xclip.input"), text);
  EXPECT_EQ(support::ReadFile(folder / "xclip.args"), "-selection\nclipboard\n-in\n");
}
