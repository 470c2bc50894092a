/*
 * Follows a toast from its XML through ToastNotificationManager to the presenters, and a click
 * back to the launch handler. The list of presenters and the handler are shared by the whole
 * process: a RecordingToastPresenter takes part as soon as it is constructed, while others are
 * added and removed by hand. The desktop presenter is tested against scripts in place of
 * notify-send, which record their arguments or act as a clicking user.
 */
#include "platform/system/ToastNotification.h"

#include <gtest/gtest.h>

#include "platform/core/Exceptions.h"
#include "platform/system/DesktopNotificationPresenter.h"
#include "platform/system/ToastNotificationManager.h"
#include "tests/platform/system/SystemTestSupport.h"
#include "tests/support/system/RecordingToastPresenter.h"

namespace platform = tarvolin::platform;
namespace support = tarvolin::testing;
using namespace tarvolin::platform::system;

TEST(ToastNotificationTests, TemplatesHaveTheirLinesAndTheXmlCarriesTemplateTextsAndLaunch) {
  ToastNotification one(ToastTemplateType::ToastText01);
  EXPECT_EQ(one.TextCount(), 1u);
  EXPECT_THROW(one.SetText(1, "x"), platform::ArgumentOutOfRangeException);
  one.SetText(0, "Done <now> & \"then\"");
  // Angle brackets and ampersands are escaped, quotes in text are not. Without SetLaunch the
  // launch attribute is missing altogether.
  EXPECT_EQ(one.GetXml(),
            "<toast><visual><binding template=\"ToastText01\"><text id=\"1\">Done &lt;now&gt; &amp; \"then\"</text>"
            "</binding></visual></toast>");

  ToastNotification two(ToastTemplateType::ToastText02);
  EXPECT_EQ(two.TextCount(), 2u);
  two.SetText(0, "Heading");
  two.SetText(1, "Body");
  two.SetLaunch("folderToken=abc");
  EXPECT_EQ(two.GetXml(),
            "<toast launch=\"folderToken=abc\"><visual><binding template=\"ToastText02\"><text id=\"1\">Heading</text>"
            "<text id=\"2\">Body</text></binding></visual></toast>");
}

TEST(ToastNotificationTests, ShownToastsReachEveryPresenterAndAClickLaunchesWithTheArgument) {
  support::RecordingToastPresenter first;
  support::RecordingToastPresenter second;  // takes over the launch handler
  auto toast = std::make_shared<ToastNotification>(ToastTemplateType::ToastText02);
  toast->SetLaunch("folderToken=42");
  int activated = 0;
  // Adds 1 only if the event comes from this very object, so a copy made on the way to the
  // presenters would leave the count at 0.
  toast->Activated.Add([&](const ToastNotification& source) { activated += &source == toast.get(); });

  ToastNotificationManager::CreateToastNotifier().Show(toast);
  ASSERT_EQ(first.Toasts().size(), 1u);
  ASSERT_EQ(second.Toasts().size(), 1u);
  // The click arrives through the presenter's pointer, yet must raise the event on the toast the
  // test holds.
  second.Toasts()[0]->Activate();
  EXPECT_EQ(activated, 1);
  EXPECT_EQ(second.Launches(), std::vector<std::string>{"folderToken=42"});
}

TEST(ToastNotificationTests, AFailingPresenterDoesNotKeepTheToastFromTheOthers) {
  struct Broken : IToastPresenter {
    void Show(const std::shared_ptr<const ToastNotification>&) override { throw platform::IOException("gone"); }
  };
  auto broken = std::make_shared<Broken>();
  // Added before the recorder, so a loop that stopped at the first exception would never reach the
  // recorder.
  ToastNotificationManager::AddPresenter(broken);
  support::RecordingToastPresenter recorder;
  auto toast = std::make_shared<ToastNotification>(ToastTemplateType::ToastText01);
  // The exception still reaches the caller, after the other presenters had their turn.
  EXPECT_THROW(ToastNotificationManager::CreateToastNotifier().Show(toast), platform::IOException);
  // The manager's list outlives this test; left in it, the broken presenter would throw in later
  // ones.
  ToastNotificationManager::RemovePresenter(broken);
  EXPECT_EQ(recorder.Toasts().size(), 1u);
}

// Relies on no presenter being registered, so tests before it must have removed theirs.
TEST(ToastNotificationTests, ToastsWithoutPresenterOrLaunchHandlerGoNowhereQuietly) {
  auto toast = std::make_shared<ToastNotification>(ToastTemplateType::ToastText01);
  EXPECT_NO_THROW(ToastNotificationManager::CreateToastNotifier().Show(toast));
  EXPECT_NO_THROW(toast->Activate());
}

TEST(DesktopNotificationPresenterTests, SendsHeadingAndBodyAfterTheEndOfOptions) {
  auto folder = support::MakeScratchFolder("bin");
  auto program = support::WriteRecordingProgram(folder, "notify-send");
  DesktopNotificationPresenter presenter(program.string(), "Tarvolin");

  auto two = std::make_shared<ToastNotification>(ToastTemplateType::ToastText02);
  // A heading that looks like an option: the "--" before it makes the program take it as text.
  two->SetText(0, "--help");
  two->SetText(1, "Click to open the folder");
  two->SetLaunch("folderToken=1");
  EXPECT_EQ(presenter.NotifyAsync(two).Get(), 0);
  EXPECT_EQ(support::ReadFile(folder / "notify-send.args"),
            "--app-name=Tarvolin\n--\n--help\nClick to open the folder\n");

  // The template has two lines but only the first is set; the empty body must be left out, not
  // passed as an empty argument.
  auto heading = std::make_shared<ToastNotification>(ToastTemplateType::ToastText02);
  heading->SetText(0, "Packed");
  EXPECT_EQ(presenter.NotifyAsync(heading).Get(), 0);
  EXPECT_EQ(support::ReadFile(folder / "notify-send.args"), "--app-name=Tarvolin\n--\nPacked\n");
}

TEST(DesktopNotificationPresenterTests, AClickedNotificationLaunchesWithTheToastsArgument) {
  support::RecordingToastPresenter launches;
  auto folder = support::MakeScratchFolder("bin");
  // Stands in for a notify-send whose user clicks every notification that offers the open action.
  auto program = folder / "notify-send";
  // Prints the action's name, as notify-send does on a click, but only when the presenter passed
  // the open action as an argument.
  support::WriteFile(program, "#!/bin/sh\nfor a in \"$@\"; do [ \"$a\" = --action=default=Open ] && echo default; done\nexit 0\n");
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  // The third argument makes the presenter offer the action and listen for the click.
  DesktopNotificationPresenter presenter(program.string(), "Tarvolin", true);

  auto folderToast = std::make_shared<ToastNotification>(ToastTemplateType::ToastText02);
  folderToast->SetText(0, "Unpacked");
  folderToast->SetLaunch("folderToken={AB-12}");
  // This toast has no launch argument, so it must not add a launch to the list checked below.
  auto plainToast = std::make_shared<ToastNotification>(ToastTemplateType::ToastText01);
  plainToast->SetText(0, "Canceled");
  EXPECT_EQ(presenter.NotifyAsync(folderToast).Get(), 0);
  EXPECT_EQ(presenter.NotifyAsync(plainToast).Get(), 0);
  EXPECT_EQ(launches.Launches(), std::vector<std::string>{"folderToken={AB-12}"});
}

TEST(DesktopNotificationPresenterTests, AMissingProgramDoesNotFailTheToast) {
  auto folder = support::MakeScratchFolder("bin");
  // The folder is empty, so starting the program fails; Show must keep that failure to itself.
  DesktopNotificationPresenter presenter((folder / "notify-send").string(), "Tarvolin");
  EXPECT_NO_THROW(presenter.Show(std::make_shared<ToastNotification>(ToastTemplateType::ToastText01)));
}
