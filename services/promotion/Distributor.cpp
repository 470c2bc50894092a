#include "services/promotion/Distributor.h"

#include "platform/async/TaskCompletionSource.h"

namespace tarvolin::services::promotion {

Distributor& Distributor::Instance() {
  static Distributor distributor;
  return distributor;
}

platform::async::Task<> Distributor::InitializeAsync() {
  ++initializeCount_;
  platform::async::TaskCompletionSource<> done;
  done.TrySetResult();
  return done.GetTask();
}

}  // namespace tarvolin::services::promotion
