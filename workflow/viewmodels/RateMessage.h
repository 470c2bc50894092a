// Sent through the messenger to ask the rating panel to show (or not).
#pragma once

namespace tarvolin::workflow {

class RateMessage {
 public:
  explicit RateMessage(bool needDisplayRateControl) : NeedDisplayRateControl(needDisplayRateControl) {}
  bool NeedDisplayRateControl;
};

}  // namespace tarvolin::workflow
