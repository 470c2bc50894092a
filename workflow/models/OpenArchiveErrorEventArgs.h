// Arguments of the bridge's open-error event: whether the archive is encrypted in a way the engine
// cannot decrypt (no password would help, and it is not damaged), so the page can say so.
#pragma once

#include "platform/core/EventArgs.h"

namespace tarvolin::workflow {

class OpenArchiveErrorEventArgs : public platform::EventArgs {
 public:
  explicit OpenArchiveErrorEventArgs(bool unreadableEncryption) : unreadableEncryption_(unreadableEncryption) {}
  bool IsUnreadableEncryption() const { return unreadableEncryption_; }

 private:
  bool unreadableEncryption_;
};

}  // namespace tarvolin::workflow
