// Behind the rating panel: the stars chosen, and for fewer than four a review form (text and an
// optional e-mail address). Choosing stars only shows the choice (ChoiceText says what OK will do
// with it); OK confirms it: one to three stars send the review as feedback, four or five open the
// store's review page (a toast says so when it can't be opened), and OK with no star chosen keeps
// the panel open and asks for the stars. The panel opens on a RateMessage from the messenger (the
// about panel sends one) and hides the application bar while it is shown.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/async/Task.h"
#include "workflow/viewmodels/RateMessage.h"
#include "workflow/viewmodels/ViewModel.h"

namespace tarvolin::workflow {

class RateViewModel : public ViewModel {
 public:
  /// Subscribes to RateMessage for the rest of its life.
  RateViewModel();
  ~RateViewModel() override;

  std::int32_t SelectedStars() const { return selectedStars_; }
  /// Stores, announces, and shows the review form for one to three stars (see MakeChoice).
  void SetSelectedStars(std::int32_t value);
  const std::string& Review() const { return review_; }
  void SetReview(std::string value);
  const std::string& Email() const { return email_; }
  void SetEmail(std::string value);
  bool IsReview() const { return isReview_; }
  void SetIsReview(bool value);
  bool IsEmailIncorrect() const { return isEmailIncorrect_; }
  void SetIsEmailIncorrect(bool value);
  /// Announced by the methods that change it; this setter announces nothing.
  bool IsRateVisible() const { return isRateVisible_; }
  void SetIsRateVisible(bool value) { isRateVisible_ = value; }
  /// The line under the stars: the choice and what OK does with it, or that stars must be chosen
  /// first after OK with none.
  const std::string& ChoiceText() const { return choiceText_; }

  std::shared_ptr<platform::ICommand> SendReviewCommand() const { return sendReviewCommand_; }
  std::shared_ptr<platform::ICommand> CloseRateCommand() const { return closeRateCommand_; }

  void ShowRateControl(const RateMessage& message);
  void CloseRateExecute();
  /// OK: confirms the stars chosen. Asks for stars when none is chosen; four or five open the store's
  /// review page and close the panel; fewer check the address, close the panel and send the review
  /// without waiting for the answer.
  void SendReviewExecute();
  /// Opens the store's review page of this application, or says in a toast why it could not;
  /// completes when the launch was handed over. UI thread.
  platform::async::Task<> NavigateToStore();

 private:
  void MakeChoice();
  void RaiseSendReviewCanExecuteChanged();
  void SetChoiceText(std::string value);
  void SendReview();

  std::int32_t selectedStars_ = 0;
  std::string review_;
  std::string email_;
  bool isReview_ = false;
  bool isEmailIncorrect_ = false;
  std::shared_ptr<RelayCommand> sendReviewCommand_;
  std::shared_ptr<RelayCommand> closeRateCommand_;
  bool isRateVisible_ = false;
  std::string choiceText_;
};

}  // namespace tarvolin::workflow
