/*
 * Builds the about dialog from two view models and opens a second dialog for rating on demand. The
 * link buttons close the about dialog and run a view model command; the rating dialog instead
 * follows the rate view model's IsRateVisible property, through a change handler held for the
 * panel's lifetime. Both frames' callbacks use the panel itself, which is why it cannot be copied.
 */
#include "ui/shell/AboutPanel.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/appmodel/Package.h"
#include "platform/ui/Button.h"
#include "platform/ui/dialogs/DialogFrame.h"
#include "ui/controls/AnimatedControls.h"
#include "workflow/viewmodels/AboutControlViewModel.h"
#include "workflow/viewmodels/RateViewModel.h"
#include "workflow/viewmodels/ViewModelLocator.h"

namespace tarvolin::ui::shell {

using platform::ui::dialogs::DialogFrame;

AboutPanel::AboutPanel() {
  workflow::ViewModelLocator locator;
  about_ = locator.AboutControlViewModel();
  rate_ = locator.RateViewModel();
  frame_ = std::make_unique<DialogFrame>([this] { frame_->Close(); });
  frame_->Body().Children().Append(platform::ui::dialogs::DialogText(about_->DevInfo()));
  auto row = frame_->AddButtonRow();
  const std::vector<std::pair<std::string, std::shared_ptr<platform::ICommand>>> links = {
      {"Rate", about_->RateAppCommand()},
      {"More apps", about_->NavigateToStore()},
      {"Send feedback", about_->SendEmailCommand()},
      {"Close", nullptr},
  };
  for (const auto& [label, command] : links) {
    auto button = std::make_shared<platform::ui::Button>(label);
    button->SetPadding({8, 0, 8, 0});
    button->SetMargin({8, 0, 0, 0});
    // The command is captured by value because the list of links is gone once the constructor
    // returns.
    button->Click.Add([this, command = command](const std::any&, const platform::ui::RoutedEventArgs&) {
      // The panel closes before the command runs, so a dialog the command opens does not appear
      // while this one is still open. Close has a null command and stops here.
      frame_->Close();
      if (command && command->CanExecute({})) command->Execute({});
    });
    row->Children().Append(button);
  }
  rateToken_ = rate_->PropertyChanged().Add([this](const std::any&, const platform::PropertyChangedEventArgs& e) {
    if (e.PropertyName == "IsRateVisible") OnRateVisibilityChanged();
  });
}

// The handler captures this, and the view model is shared and may outlive the panel.
AboutPanel::~AboutPanel() { rate_->PropertyChanged().Remove(rateToken_); }

void AboutPanel::Open() {
  if (!frame_->IsOpen()) frame_->Open(nullptr);
}

bool AboutPanel::IsOpen() const { return frame_->IsOpen(); }

bool AboutPanel::IsRatingOpen() const { return ratingFrame_ && ratingFrame_->IsOpen(); }

void AboutPanel::OnRateVisibilityChanged() {
  if (!rate_->IsRateVisible()) {
    if (ratingFrame_) ratingFrame_->Close();
    return;
  }
  // The rating dialog is built on first use and then reused, with the same control and data
  // context.
  if (!ratingFrame_) {
    // Closing is asked of the view model; the frame itself closes in OnRateVisibilityChanged when
    // IsRateVisible reads false.
    ratingFrame_ = std::make_unique<DialogFrame>([this] { rate_->CloseRateExecute(); });
    rateControl_ = std::make_shared<RateControl>();
    rateControl_->SetDataContext(rate_);
    ratingFrame_->Body().Children().Append(platform::ui::dialogs::DialogText(
        "How do you like " + platform::appmodel::Package::Current()->DisplayName() +
        "? Choose the stars (arrow keys or a click), then OK."));
    ratingFrame_->Body().Children().Append(rateControl_);
  }
  // The keys choose the stars at once.
  if (!ratingFrame_->IsOpen()) ratingFrame_->Open(rateControl_->StarRatingControl().get());
}

}  // namespace tarvolin::ui::shell
