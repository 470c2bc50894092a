/*
 * Drives the rating panel from one number, the stars chosen. Storing it decides whether the review
 * form shows and what the line of text says, and OK reads it again to pick between asking for
 * stars, the store page and a feedback report. A messenger message opens the panel; closing it
 * keeps the stars, review and address, so a later showing starts from them. The store launch and
 * the sending start after the panel has closed, and neither is waited for.
 */
#include "workflow/viewmodels/RateViewModel.h"

#include "foundation/application/IApplicationInfo.h"
#include "foundation/injection/Factory.h"
#include "platform/appmodel/Package.h"
#include "platform/async/Tasks.h"
#include "platform/core/Exceptions.h"
#include "workflow/models/Feedback.h"
#include "workflow/providers/FeedbackProvider.h"
#include "workflow/providers/ToastProvider.h"
#include "workflow/providers/LinkOpener.h"
#include "workflow/viewmodels/CommonViewModel.h"
#include "workflow/viewmodels/ViewModelLocator.h"

namespace tarvolin::workflow {

namespace {

constexpr const char* NoStarsYetText = "No stars chosen yet.";
constexpr const char* ChooseStarsFirstText = "Choose one to five stars first (arrow keys or a click), then OK.";

// The split between three and four stars must match MakeChoice and SendReviewExecute, or the line
// would promise something OK does not do. 3 gives "3 of 5 stars: tell us what to improve, then OK
// sends it."; 4 gives "4 of 5 stars: OK opens the store's review page."
std::string ChoiceTextFor(std::int32_t stars) {
  if (stars < 1) return NoStarsYetText;
  auto chosen = std::to_string(stars) + " of 5 stars: ";
  return chosen + (stars < 4 ? "tell us what to improve, then OK sends it."
                             : "OK opens the store's review page.");
}

/// Sends a review. The panel that held it has closed by then, so the outcome is said in a toast: a
/// review that could not be sent (no feedback service set, no answer) is never dropped without a word.
platform::async::Task<> SendReviewOrSayAsync(Feedback feedback) {
  if (FeedbackProvider::Instance().FeedbackUrl().empty()) {
    SayInToast("Your review was not sent: no feedback service address (\"FeedbackServiceAddress\") is set.");
    co_return;
  }
  std::string failure;
  try {
    auto sending = FeedbackProvider::Instance().SendFeedback(std::move(feedback));
    co_await sending;
  } catch (...) {
    failure = platform::MessageOf(std::current_exception());
  }
  SayInToast(failure.empty() ? "Thank you: your review was sent." : "Your review could not be sent (" + failure + ").");
}

}  // namespace

RateViewModel::RateViewModel() : choiceText_(NoStarsYetText) {
  // The static initialiser runs once, for the first instance; the accessors take the instance as a
  // parameter, so later view models share them.
  static const bool registered = [] {
    using platform::ui::PropertyAccessors;
    using Command = std::shared_ptr<platform::ICommand>;
    using M = RateViewModel;
    RegisterBindings<M>();
    PropertyAccessors::Register<M, std::int32_t>(
        "SelectedStars", [](M& m) { return m.SelectedStars(); }, [](M& m, std::int32_t v) { m.SetSelectedStars(v); });
    PropertyAccessors::Register<M, std::string>(
        "Review", [](M& m) { return m.Review(); }, [](M& m, std::string v) { m.SetReview(std::move(v)); });
    PropertyAccessors::Register<M, std::string>(
        "Email", [](M& m) { return m.Email(); }, [](M& m, std::string v) { m.SetEmail(std::move(v)); });
    PropertyAccessors::Register<M, bool>(
        "IsReview", [](M& m) { return m.IsReview(); }, [](M& m, bool v) { m.SetIsReview(v); });
    PropertyAccessors::Register<M, bool>(
        "IsEmailIncorrect", [](M& m) { return m.IsEmailIncorrect(); }, [](M& m, bool v) { m.SetIsEmailIncorrect(v); });
    PropertyAccessors::Register<M, bool>(
        "IsRateVisible", [](M& m) { return m.IsRateVisible(); }, [](M& m, bool v) { m.SetIsRateVisible(v); });
    PropertyAccessors::Register<M, std::string>("ChoiceText", [](M& m) { return m.ChoiceText(); });
    PropertyAccessors::Register<M, Command>("SendReviewCommand", [](M& m) { return m.SendReviewCommand(); });
    PropertyAccessors::Register<M, Command>("CloseRateCommand", [](M& m) { return m.CloseRateCommand(); });
    return true;
  }();
  (void)registered;
  // No can-execute callback is given, so OK stays enabled with no stars chosen and
  // SendReviewExecute can ask for them.
  sendReviewCommand_ = std::make_shared<RelayCommand>([this] { SendReviewExecute(); });
  closeRateCommand_ = std::make_shared<RelayCommand>([this] { CloseRateExecute(); });
  MessengerInstance().Register<RateMessage>(this, [this](const RateMessage& message) { ShowRateControl(message); });
}

// The handler registered in the constructor captures a raw this, so it must be gone before the
// object is.
RateViewModel::~RateViewModel() { MessengerInstance().Unregister(this); }

void RateViewModel::RaiseSendReviewCanExecuteChanged() { sendReviewCommand_->RaiseCanExecuteChanged(); }

// Unlike the text setters, this one does not return early on an equal value, so choosing the same
// star again still refreshes the form and the line of text.
void RateViewModel::SetSelectedStars(std::int32_t value) {
  selectedStars_ = value;
  RaisePropertyChanged("SelectedStars");
  MakeChoice();
  RaiseSendReviewCanExecuteChanged();
}

void RateViewModel::SetReview(std::string value) {
  if (value == review_) return;
  review_ = std::move(value);
  RaisePropertyChanged("Review");
  RaiseSendReviewCanExecuteChanged();
}

void RateViewModel::SetEmail(std::string value) {
  if (value == email_) return;
  email_ = std::move(value);
  RaisePropertyChanged("Email");
  RaiseSendReviewCanExecuteChanged();
}

void RateViewModel::SetIsReview(bool value) {
  if (value == isReview_) return;
  isReview_ = value;
  RaisePropertyChanged("IsReview");
}

void RateViewModel::SetIsEmailIncorrect(bool value) {
  if (value == isEmailIncorrect_) return;
  isEmailIncorrect_ = value;
  RaisePropertyChanged("IsEmailIncorrect");
}

void RateViewModel::SetChoiceText(std::string value) {
  if (value == choiceText_) return;
  choiceText_ = std::move(value);
  RaisePropertyChanged("ChoiceText");
}

void RateViewModel::ShowRateControl(const RateMessage& message) {
  // An open panel ignores further messages, so one carrying false does not close it.
  if (isRateVisible_) return;
  isRateVisible_ = message.NeedDisplayRateControl;
  // A request for stars from an earlier showing is not repeated.
  if (isRateVisible_) SetChoiceText(ChoiceTextFor(selectedStars_));
  // Only a panel that really shows takes the application bar's place.
  if (isRateVisible_) ViewModelLocator::Common()->SetIsAppBarVisible(false);
  RaisePropertyChanged("IsRateVisible");
}

void RateViewModel::CloseRateExecute() {
  isRateVisible_ = false;
  ViewModelLocator::Common()->SetIsAppBarVisible(true);
  RaisePropertyChanged("IsRateVisible");
}

// A choice is only shown until OK confirms it: a click or a key on the stars never closes the panel.
void RateViewModel::MakeChoice() {
  // Hiding first covers zero, four and five stars. Moving from 2 to 3 stars therefore announces
  // IsReview twice, false then true, while moving from 3 to 4 announces it once.
  if (isReview_) SetIsReview(false);
  if (selectedStars_ >= 1 && selectedStars_ < 4) SetIsReview(true);
  SetChoiceText(ChoiceTextFor(selectedStars_));
}

platform::async::Task<> RateViewModel::NavigateToStore() {
  auto uri = "ms-windows-store:review?PFN=" + platform::appmodel::Package::Current()->Id().FamilyName;
  auto opening = OpenLinkOrSayAsync(uri, StoreNotOpenedText());
  co_await opening;
}

void RateViewModel::SendReviewExecute() {
  if (selectedStars_ < 1) {
    SetChoiceText(ChooseStarsFirstText);
    return;
  }
  if (selectedStars_ >= 4) {
    CloseRateExecute();
    auto launching = NavigateToStore();
    platform::async::FireAndForget(launching);
    return;
  }
  SendReview();
}

void RateViewModel::SendReview() {
  Feedback feedback;
  {
    // The block ends the busy scope before the panel closes; the early return for a bad address
    // leaves the panel open with what was typed.
    BusyScope busy(*this);
    // The address is optional, and only a missing @ counts as wrong: an empty one and "a@b" pass,
    // "ab" does not.
    SetIsEmailIncorrect(!email_.empty() && email_.find('@') == std::string::npos);
    if (isEmailIncorrect_) return;
    auto info = foundation::Factory::CommonFactory().GetInstance<foundation::application::IApplicationInfo>();
    feedback.ApplicationName = info->ApplicationInternalName();
    feedback.ApplicationVersion = info->Version();
    // With no address the first line stays empty: 2 stars and the text "Slow" give an empty line,
    // then "Rate: 2", then "Slow".
    feedback.Body = email_ + "\n" + "Rate: " + std::to_string(selectedStars_) + "\n" + review_;
    feedback.Subject = "Rate and Review";
  }
  CloseRateExecute();
  // The feedback is moved into a by-value parameter, so the sending owns its data and needs
  // nothing from this view model.
  auto sending = SendReviewOrSayAsync(std::move(feedback));
  platform::async::FireAndForget(sending);
}

}  // namespace tarvolin::workflow
