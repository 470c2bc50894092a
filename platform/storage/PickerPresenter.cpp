/*
 * Keeps the process's one picker presenter behind a mutex and hands it out once a picker's options
 * pass a check.
 */
#include <mutex>

#include "platform/core/Exceptions.h"
#include "platform/storage/IPickerPresenter.h"

namespace tarvolin::platform::storage {

namespace {
std::mutex presenterMutex;
std::shared_ptr<IPickerPresenter> presenter;
}  // namespace

std::shared_ptr<IPickerPresenter> PickerPresenter::Current() {
  std::lock_guard lock(presenterMutex);
  return presenter;
}

void PickerPresenter::Set(std::shared_ptr<IPickerPresenter> value) {
  std::lock_guard lock(presenterMutex);
  presenter = std::move(value);
}

std::shared_ptr<IPickerPresenter> PickerPresenter::For(const PickerOptions& options) {
  if (options.FileTypeFilter.empty()) throw InvalidOperationException("The picker offers no file type.");
  // This copy shares ownership, so the presenter stays alive for the caller even if Set replaces
  // it right afterwards.
  auto current = Current();
  if (!current) throw InvalidOperationException("No picker presenter is registered.");
  return current;
}

}  // namespace tarvolin::platform::storage
