/*
 * Keeps one process-wide, mutex-guarded state: a list of presenters and a single launch handler.
 * Registration changes it under the lock, while showing a toast and launching the application work
 * on copies taken under the lock. Presenters and the handler therefore run with the mutex free.
 */
#include "platform/system/ToastNotificationManager.h"

#include <algorithm>
#include <mutex>

namespace tarvolin::platform::system {

namespace {

struct ToastState {
  std::mutex mutex;
  std::vector<std::shared_ptr<IToastPresenter>> presenters;
  std::function<void(const std::string&)> launchHandler;
};

ToastState& SharedToastState() {
  static ToastState state;
  return state;
}

}  // namespace

void ToastNotificationManager::AddPresenter(std::shared_ptr<IToastPresenter> presenter) {
  if (!presenter) return;
  auto& state = SharedToastState();
  std::lock_guard lock(state.mutex);
  // Equality of shared pointers compares the object's address, so two presenters of the same kind
  // both stay registered.
  if (std::find(state.presenters.begin(), state.presenters.end(), presenter) == state.presenters.end())
    state.presenters.push_back(std::move(presenter));
}

void ToastNotificationManager::RemovePresenter(const std::shared_ptr<IToastPresenter>& presenter) {
  auto& state = SharedToastState();
  std::lock_guard lock(state.mutex);
  std::erase(state.presenters, presenter);
}

std::vector<std::shared_ptr<IToastPresenter>> ToastNotificationManager::Presenters() {
  auto& state = SharedToastState();
  std::lock_guard lock(state.mutex);
  return state.presenters;
}

void ToastNotificationManager::SetLaunchHandler(std::function<void(const std::string&)> handler) {
  auto& state = SharedToastState();
  std::lock_guard lock(state.mutex);
  state.launchHandler = std::move(handler);
}

void ToastNotificationManager::LaunchApplication(const std::string& arguments) {
  std::function<void(const std::string&)> handler;
  {
    auto& state = SharedToastState();
    std::lock_guard lock(state.mutex);
    // Copied so that the call below happens after unlocking: std::mutex is not recursive, and a
    // handler that called SetLaunchHandler under the lock would deadlock.
    handler = state.launchHandler;
  }
  if (handler) handler(arguments);
}

}  // namespace tarvolin::platform::system
