// MetricProvider: the banner views not yet accepted by the banner server, one entry per banner
// identifier, kept in the local file "Banners/BannerMetrics" (rewritten whole on every change, so the
// counts survive restarts). Every operation first waits for the file's one load at construction; one
// lock serializes the load, the counting, the snapshots, the removals and every file write.
//
// An upload sends a snapshot (copies), and when the server accepted it, Subtract takes exactly the
// sent counts off: views counted while the upload was under way stay for the next one.
//
// Work under way keeps its provider alive, and a provider that goes away first waits for its load, so
// replacing the process's provider never leaves a pool thread writing into a freed one.
#pragma once

#include <memory>
#include <vector>

#include "foundation/storage/IStorageProvider.h"
#include "foundation/threading/AsyncLock.h"
#include "platform/async/Task.h"
#include "platform/core/Guid.h"
#include "services/banners/BannerModels.h"

namespace tarvolin::services::banners {

class MetricProvider : public std::enable_shared_from_this<MetricProvider> {
 public:
  static constexpr const char* MetricsFilePath = "Banners/BannerMetrics";

  /// The process's counts, over the factory's storage provider; made on first use.
  static std::shared_ptr<MetricProvider> Instance();
  /// Replaces the process's counts (tests: a new run); null makes a new one at the next use.
  static void SetInstance(std::shared_ptr<MetricProvider> instance);

  /// Made through std::make_shared (the operations hold on to their provider).
  explicit MetricProvider(std::shared_ptr<foundation::storage::IStorageProvider> storageProvider);
  ~MetricProvider();
  MetricProvider(const MetricProvider&) = delete;
  MetricProvider& operator=(const MetricProvider&) = delete;

  /// Counts one view of the banner `imageId`.
  platform::async::Task<> IncrementMetricAsync(platform::Guid imageId);
  /// A copy of the entries, in order.
  platform::async::Task<std::vector<BannerViewResponse>> GetMetricsAsync();
  /// Takes each sent count off its entry; an entry that reaches 0 leaves.
  platform::async::Task<> SubtractAsync(std::vector<BannerViewResponse> sent);

 private:
  platform::async::Task<> StartInitializeAsync();
  platform::async::Task<> SaveMetricsAsync();

  std::shared_ptr<foundation::storage::IStorageProvider> storageProvider_;
  foundation::AsyncLock metricsLock_;
  std::vector<BannerViewResponse> metrics_;
  platform::async::Task<> initializeTask_;
};

}  // namespace tarvolin::services::banners
