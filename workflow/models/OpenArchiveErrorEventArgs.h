// Arguments of the bridge's open-error event: whether the archive is encrypted in a way the engine
// cannot decrypt (no password would help, and it is not damaged), or lists more entries than the
// application may hold, so the page can say so.
#pragma once

#include "platform/core/EventArgs.h"

namespace tarvolin::workflow {

class OpenArchiveErrorEventArgs : public platform::EventArgs {
 public:
  explicit OpenArchiveErrorEventArgs(bool unreadableEncryption, bool listingTooLarge = false)
      : unreadableEncryption_(unreadableEncryption), listingTooLarge_(listingTooLarge) {}
  bool IsUnreadableEncryption() const { return unreadableEncryption_; }
  bool IsListingTooLarge() const { return listingTooLarge_; }

 private:
  bool unreadableEncryption_;
  bool listingTooLarge_;
};

}  // namespace tarvolin::workflow
