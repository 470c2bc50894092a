/*
 * Keeps one content and one list of registered clipboards for the whole process, both behind a
 * single mutex. SetContent stores the package and then passes it on, while GetContent answers from
 * the stored copy without asking the registered clipboards.
 */
#include "platform/system/Clipboard.h"

#include <algorithm>
#include <exception>
#include <mutex>

namespace tarvolin::platform::system {

namespace {

struct ClipboardState {
  std::mutex mutex;
  std::optional<DataPackage> content;
  std::vector<std::shared_ptr<IClipboard>> clipboards;
};

ClipboardState& SharedClipboardState() {
  static ClipboardState state;
  return state;
}

}  // namespace

void Clipboard::SetContent(const DataPackage& content) {
  std::vector<std::shared_ptr<IClipboard>> clipboards;
  {
    auto& state = SharedClipboardState();
    std::lock_guard lock(state.mutex);
    state.content = content;
    // The copied pointers keep each clipboard alive even if it is removed during the loop below.
    // Calling them outside the lock lets an implementation call back into this class, which would
    // deadlock on the non-recursive mutex.
    clipboards = state.clipboards;
  }
  std::exception_ptr firstFailure;
  for (const auto& clipboard : clipboards) {
    try {
      clipboard->SetContent(content);
    } catch (...) {
      // Later failures are discarded. The first is rethrown after the loop, when the content is
      // already stored.
      if (!firstFailure) firstFailure = std::current_exception();
    }
  }
  if (firstFailure) std::rethrow_exception(firstFailure);
}

std::optional<DataPackage> Clipboard::GetContent() {
  auto& state = SharedClipboardState();
  std::lock_guard lock(state.mutex);
  return state.content;
}

void Clipboard::Clear() {
  auto& state = SharedClipboardState();
  std::lock_guard lock(state.mutex);
  // Drops the kept copy; the registered clipboards are not called.
  state.content.reset();
}

bool Clipboard::CanHoldFiles() {
  auto& state = SharedClipboardState();
  std::lock_guard lock(state.mutex);
  // TakesFiles runs under the lock, so an implementation must not call Clipboard from it.
  return std::any_of(state.clipboards.begin(), state.clipboards.end(),
                     [](const auto& clipboard) { return clipboard->TakesFiles(); });
}

void Clipboard::AddClipboard(std::shared_ptr<IClipboard> clipboard) {
  if (!clipboard) return;
  auto& state = SharedClipboardState();
  std::lock_guard lock(state.mutex);
  if (std::find(state.clipboards.begin(), state.clipboards.end(), clipboard) == state.clipboards.end())
    state.clipboards.push_back(std::move(clipboard));
}

void Clipboard::RemoveClipboard(const std::shared_ptr<IClipboard>& clipboard) {
  auto& state = SharedClipboardState();
  std::lock_guard lock(state.mutex);
  std::erase(state.clipboards, clipboard);
}

}  // namespace tarvolin::platform::system
