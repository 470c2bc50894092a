// The maker's support links as the about panel uses them: the store's list of the publisher's other
// applications and the feedback mail. The online services implement it and bind it in the factory;
// both calls return at once and nobody waits for what they start.
#pragma once

namespace tarvolin::workflow {

class ISupportProvider {
 public:
  virtual ~ISupportProvider() = default;
  /// Opens the store's listing of the publisher's applications. UI thread.
  virtual void SeeMoreApps() = 0;
  /// Starts composing the feedback mail with application and device data. UI thread.
  virtual void SendFeedbackEmail() = 0;
};

}  // namespace tarvolin::workflow
