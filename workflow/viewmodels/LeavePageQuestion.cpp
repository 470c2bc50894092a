/*
 * Keeps a queue of the navigations refused while the question is open. Refuse fills it and tells
 * the page whether to ask, AskAsync brings back the answer without touching it, and Answered
 * empties it and replays it on a Yes. A No has to reach Answered too: a queue left filled makes
 * Refuse return false, and the page would not ask again.
 */
#include "workflow/viewmodels/LeavePageQuestion.h"

#include <utility>

#include "foundation/threading/SynchronizationContextProvider.h"
#include "workflow/resources/MainPageResources.h"

namespace tarvolin::workflow {

bool LeavePageQuestion::Refuse(NavigationProviderCancellableEventArgs& e) {
  e.IsCanceled = true;
  // Taken before the push below, so the first refusal gives true and a second one, with an entry
  // already queued, gives false.
  bool ask = refused_.empty();
  Refused refused;
  refused.Mode = e.NavigationMode;
  if (e.ToEntry) {
    refused.Source = e.ToEntry->Source;
    refused.Parameter = e.ToEntry->Parameter;
  }
  refused_.push_back(std::move(refused));
  return ask;
}

platform::async::Task<bool> LeavePageQuestion::AskAsync(std::shared_ptr<IMessageBoxProvider> boxes,
                                                      std::string message) {
  if (message.empty()) message = MainPageResources::CancelOperationMessage();
  std::vector<std::shared_ptr<CustomButton>> buttons{std::make_shared<CustomButton>(),
                                                     std::make_shared<CustomButton>()};
  buttons[0]->Name = MainPageResources::YesText();
  buttons[1]->Name = MainPageResources::NoText();
  auto asking =
      boxes->ShowAsync(message, MainPageResources::WarningTitle(), buttons);
  auto chosen = co_await asking;
  // The navigation that asked has to be over before the page navigates again: the answer may come
  // while it is still being refused.
  auto settled = foundation::SynchronizationContextProvider::PostAsync([] {});
  co_await settled;
  co_return chosen && chosen->Name == MainPageResources::YesText();
}

void LeavePageQuestion::Answered(bool yes, IApplicationNavigationProvider& navigation) {
  // Emptied before the replay: a navigation made in the loop that comes back to Refuse would
  // otherwise change the vector being walked.
  auto refused = std::exchange(refused_, {});
  if (!yes) return;
  for (const auto& r : refused) {
    if (r.Mode == NavigationMode::Back) {
      if (navigation.CanGoBack()) navigation.GoBack();
    } else if (r.Source) {
      navigation.Navigate(*r.Source, r.Parameter);
    }
  }
}

}  // namespace tarvolin::workflow
