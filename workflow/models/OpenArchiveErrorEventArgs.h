// Arguments of the bridge's open-error event: whether the archive is encrypted in a way the engine
// cannot decrypt (no password would help, and it is not damaged), so the page can say so.
#pragma once

#include "platform/core/EventArgs.h"

namespace tarvolin::workflow {

class OpenArchiveErrorEventArgs : public platform::EventArgs {
 public:
  explicit OpenArchiveErrorEventArgs(bool unreadableEncryption, ErrorType reason = ErrorType::Unknown)
      : unreadableEncryption_(unreadableEncryption), reason_(reason) {}
  bool IsUnreadableEncryption() const { return unreadableEncryption_; }
  /// Why the open failed, as far as the application tells failures apart (the engine's limits).
  ErrorType Reason() const { return reason_; }

 private:
  bool unreadableEncryption_;
  ErrorType reason_;
};

}  // namespace tarvolin::workflow
