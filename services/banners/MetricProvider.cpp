/*
 * Keeps a running count of banner views in memory and mirrors it to a file. The constructor starts
 * the load; counting, copying and subtracting each wait for it and then hold one lock to the end
 * of their work, file write included. Counting and subtracting change the list first and then go
 * through the same save step, which relies on the caller's lock.
 */
#include "services/banners/MetricProvider.h"

#include <algorithm>
#include <mutex>

#include "foundation/injection/Factory.h"

namespace tarvolin::services::banners {

namespace {
// Guards only the pointer below; the counts are guarded by each provider's own metricsLock_.
std::mutex metricMutex;
std::shared_ptr<MetricProvider> metricInstance;
}  // namespace

std::shared_ptr<MetricProvider> MetricProvider::Instance() {
  std::lock_guard lock(metricMutex);
  if (!metricInstance)
    metricInstance = std::make_shared<MetricProvider>(
        foundation::Factory::CommonFactory().GetInstance<foundation::storage::IStorageProvider>());
  return metricInstance;
}

void MetricProvider::SetInstance(std::shared_ptr<MetricProvider> value) {
  std::lock_guard lock(metricMutex);
  metricInstance = std::move(value);
}

// initializeTask_ is declared last in the class, so the lock and the list already exist when the
// load that uses them starts.
MetricProvider::MetricProvider(std::shared_ptr<foundation::storage::IStorageProvider> storageProvider)
    : storageProvider_(std::move(storageProvider)), initializeTask_(StartInitializeAsync()) {}

MetricProvider::~MetricProvider() {
  // The load started by the constructor writes into this object: it has to be over first.
  initializeTask_.Wait();
}

// Can't hold on to its provider through shared_from_this, because the constructor is still
// running; the destructor's wait covers the load instead.
platform::async::Task<> MetricProvider::StartInitializeAsync() {
  auto locking = metricsLock_.LockAsync();
  auto releaser = co_await locking.ConfigureAwait(false);
  auto reading = storageProvider_->ReadFromFileAsync<std::vector<BannerViewResponse>>(MetricsFilePath);
  metrics_ = co_await reading.ConfigureAwait(false);
  // A damaged file may hold what no upload would send.
  std::erase_if(metrics_, [](const BannerViewResponse& entry) { return entry.Count <= 0; });
}

platform::async::Task<> MetricProvider::SaveMetricsAsync() {
  // Called with the lock held. An empty list deletes the file.
  auto writing = storageProvider_->WriteToFileAsync<std::vector<BannerViewResponse>>(MetricsFilePath, metrics_);
  try {
    co_await writing.ConfigureAwait(false);
  } catch (const std::exception&) {
    // The counts stay in memory and go with the next write; a count is not worth a failure.
  }
}

platform::async::Task<> MetricProvider::IncrementMetricAsync(platform::Guid imageId) {
  // Keeps the provider alive across the awaits below, even if the process's instance is replaced
  // meanwhile.
  auto self = shared_from_this();
  co_await initializeTask_.ConfigureAwait(false);
  auto locking = metricsLock_.LockAsync();
  auto releaser = co_await locking.ConfigureAwait(false);
  auto found = std::find_if(metrics_.begin(), metrics_.end(),
                            [&](const BannerViewResponse& entry) { return entry.ImageId == imageId; });
  if (found != metrics_.end()) ++found->Count;
  else metrics_.push_back({imageId, 1});
  auto saving = SaveMetricsAsync();
  co_await saving.ConfigureAwait(false);
}

platform::async::Task<std::vector<BannerViewResponse>> MetricProvider::GetMetricsAsync() {
  auto self = shared_from_this();
  co_await initializeTask_.ConfigureAwait(false);
  auto locking = metricsLock_.LockAsync();
  auto releaser = co_await locking.ConfigureAwait(false);
  // Copied while the releaser still holds the lock, so a change under way can't be seen half done.
  co_return metrics_;
}

platform::async::Task<> MetricProvider::SubtractAsync(std::vector<BannerViewResponse> sent) {
  auto self = shared_from_this();
  co_await initializeTask_.ConfigureAwait(false);
  auto locking = metricsLock_.LockAsync();
  auto releaser = co_await locking.ConfigureAwait(false);
  bool changed = false;
  for (const auto& done : sent) {
    auto found = std::find_if(metrics_.begin(), metrics_.end(),
                              [&](const BannerViewResponse& entry) { return entry.ImageId == done.ImageId; });
    if (found == metrics_.end() || done.Count <= 0) continue;
    // Taking the smaller count keeps the entry from going below 0: 5 kept and 3 sent leave 2,
    // while 3 and 3 leave 0 and the entry is erased.
    found->Count -= std::min(found->Count, done.Count);
    if (found->Count == 0) metrics_.erase(found);
    changed = true;
  }
  // The file is rewritten once for the whole batch, and not at all when no sent entry matched.
  if (changed) {
    auto saving = SaveMetricsAsync();
    co_await saving.ConfigureAwait(false);
  }
}

}  // namespace tarvolin::services::banners
