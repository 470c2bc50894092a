// The cross-promotion service as the activation starts it. The promotion client itself is not part of
// this build: InitializeAsync records that it was started and completes at once, so nothing is
// fetched from the maker's servers.
#pragma once

#include <atomic>

#include "platform/async/Task.h"

namespace tarvolin::services::promotion {

class Distributor {
 public:
  /// The process-wide distributor, created on first use. Any thread.
  static Distributor& Instance();

  platform::async::Task<> InitializeAsync();
  int InitializeCount() const { return initializeCount_; }
  void ResetCount() { initializeCount_ = 0; }

 private:
  std::atomic<int> initializeCount_{0};
};

}  // namespace tarvolin::services::promotion
