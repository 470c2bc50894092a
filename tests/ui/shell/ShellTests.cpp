/*
 * Drives the shell's root control through page changes, back requests and media buttons, and
 * checks what the user would then see or hear. Page types are registered once by name; each
 * fixture then builds a new root control and maps navigation sources to those names, so that
 * navigating to a source shows the matching test page. The UI work is queued, so a test acts,
 * pumps the queue and only then checks. Navigation, media controls and back requests go through
 * process-wide objects, which the fixture resets before it builds anything. The key command test
 * needs none of this and works on a bare panel.
 */
#include <gtest/gtest.h>

#include <thread>

#include "foundation/injection/DeriziVazovizFactoryInitializer.h"
#include "foundation/injection/Factory.h"
#include "foundation/threading/SynchronizationContextProvider.h"
#include "platform/async/Tasks.h"
#include "platform/system/SystemMediaTransportControls.h"
#include "platform/ui/Button.h"
#include "platform/ui/CheckBox.h"
#include "platform/ui/Frame.h"
#include "platform/ui/Panel.h"
#include "platform/ui/Popup.h"
#include "platform/ui/StackPanel.h"
#include "platform/ui/SystemNavigationManager.h"
#include "platform/ui/Window.h"
#include "tests/support/UiTestSupport.h"
#include "ui/navigation/NavigationStorableFrame.h"
#include "ui/shell/BackgroundLayoutPage.h"
#include "ui/shell/DeriziVazovizControlsFactoryInitializer.h"
#include "ui/shell/KeyCommands.h"
#include "ui/shell/OperationPage.h"
#include "ui/shell/RootControl.h"
#include "workflow/navigation/IApplicationNavigationProvider.h"
#include "workflow/navigation/NavigationMapper.h"

namespace platform = tarvolin::platform;
namespace foundation = tarvolin::foundation;
namespace workflow = tarvolin::workflow;
namespace shell = tarvolin::ui::shell;
namespace testing_ = tarvolin::testing;
using namespace tarvolin::platform::ui;
using platform::system::MediaPlaybackStatus;
using platform::system::SystemMediaTransportControls;
using platform::system::SystemMediaTransportControlsButton;
using workflow::NavigationSource;

namespace {
// Pages without markup standing in for the application's: one plain, two of the operation kind.
class PlainPage : public shell::LayoutPage {};
class FirstOperationPage : public shell::OperationPage {
 public:
  /// Stands for a page holding a person's unsaved choices: it asks instead of going back.
  static inline bool holdsChoices = false;
  static inline int asked = 0;

 protected:
  bool AskBeforeLeaving() override {
    // Returning false lets the back request go on to the ordinary navigation. The counter moves
    // only on a real question, so its value is the number of times the page held the user back.
    if (!holdsChoices) return false;
    ++asked;
    return true;
  }
};
class SecondOperationPage : public shell::OperationPage {};

// Runs during static initialization, so the names are known before a fixture maps them. The
// strings must match those given to the mapper in the fixture, since they are the only link
// between a source and its page type.
const bool pagesRegistered = [] {
  Frame::RegisterPageType("Tests.PlainPage", [] { return std::make_shared<PlainPage>(); });
  Frame::RegisterPageType("Tests.FirstOperationPage", [] { return std::make_shared<FirstOperationPage>(); });
  Frame::RegisterPageType("Tests.SecondOperationPage",
                          [] { return std::make_shared<SecondOperationPage>(); });
  return true;
}();

// Gives each test a shell with an empty history and the three test pages mapped. The order in the
// constructor matters: shared state is reset first, then the factory is filled, then the objects
// that depend on it are made.
struct ShellFixture : ::testing::Test {
  ShellFixture() {
    // These objects outlive a test, so a media state or a visible back button left by an earlier
    // one would otherwise show up in the next test's checks.
    foundation::SynchronizationContextProvider::ResetForTests();
    SystemMediaTransportControls::GetForCurrentView().Reset();
    SystemNavigationManager::GetForCurrentView().SetAppViewBackButtonVisibility(
        AppViewBackButtonVisibility::Collapsed);
    auto& factory = foundation::Factory::CommonFactory();
    factory.Initialize(foundation::DeriziVazovizFactoryInitializer());
    factory.Initialize(shell::DeriziVazovizControlsFactoryInitializer());
    root = std::make_shared<shell::RootControl>();
    auto mapper = std::make_shared<workflow::NavigationMapper>();
    mapper->AddMapping("Tests.PlainPage", NavigationSource::MainPage);
    mapper->AddMapping("Tests.FirstOperationPage", NavigationSource::PackingPage);
    mapper->AddMapping("Tests.SecondOperationPage", NavigationSource::UnpackingPage);
    // Joins the provider to the frame it fills. From here on PackingPage, for instance, puts a
    // FirstOperationPage into the root frame.
    Navigation()->Initialize(root->RootFrame(), mapper);
    ui.window->SetContent(root);
    ui.Pump();
  }
  // Looks the provider up on each call and relies on the factory to return the instance that the
  // constructor initialized; another one would have neither frame nor mapping.
  std::shared_ptr<workflow::IApplicationNavigationProvider> Navigation() {
    return foundation::Factory::CommonFactory().GetInstance<workflow::IApplicationNavigationProvider>();
  }
  // Pumping here means that the page and the back button are in their final state when the call
  // returns.
  void Go(NavigationSource source) {
    Navigation()->Navigate(source);
    ui.Pump();
  }

  // Declared before the root control, so it is built first and destroyed last: the control lives
  // entirely within the UI scope.
  testing_::UiTestScope ui;
  std::shared_ptr<shell::RootControl> root;
};

using ShellTests = ShellFixture;
}  // namespace

TEST_F(ShellTests, TheBackButtonShowsOverOperationPagesAndDoesWhatEscDoes) {
  ASSERT_TRUE(pagesRegistered);
  auto back = std::dynamic_pointer_cast<Button>(root->FindName("BackButton"));
  ASSERT_NE(back, nullptr);
  // The main page comes first both as the case without a back button and as the page that the
  // later back steps return to.
  Go(NavigationSource::MainPage);
  EXPECT_EQ(back->Visibility(), Visibility::Collapsed);
  Go(NavigationSource::PackingPage);
  EXPECT_EQ(back->Visibility(), Visibility::Visible);

  back->PerformClick();
  ui.Pump();
  EXPECT_EQ(Navigation()->CurrentSource(), NavigationSource::MainPage);

  // The back key does the same, and a request with nothing to go back to stays unhandled.
  Go(NavigationSource::UnpackingPage);
  root->RaiseKeyPress(VirtualKey::Escape);
  ui.Pump();
  EXPECT_EQ(Navigation()->CurrentSource(), NavigationSource::MainPage);
  // The main page is the oldest entry in the history, so nobody takes the request and it returns
  // false.
  EXPECT_FALSE(SystemNavigationManager::GetForCurrentView().RequestBack());

  // The back arrow does what Esc does at that moment. (One test: the pages resolve the navigation
  // provider once, so a later fixture's provider would not be theirs.)
  Go(NavigationSource::PackingPage);
  auto page = std::dynamic_pointer_cast<FirstOperationPage>(root->RootFrame()->CurrentPage());
  ASSERT_NE(page, nullptr);

  // A dialog over the page that closes on Esc, as the password dialogs do.
  auto dialogButton = std::make_shared<Button>("OK");
  auto popup = std::make_shared<Popup>();
  popup->SetChild(dialogButton);
  int escapes = 0;
  dialogButton->KeyDown.Add([&](const std::any&, KeyRoutedEventArgs& e) {
    // Other keys pass through untouched. For Esc the handler marks the event as handled, which
    // keeps the same key press from also taking the page back.
    if (e.Key != VirtualKey::Escape) return;
    ++escapes;
    e.Handled = true;
    popup->SetIsOpen(false);
  });
  std::dynamic_pointer_cast<Panel>(root->FindName("LayoutRoot"))->Children().Append(popup);
  popup->SetIsOpen(true);
  ui.Pump();
  // Without this the next request could pass through the ordinary back path and the checks on the
  // dialog would say nothing.
  ASSERT_TRUE(shell::LayoutPage::IsDialogOpen());

  // The title bar's arrow (the window's own, or the page's) closes the dialog as Esc would; the page
  // stays.
  EXPECT_TRUE(SystemNavigationManager::GetForCurrentView().RequestBack());
  ui.Pump();
  // One escape shows that the back request reached the dialog as a key press, and that it was
  // delivered once, not once for each listener on the way.
  EXPECT_EQ(escapes, 1);
  EXPECT_FALSE(popup->IsOpen());
  EXPECT_EQ(Navigation()->CurrentSource(), NavigationSource::PackingPage);

  // A page holding choices asks, by the arrow or by Esc alike; the page stays until it is answered.
  FirstOperationPage::holdsChoices = true;
  // The counter and the flag are static and so shared by every instance of the page; the test sets
  // both instead of relying on their initial values.
  FirstOperationPage::asked = 0;
  back->PerformClick();
  ui.Pump();
  root->RaiseKeyPress(VirtualKey::Escape);
  ui.Pump();
  // One question came from the arrow and one from Esc. Neither changed the page, so the second
  // request met the same page as the first.
  EXPECT_EQ(FirstOperationPage::asked, 2);
  EXPECT_EQ(Navigation()->CurrentSource(), NavigationSource::PackingPage);
  // With nothing to ask about, the same click now leaves the page. It also keeps the static flag
  // from reaching pages made by later tests.
  FirstOperationPage::holdsChoices = false;
  back->PerformClick();
  ui.Pump();
  EXPECT_EQ(Navigation()->CurrentSource(), NavigationSource::MainPage);
}

TEST_F(ShellTests, TheFirstOperationPageStartsTheBackgroundStreamAndFollowsTheMediaControls) {
  auto& controls = SystemMediaTransportControls::GetForCurrentView();
  Go(NavigationSource::MainPage);
  // A plain layout page starts no stream; it takes an operation page to give the player a source.
  EXPECT_EQ(root->MediaPlayer()->Source(), "");
  Go(NavigationSource::PackingPage);
  // Searching backwards from position 0 can match only at the very start, so 0 means that the
  // source begins with this scheme.
  EXPECT_EQ(root->MediaPlayer()->Source().rfind("custom-bg-task://", 0), 0u);
  EXPECT_EQ(root->MediaPlayer()->CurrentState(), MediaElementState::Playing);
  EXPECT_TRUE(controls.IsPlayEnabled());
  EXPECT_TRUE(controls.IsPauseEnabled());
  EXPECT_TRUE(controls.IsStopEnabled());
  EXPECT_EQ(controls.PlaybackStatus(), MediaPlaybackStatus::Playing);

  // Pressed off the UI thread, the button acts on the UI thread.
  std::thread([&controls] { controls.PressButton(SystemMediaTransportControlsButton::Pause); }).join();
  // Joining the thread only ends the press itself. The pause is carried out by the work that this
  // pump runs, on the test's own thread.
  ui.Pump();
  EXPECT_EQ(root->MediaPlayer()->CurrentState(), MediaElementState::Paused);
  EXPECT_EQ(controls.PlaybackStatus(), MediaPlaybackStatus::Paused);
  // Next is not among the three buttons enabled above, and pressing it leaves the player as it
  // was, paused.
  controls.PressButton(SystemMediaTransportControlsButton::Next);
  ui.Pump();
  EXPECT_EQ(root->MediaPlayer()->CurrentState(), MediaElementState::Paused);

  // Later pages leave the stream alone.
  auto calls = controls.Calls().size();
  // Source and call count are noted before the first operation page is left. If the second one set
  // up the stream again, it would show as a changed source or as further calls on the media
  // controls.
  auto source = root->MediaPlayer()->Source();
  Navigation()->GoBack();
  ui.Pump();
  Go(NavigationSource::UnpackingPage);
  EXPECT_EQ(root->MediaPlayer()->Source(), source);
  EXPECT_EQ(controls.Calls().size(), calls);
}

// Covers the choice a key command makes: the names are tried in order, and an element that is
// collapsed or disabled is passed over.
TEST(KeyCommandsTests, AKeyPressesTheFirstOfferedElementItStandsFor) {
  testing_::UiTestScope ui;
  auto page = std::make_shared<StackPanel>();
  auto hidden = std::make_shared<Button>();
  hidden->SetName("Hidden");
  hidden->SetVisibility(Visibility::Collapsed);
  auto shown = std::make_shared<Button>();
  shown->SetName("Shown");
  auto box = std::make_shared<CheckBox>();
  box->SetName("Box");
  page->Children().Append(hidden);
  page->Children().Append(shown);
  page->Children().Append(box);
  int hiddenClicks = 0, shownClicks = 0;
  hidden->Click.Add([&](const std::any&, const RoutedEventArgs&) { ++hiddenClicks; });
  shown->Click.Add([&](const std::any&, const RoutedEventArgs&) { ++shownClicks; });
  // A command is a key, whether Control must be held, and the names of its candidates. F5 first
  // meets Hidden, which is collapsed, and so goes on to Shown; A counts only with Control.
  shell::KeyCommands::Attach(*page,
                             {{VirtualKey::F5, false, {"Hidden", "Shown"}}, {VirtualKey::A, true, {"Box"}}});
  ui.window->SetContent(page);
  ui.Pump();

  KeyRoutedEventArgs f5(page.get(), VirtualKey::F5);
  page->RaiseKeyDown(f5);
  EXPECT_TRUE(f5.Handled);
  EXPECT_EQ(hiddenClicks, 0);
  EXPECT_EQ(shownClicks, 1);

  // The key matches but Control is missing, so no command runs and the event stays free for other
  // handlers.
  KeyRoutedEventArgs plainA(page.get(), VirtualKey::A);
  page->RaiseKeyDown(plainA);
  EXPECT_FALSE(plainA.Handled);
  KeyRoutedEventArgs controlA(page.get(), VirtualKey::A);
  controlA.Modifiers = VirtualKeyModifiers::Control;
  page->RaiseKeyDown(controlA);
  EXPECT_EQ(box->IsChecked(), true);

  // Shown is now disabled and Hidden is still collapsed, so F5 has no candidate left. The event
  // must stay unhandled and the click count must stay at 1.
  shown->SetIsEnabled(false);
  // A new event is needed, because the first one still carries the handled mark from its own run.
  KeyRoutedEventArgs again(page.get(), VirtualKey::F5);
  page->RaiseKeyDown(again);
  EXPECT_FALSE(again.Handled);
  EXPECT_EQ(shownClicks, 1);
}
