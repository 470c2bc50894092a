/*
 * Drives the about, rate and recent-operations view models through their commands and through the
 * messenger, then checks what reaches the recording clipboard, share target, launcher and toast
 * presenter. The view models come mostly from ViewModelLocator, which hands out shared instances,
 * so a test sees through one pointer what a command or message changed through another. The rate
 * tests follow one path: the about command or a RateMessage shows the panel, the chosen stars pick
 * a branch, and OK then opens the store's page or sends the review. Values put into ShareProvider
 * and FeedbackProvider are cleared at the end of the tests that set them, because both are reached
 * through a shared Instance().
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "platform/appmodel/Package.h"
#include "platform/storage/ApplicationData.h"
#include "platform/storage/StorageApplicationPermissions.h"
#include "platform/storage/StorageFile.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TestSupport.h"
#include "tests/support/system/RecordingClipboard.h"
#include "tests/support/system/RecordingLauncher.h"
#include "tests/support/system/RecordingShareTarget.h"
#include "tests/support/system/RecordingToastPresenter.h"
#include "tests/workflow/viewmodels/ViewModelTestSupport.h"
#include "foundation/application/IApplicationInfo.h"
#include "workflow/providers/FeedbackProvider.h"
#include "workflow/providers/ISupportProvider.h"
#include "workflow/providers/RecentProvider.h"
#include "workflow/providers/ShareProvider.h"
#include "workflow/providers/ToastProvider.h"
#include "workflow/viewmodels/AboutControlViewModel.h"
#include "workflow/viewmodels/CommonViewModel.h"
#include "workflow/viewmodels/RateViewModel.h"
#include "workflow/viewmodels/RecentOperationsViewModel.h"
#include "workflow/viewmodels/ViewModelLocator.h"

namespace tarvolin::workflow {
namespace {

namespace storage = platform::storage;
using tarvolin::testing::PropertyLog;

// Counts the calls instead of opening anything. The counters are static because the factory
// creates the object from the bound type and leaves the test no instance to ask. Nothing resets
// them, so an expected count of 1 holds only while a single test uses the class.
class RecordingSupport final : public ISupportProvider {
 public:
  static inline int moreApps = 0;
  static inline int mails = 0;
  void SeeMoreApps() override { ++moreApps; }
  void SendFeedbackEmail() override { ++mails; }
};

// gtest builds a new fixture for each test, so the world exists before the body starts and goes
// away after it. Its dispatcher runs tasks to their end with RunUntil, while Pump handles work
// that a command has left queued.
class ControlViewModelsTests : public ::testing::Test {
 protected:
  tarvolin::testing::ViewModelWorld world;
};

TEST_F(ControlViewModelsTests, CopyingAnOperationPutsItsPathOnTheClipboardOnlyWhenThereIsOne) {
  tarvolin::testing::RecordingClipboard clipboard;
  auto model = ViewModelLocator().RecentOperationsViewModel();
  PropertyLog log(*model);
  // An operation without a path and a parameter that holds no operation at all are both passed
  // over, so the command has to cope with an empty std::any as well as with an unset path.
  auto empty = std::make_shared<Operation>();
  model->CopyOperationCommand()->Execute(std::any(empty));
  model->CopyOperationCommand()->Execute(std::any());
  EXPECT_FALSE(model->IsCopiedToClip());
  EXPECT_TRUE(clipboard.Contents().empty());

  auto operation = std::make_shared<Operation>();
  operation->SetPath("/home/me/out.zip");
  model->CopyOperationCommand()->Execute(std::any(operation));
  EXPECT_TRUE(model->IsCopiedToClip());
  ASSERT_EQ(clipboard.Contents().size(), 1u);
  EXPECT_EQ(clipboard.Contents()[0].GetText(), "/home/me/out.zip");
  // The log was attached before the two refused copies, so a single entry also shows that they
  // announced nothing.
  EXPECT_EQ(log.Take(), std::vector<std::string>{"IsCopiedToClip"});
}

TEST_F(ControlViewModelsTests, SharingARecentFileOffersItOrMarksItDeletedWhenItIsGone) {
  tarvolin::testing::RecordingShareTarget target;
  auto model = ViewModelLocator().RecentOperationsViewModel();
  // An operation without a file token has nothing to offer, and the call ends without a share
  // request.
  world.dispatcher->RunUntil(model->ShareOperationFileExecute(std::make_shared<Operation>()));
  EXPECT_TRUE(target.Requests().empty());

  auto path = tarvolin::testing::MakeScratchFolder("out") / "kept.zip";
  tarvolin::testing::WriteFile(path, "zip");
  auto file = storage::StorageFile::GetFileFromPathAsync(path.string()).Get();
  auto kept = std::make_shared<Operation>();
  kept->SetName("kept.zip");
  // The token is the operation's one link to the file here, since no path is set on it: the share
  // has to find kept.zip through the access list.
  kept->SetFileToken(storage::StorageApplicationPermissions::FutureAccessList()->Add(file));
  // The entry is stored before it is shared, because the deleted mark is later looked for in the
  // stored list.
  world.dispatcher->RunUntil(RecentProvider::Instance().AddRecentOperationAsync(kept));
  world.dispatcher->RunUntil(model->ShareOperationFileExecute(kept));
  ASSERT_EQ(target.Requests().size(), 1u);
  EXPECT_EQ(ShareProvider::Instance().ShareArchive()->Path(), path.string());

  std::filesystem::remove(path);
  // The token is still in the access list but its file is gone. The request count stays at 1 and
  // the operation is marked instead.
  world.dispatcher->RunUntil(model->ShareOperationFileExecute(kept));
  EXPECT_EQ(target.Requests().size(), 1u);
  EXPECT_TRUE(kept->IsFileDeleted());
  // A second provider on the same storage reads the list anew, which shows that the mark was
  // stored and not merely set on the object in memory.
  RecentProvider reread(foundation::Factory::CommonFactory().GetInstance<foundation::storage::IStorageProvider>());
  auto stored = world.dispatcher->RunUntil(reread.GetRecentsOperationAsync());
  ASSERT_EQ(stored->size(), 1u);
  EXPECT_TRUE((*stored)[0]->IsFileDeleted());
  ShareProvider::Instance().SetShareArchive(nullptr);
}

TEST_F(ControlViewModelsTests, StarsOnlyShowTheChoiceAndOKConfirmsIt) {
  tarvolin::testing::RecordingLauncher launcher;
  tarvolin::testing::RecordingToastPresenter toasts;
  // The failure messages at the end of this test go through this binding to the recording
  // presenter.
  foundation::Factory::CommonFactory().Bind<IToastProvider, ToastProvider>(foundation::LifetimeMode::Singleton);
  // The store's review page opens on the web, at the base the settings name.
  auto& settings = platform::storage::ApplicationData::Current()->LocalSettings()->Values();
  settings.Insert("StoreWebAddress", "https://store.example/");
  auto rate = ViewModelLocator().RateViewModel();
  auto common = ViewModelLocator::Common();
  // The command belongs to the about view model, yet its effect is read from the shared rate and
  // common view models: the panel appears and the app bar makes room for it.
  ViewModelLocator().AboutControlViewModel()->RateAppCommand()->Execute({});
  EXPECT_TRUE(rate->IsRateVisible());
  EXPECT_FALSE(common->IsAppBarVisible());
  EXPECT_EQ(rate->ChoiceText(), "No stars chosen yet.");

  // OK with no star chosen asks for the stars and keeps the panel.
  rate->SendReviewCommand()->Execute({});
  EXPECT_TRUE(rate->IsRateVisible());
  EXPECT_EQ(rate->ChoiceText(), "Choose one to five stars first (arrow keys or a click), then OK.");

  PropertyLog log(*rate);
  // Three stars still lead to the review form; five, further down, lead to the store page.
  rate->SetSelectedStars(3);
  EXPECT_TRUE(rate->IsReview());
  EXPECT_EQ(rate->ChoiceText(), "3 of 5 stars: tell us what to improve, then OK sends it.");
  rate->SetSelectedStars(2);
  EXPECT_TRUE(rate->IsReview());
  // The first three names come from choosing 3 and the last four from choosing 2. IsReview is
  // announced twice in the second choice although it is true before and after it, so a handler
  // must not take an announcement for a changed value.
  EXPECT_EQ(log.Take(), (std::vector<std::string>{"SelectedStars", "IsReview", "ChoiceText", "SelectedStars",
                                                   "IsReview", "IsReview", "ChoiceText"}));

  // Many stars are shown as chosen until OK: nothing opens and the panel stays.
  rate->SetSelectedStars(5);
  EXPECT_FALSE(rate->IsReview());
  EXPECT_EQ(rate->ChoiceText(), "5 of 5 stars: OK opens the store's review page.");
  // Pumping gives a launch queued by the choice the chance to show up before the list is checked
  // to be empty.
  world.Pump();
  EXPECT_TRUE(rate->IsRateVisible());
  EXPECT_TRUE(launcher.Uris().empty());

  rate->SendReviewCommand()->Execute({});
  EXPECT_FALSE(rate->IsRateVisible());
  EXPECT_TRUE(common->IsAppBarVisible());
  world.Pump();
  // The address is the configured base followed by "review?PFN=" and the family name of the
  // current package.
  const auto review = "https://store.example/review?PFN=" + platform::appmodel::Package::Current()->Id().FamilyName;
  EXPECT_EQ(launcher.Uris(), std::vector<std::string>{review});
  EXPECT_TRUE(toasts.Toasts().empty());

  // A store page that can't be opened is said in a toast, as the other store links say it.
  struct Case {
    const char* webAddress;
    const char* toast;
  };
  for (const Case& c : {Case{"https://store.example/", "The store's page could not be opened."},
                        Case{"", "The store can't be opened: no store address (\"StoreWebAddress\") is set."}}) {
    // The setting is changed after the view models were made, and the second case still gets its
    // own text, so the address is read when OK is pressed.
    settings.Insert("StoreWebAddress", std::string(c.webAddress));
    launcher.SetResult(false);
    // The previous OK closed the panel, so a message shows it again. The five stars are still
    // chosen, and OK can follow without a new choice.
    Messenger::Default().Send(RateMessage(true));
    EXPECT_EQ(rate->ChoiceText(), "5 of 5 stars: OK opens the store's review page.") << "the choice is kept";
    rate->SendReviewCommand()->Execute({});
    world.Pump();
    // An assertion rather than an expectation, because back() on an empty list is undefined
    // behaviour.
    ASSERT_FALSE(toasts.Toasts().empty());
    EXPECT_EQ(toasts.Toasts().back()->Text(0), c.toast);
  }
}

TEST_F(ControlViewModelsTests, ARateMessageThatHidesThePanelLeavesTheAppBarAndAShownPanelIgnoresMessages) {
  auto rate = ViewModelLocator().RateViewModel();
  auto common = ViewModelLocator::Common();
  // The app bar is made visible first, so that a wrong change by the hiding message could be seen.
  common->SetIsAppBarVisible(true);
  Messenger::Default().Send(RateMessage(false));
  EXPECT_FALSE(rate->IsRateVisible());
  EXPECT_TRUE(common->IsAppBarVisible());
  // The second message arrives while the panel is shown and has no effect, although it asks for
  // hiding. The close command is what takes the panel down and brings the app bar back.
  Messenger::Default().Send(RateMessage(true));
  Messenger::Default().Send(RateMessage(false));
  EXPECT_TRUE(rate->IsRateVisible());
  rate->CloseRateCommand()->Execute({});
  EXPECT_FALSE(rate->IsRateVisible());
  EXPECT_TRUE(common->IsAppBarVisible());
}

TEST_F(ControlViewModelsTests, AReviewWithABadAddressIsRefusedAndAnEmptyOneIsAccepted) {
  auto rate = ViewModelLocator().RateViewModel();
  Messenger::Default().Send(RateMessage(true));
  rate->SetSelectedStars(2);
  rate->SetEmail("not-an-address");
  // A bad address does not disable the command. It is checked when the command runs, which sets
  // the flag and keeps the panel open for a correction.
  EXPECT_TRUE(rate->SendReviewCommand()->CanExecute({}));
  rate->SendReviewCommand()->Execute({});
  EXPECT_TRUE(rate->IsEmailIncorrect());
  EXPECT_TRUE(rate->IsRateVisible());
  EXPECT_EQ(rate->BusyCount(), 0);

  // The address is optional: an empty one passes the check and clears the flag left by the refused
  // attempt.
  rate->SetEmail("");
  rate->SetReview("Too slow");
  rate->SendReviewCommand()->Execute({});
  EXPECT_FALSE(rate->IsEmailIncorrect());
  EXPECT_FALSE(rate->IsRateVisible());  // closed before the feedback is answered
  EXPECT_EQ(rate->BusyCount(), 0);
}

// The panel closes before its review is answered, so what became of the review is said in a toast.
TEST_F(ControlViewModelsTests, AReviewSaysWhetherItWasSentOnceThePanelHasClosed) {
  tarvolin::testing::RecordingToastPresenter toasts;
  foundation::Factory::CommonFactory().Bind<IToastProvider, ToastProvider>(foundation::LifetimeMode::Singleton);
  // Both values are atomic because the server answers on another thread than the test's. They are
  // declared before the server, whose handler refers to them, and so are destroyed after it.
  std::atomic<int> status{200};
  std::atomic<int> received{0};
  tarvolin::testing::LoopbackHttpServer server;
  server.Server().Post("/feedback", [&](const httplib::Request&, httplib::Response& response) {
    ++received;
    response.status = status;
  });
  // The server starts before the table below is built, since the table takes its addresses from
  // BaseUrl().
  server.Start();
  struct Case {
    const char* name;
    std::string address;
    int status;
    std::string toast;  // its beginning
  };
  // The addresses end in "/" and the server listens at "/feedback", so the provider has to append
  // that name to the address it is given.
  const Case cases[] = {
      {"no service is set", "", 200,
       "Your review was not sent: no feedback service address (\"FeedbackServiceAddress\") is set."},
      {"the service refuses it", server.BaseUrl() + "/", 500, "Your review could not be sent ("},
      {"the service takes it", server.BaseUrl() + "/", 200, "Thank you: your review was sent."},
  };
  auto rate = ViewModelLocator().RateViewModel();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FeedbackProvider::Instance().SetFeedbackEndpoint(c.address);
    status = c.status;
    Messenger::Default().Send(RateMessage(true));
    rate->SetSelectedStars(2);
    rate->SetReview("Too slow");
    // Toasts pile up over the rounds, so the new one is found by comparing with the count from
    // before the command.
    auto before = toasts.Toasts().size();
    rate->SendReviewCommand()->Execute({});
    EXPECT_FALSE(rate->IsRateVisible());
    // The answer arrives from outside this thread, so the loop waits for work and then pumps until
    // a new toast appears. 400 rounds of 50 ms limit the wait to about 20 seconds.
    for (int i = 0; i < 400 && toasts.Toasts().size() == before; ++i)
      world.dispatcher->WaitForWork(std::chrono::milliseconds(50)), world.Pump();
    ASSERT_EQ(toasts.Toasts().size(), before + 1);
    // Only the beginning is compared, because the refusal goes on with details after its opening
    // bracket.
    EXPECT_TRUE(toasts.Toasts().back()->Text(0).starts_with(c.toast)) << toasts.Toasts().back()->Text(0);
  }
  // Three reviews were confirmed but two arrived: without an address no request is made.
  EXPECT_EQ(received, 2);
  FeedbackProvider::Instance().SetFeedbackEndpoint("");
}

TEST_F(ControlViewModelsTests, TheAboutLineNamesTheAppThePublisherAndTheVersion) {
  platform::appmodel::PackageId id;
  id.Version = {1, 2, 3, 4};
  id.FamilyName = "Family";
  auto previous = platform::appmodel::Package::SetCurrent(
      std::make_shared<platform::appmodel::Package>(id, "A", "B", std::filesystem::path()));
  auto about = std::make_shared<AboutControlViewModel>();
  // The real package is put back before DevInfo() is read, so the expected text shows that the
  // view model took the names and the version when it was constructed.
  platform::appmodel::Package::SetCurrent(previous);
  EXPECT_EQ(about->DevInfo(), "A by B \n v. 1.2.3.4");

  about->NavigateToStore()->Execute({});  // no support links bound: nothing happens
  // The binding is made after the view model exists and still takes effect, so the provider is
  // looked up when a command runs and not at construction.
  foundation::Factory::CommonFactory().Bind<ISupportProvider, RecordingSupport>(foundation::LifetimeMode::Singleton);
  about->NavigateToStore()->Execute({});
  about->SendEmailCommand()->Execute({});
  EXPECT_EQ(RecordingSupport::moreApps, 1);
  EXPECT_EQ(RecordingSupport::mails, 1);
}

// Pointers from two separate locators are equal, so the instances do not belong to a locator. The
// tests above rely on that when they create a temporary ViewModelLocator for a single call.
TEST_F(ControlViewModelsTests, TheLocatorHandsOutOneInstanceOfEachSharedViewModel) {
  ViewModelLocator a, b;
  EXPECT_EQ(a.AboutControlViewModel(), b.AboutControlViewModel());
  EXPECT_EQ(a.RecentOperationsViewModel(), b.RecentOperationsViewModel());
  EXPECT_EQ(a.RateViewModel(), b.RateViewModel());
  EXPECT_EQ(a.CommonViewModel(), ViewModelLocator::Common());
}

}  // namespace
}  // namespace tarvolin::workflow
