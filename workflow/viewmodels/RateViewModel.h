// Behind the rating panel: the stars chosen, and for fewer than four a review form (text and an
// optional e-mail address) sent as feedback; four or five stars open the store's review page instead.
// The panel opens on a RateMessage from the messenger (the about panel sends one) and hides the
// application bar while it is shown.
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
  /// Stores, announces, then shows the review form or goes to the store (see MakeChoice).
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

  std::shared_ptr<platform::ICommand> SendReviewCommand() const { return sendReviewCommand_; }
  std::shared_ptr<platform::ICommand> CloseRateCommand() const { return closeRateCommand_; }

  void ShowRateControl(const RateMessage& message);
  void CloseRateExecute();
  /// Checks the address, closes the panel and sends the review without waiting for the answer.
  void SendReviewExecute();
  /// Opens the store's review page of this application; completes when the launch was handed over.
  platform::async::Task<> NavigateToStore();

 private:
  void MakeChoice();
  void RaiseSendReviewCanExecuteChanged();

  std::int32_t selectedStars_ = 0;
  std::string review_;
  std::string email_;
  bool isReview_ = false;
  bool isEmailIncorrect_ = false;
  std::shared_ptr<RelayCommand> sendReviewCommand_;
  std::shared_ptr<RelayCommand> closeRateCommand_;
  bool isRateVisible_ = false;
};

}  // namespace tarvolin::workflow
