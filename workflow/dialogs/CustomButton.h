// One button of a message box as the caller describes it: the label, what runs when the user picks
// it, and whether Enter picks it. Id and IsUserDismissValue are for the caller's own bookkeeping; the
// message-box provider hands the chosen record back as it got it.
#pragma once

#include <any>
#include <functional>
#include <string>

namespace tarvolin::workflow {

struct CustomButton {
  std::any Id;
  std::string Name;
  std::function<void()> Action;
  bool IsDefault = false;
  bool IsUserDismissValue = false;
};

}  // namespace tarvolin::workflow
