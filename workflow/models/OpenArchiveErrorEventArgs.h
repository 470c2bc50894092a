// Arguments of the bridge's open-error event: whether the archive is encrypted in a way the engine
// cannot decrypt (no password would help, and it is not damaged), or lists more entries than the
// application may hold, so the page can say so.
#pragma once

#include "platform/core/EventArgs.h"
#include "workflow/models/ErrorType.h"

namespace tarvolin::workflow {

class OpenArchiveErrorEventArgs : public platform::EventArgs {
 public:
  explicit OpenArchiveErrorEventArgs(bool unreadableEncryption, ErrorType reason = ErrorType::Unknown,
                                     bool listingTooLarge = false)
      : unreadableEncryption_(unreadableEncryption), reason_(reason), listingTooLarge_(listingTooLarge) {}
  bool IsUnreadableEncryption() const { return unreadableEncryption_; }
  /// Why the open failed, as far as the application tells failures apart (the engine's limits).
  ErrorType Reason() const { return reason_; }
  /// The archive lists more entries than the application may hold.
  bool IsListingTooLarge() const { return listingTooLarge_; }

 private:
  bool unreadableEncryption_;
  ErrorType reason_;
  bool listingTooLarge_;
};

}  // namespace tarvolin::workflow
